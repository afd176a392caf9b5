#include "zettory/platform/ui.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/text.h"
#include "zettory/test/recording_ui.h"

namespace zt::platform {
namespace {

using namespace zt::text::literals;
using Kind = UiEvent::Kind;

TEST(RecordingUi, AnswersFromItsScriptThenWithItsDefaults) {
    RecordingUi ui;
    // One queue serves both confirmYesNo and confirmOkCancel, in call order: the first call gets
    // false, the second true.
    ui.confirmations = {false, true};
    ui.chosenFolders = {std::string("/tmp/a"), std::nullopt};
    EXPECT_FALSE(ui.confirmYesNo("Weiter?"));
    EXPECT_TRUE(ui.confirmOkCancel("Bitte schließen Sie alle Dialoge in ELO!"_w));
    EXPECT_TRUE(ui.confirmYesNo("Noch einmal?"));  // script used up: Ja
    EXPECT_EQ(ui.chooseTempFolder("/tmp"), "/tmp/a");
    // The second scripted folder is nullopt, which reads as a cancel and is not the same as the
    // queue running out.
    EXPECT_EQ(ui.chooseTempFolder({}), std::nullopt);
    EXPECT_EQ(ui.chooseTempFolder({}), std::nullopt);  // script used up: cancelled

    ui.message("eins");
    ui.message("zwei");
    EXPECT_EQ(ui.messages(), (std::vector<std::string>{"eins", "zwei"}));
    // Eight events: three confirmations, three folder choices and two messages. Index 1 is the
    // OK/Cancel question and index 3 is the first folder choice, which records its start folder.
    ASSERT_EQ(ui.events().size(), 8u);
    EXPECT_EQ(ui.events()[1].kind, Kind::ConfirmOkCancel);
    EXPECT_EQ(ui.events()[1].text, "Bitte schließen Sie alle Dialoge in ELO!"_w);
    EXPECT_EQ(ui.events()[3].kind, Kind::ChooseTempFolder);
    EXPECT_EQ(ui.events()[3].folder, "/tmp");
}

TEST(RecordingUi, EndRequestLatchesAndMessagesReachTheHook) {
    RecordingUi ui;
    int pumped = 0;
    // The hook runs on each pump and requests the end every time; the flag stays set, and the last
    // event logged is the request.
    ui.onProcessMessages = [&] { ++pumped; ui.requestEnd(); };
    EXPECT_FALSE(ui.endRequested());
    ui.processMessages();
    ui.processMessages();
    EXPECT_EQ(pumped, 2);
    EXPECT_TRUE(ui.endRequested());
    EXPECT_EQ(ui.events().back().kind, Kind::RequestEnd);
}

TEST(RecordingUi, TheProgramsUiCanBeReplacedAndWithoutOneNothingIsAnswered) {
    auto mine = std::make_shared<RecordingUi>();
    setUi(mine);
    ui().message("an mich");
    EXPECT_EQ(mine->messages().size(), 1u);
    // Once the slot is cleared, ui() throws instead of handing back a default.
    setUi(nullptr);
    // No stand-in answers for a user nobody set up.
    EXPECT_THROW(ui(), std::logic_error);
}

TEST(ArchiveDialogs, ScriptedAnswersInOrderAndRecordsWhatItWasAsked) {
    auto dialogs = std::make_shared<ScriptedArchiveDialogs>();
    // Folder choices come back as 42, then a cancel, then a cancel again when the queue is empty.
    // editKeywords answers true once, then false.
    dialogs->folderChoices = {42, std::nullopt};
    dialogs->keywordAnswers = {true};
    setArchiveDialogs(dialogs);
    auto caption = "Bitte wählen Sie das Ablageziel"_w;
    const std::vector<ArchiveFolder> folders{{3, 0, "Kunden"}, {4, 3, "Meier"}};
    EXPECT_EQ(archiveDialogs().chooseFolder(caption, folders), 42);
    EXPECT_EQ(archiveDialogs().chooseFolder(caption, {}), std::nullopt);
    EXPECT_EQ(archiveDialogs().chooseFolder(caption, {}), std::nullopt);
    EXPECT_TRUE(archiveDialogs().editKeywords(7));
    EXPECT_FALSE(archiveDialogs().editKeywords(8));
    // All three captions are recorded, including the call made after the queue ran out.
    EXPECT_EQ(dialogs->folderCaptions(), std::vector<std::string>(3, caption));
    EXPECT_EQ(dialogs->folderLists().front(), folders);
    EXPECT_EQ(dialogs->keywordDocuments(), (std::vector<std::int32_t>{7, 8}));

    // With the slot cleared, every dialog cancels: no folder is chosen and no keywords are edited.
    setArchiveDialogs(nullptr);  // back to the default, which cancels
    EXPECT_EQ(archiveDialogs().chooseFolder(caption, folders), std::nullopt);
    EXPECT_FALSE(archiveDialogs().editKeywords(7));
}

}  // namespace
}  // namespace zt::platform
