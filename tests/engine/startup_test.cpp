// The start-up in each mode, against the two stand-ins and a recording Ui.
#include <gtest/gtest.h>

#include "transfer_fixture.h"
#include "zettory/engine/command_line.h"
#include "zettory/platform/instance.h"
#include "zettory/test/recording_ui.h"

namespace zt::engine::test {
namespace {

// Fixture for the start-up: it runs the program from a word list and records every broadcast the
// program sends.
class Start : public TransferWelt {
protected:
    void SetUp() override {
        TransferWelt::SetUp();
        // The start-up fills the run context and logs on itself.
        TimerAttr = common::TTimerAttr{};
        // Each broadcast is stored with its three arguments, so a test can check how many were
        // sent and what they carried.
        setzeRundruf([this](std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert) {
            rundrufe.push_back({nachricht, fenster, wert});
        });
    }

    void starte(std::vector<std::string> woerter) {
        setzeKommandozeile(std::move(woerter));
        // These three arguments are exactly what the timer-mode test expects to find in its single
        // broadcast.
        starteProgramm(0xC123, 77, 5);
    }
    // The message id as a user names it: below another server root, which
    // the start-up re-roots onto the user's inbox.
    std::string fremdePfad(std::int64_t item) {
        // Keeps the id from "\BENUTZER" onwards and puts another root in front, so the start-up
        // has to re-root the path itself.
        const std::string i = id(item);
        return "X:\\Alt\\ARCHIVE" + i.substr(i.find("\\BENUTZER"));
    }
    // Counts only the OK/Cancel boxes with ELO's close-the-dialogs text, that is, how often the
    // start-up asked the user to wait.
    int wartefragen() {
        int n = 0;
        for (const auto& e : ui->events())
            if (e.kind == platform::UiEvent::Kind::ConfirmOkCancel && e.text == "Bitte schließen Sie alle Dialoge in ELO!"_w)
                ++n;
        return n;
    }

    struct Rundruf {
        std::uint32_t nachricht;
        std::int64_t fenster, wert;
    };
    std::vector<Rundruf> rundrufe;
};

// /H starts one message without dialogs; giving the path under a foreign root checks that it is
// re-rooted before filing.
TEST_F(Start, AutomaticSingleMessageIsFiledAndMarked) {
    const auto item = liefere(medien(standin::kFax, "Einzeln"));
    starte({"/H", fremdePfad(item)});
    EXPECT_TRUE(hatTitel("Einzeln"));
    EXPECT_TRUE(markiert(item));
    EXPECT_FALSE(imPapierkorb(item));
    EXPECT_TRUE(rundrufe.empty());
    EXPECT_EQ(TimerInterval, 0u);
    EXPECT_TRUE(meldungen().empty());
    // A single message never logs off.
    EXPECT_FALSE(serverGerufen("Logoff"));
}

// MoveToTrash on the fax type sends the filed message to the trash; the second start breaks
// Entry.Move to check the failure report.
TEST_F(Start, SingleMessageGoesToTheTrashWhenItsTypeSaysSo) {
    setzeSchalter("fax", "MoveToTrash", true);
    const auto item = liefere(medien(standin::kFax, "weg damit"));
    starte({"/H", id(item)});
    EXPECT_TRUE(markiert(item));
    EXPECT_TRUE(imPapierkorb(item));

    // A failed move is told even in an automatic start; the entry stays marked.
    brich("Entry", "Move");
    const auto zweite = liefere(medien(standin::kFax, "bleibt"));
    starte({"/H", id(zweite)});
    EXPECT_TRUE(markiert(zweite));
    EXPECT_FALSE(imPapierkorb(zweite));
    EXPECT_EQ(meldungen(),
              std::vector<std::string>{"Die Nachricht konnte nicht in den Papierkorb verschoben werden!"});
}

// The rule on "Werbung" skips the first message, and the second has no stored file; neither may be
// marked or moved, even with MoveToTrash on.
TEST_F(Start, SkippedOrFailedSingleMessageIsLeftAsItIs) {
    setzeSchalter("fax", "MoveToTrash", true);
    regel(1, "Werbung", 4, -1);
    const auto werbung = liefere(medien(standin::kFax, "Werbung"));
    starte({"/H", id(werbung)});
    auto ohne = medien(standin::kFax, "ohne Datei");
    ohne.storedFile.clear();
    const auto kaputt = liefere(ohne);
    starte({"/H", id(kaputt)});
    for (auto item : {werbung, kaputt}) {
        EXPECT_FALSE(markiert(item));
        EXPECT_FALSE(imPapierkorb(item));
    }
    EXPECT_TRUE(dokumente().empty());
}

TEST_F(Start, InteractiveSingleMessageWaitsForEloDialogs) {
    // With these edit-dialog states the start-up asks twice before the options dialog opens once.
    eloStore->setEditDialogStates({1, 1, 0});
    const auto item = liefere(medien(standin::kVoice, "Anruf"));
    starte({id(item)});
    EXPECT_EQ(wartefragen(), 2);
    ASSERT_EQ(dialoge->optionenAnfragen().size(), 1u);
    // An interactive start lets the user choose the target, so the request leaves it open.
    EXPECT_FALSE(dialoge->optionenAnfragen()[0].fixedTarget);
    EXPECT_TRUE(hatTitel("Anruf"));
    EXPECT_TRUE(markiert(item));
}

TEST_F(Start, GivingUpTheWaitFilesNothing) {
    eloStore->setEditDialogStates({1});
    // The first answer keeps waiting and the second gives up; after that no options dialog opens
    // and nothing is filed.
    ui->confirmations = {true, false};
    const auto item = liefere(medien(standin::kVoice, "Anruf"));
    starte({"/R", id(item)});
    EXPECT_EQ(wartefragen(), 2);
    EXPECT_TRUE(dialoge->optionenAnfragen().empty());
    EXPECT_FALSE(markiert(item));
    EXPECT_EQ(TimerInterval, 0u);
}

TEST_F(Start, AStopDuringTheWaitGivesItUp) {
    // The box is closed as by its default button (OK), which would look
    // again and ask again for as long as ELO's dialog stays open.
    struct EndendeUi : platform::RecordingUi {
        bool confirmOkCancel(std::string_view text, std::string_view caption) override {
            // The end is requested before the box answers OK, so the start-up stops after the
            // first question instead of asking again.
            requestEnd();
            return RecordingUi::confirmOkCancel(text, caption);
        }
    };
    auto endend = std::make_shared<EndendeUi>();
    // The fixture's pointer and the platform's Ui both must refer to the new object, or the events
    // would go to the old recorder.
    ui = endend;
    platform::setUi(ui);
    eloStore->setEditDialogStates({1});
    const auto item = liefere(medien(standin::kVoice, "Anruf"));
    starte({id(item)});
    EXPECT_EQ(wartefragen(), 1);
    EXPECT_TRUE(dialoge->optionenAnfragen().empty());
    EXPECT_FALSE(markiert(item));
}

TEST_F(Start, AStopWhileAnotherProgramFilesEndsTheWaitForIt) {
    // Another program's run holds the lock; the user ends this one meanwhile.
    platform::NamedMutex anderer("zettory Übernahme"_w);
    ASSERT_FALSE(anderer.alreadyExisted());
    // The end is requested from the message pump that runs while the start-up waits for the lock,
    // so it stops without filing.
    ui->onProcessMessages = [this] { ui->requestEnd(); };
    const auto item = liefere(medien(standin::kFax, "wartet"));
    starte({"/H", id(item)});
    EXPECT_FALSE(markiert(item));
    EXPECT_TRUE(dokumente().empty());
}

TEST_F(Start, SelectedFolderActsOnTheSingleMessageOnly) {
    // With a folder selected in ELO, /R sends only the single message there; the exchange message
    // still goes to ablage.
    const auto gewaehlt = eloStore->addFolder(se::RootId, "Gewählt"_w);
    eloStore->setSelectedObject(gewaehlt);
    setzeSchalter("", "useExchangeFolder", true);
    const auto einzeln = liefere(medien(standin::kFax, "einzeln"));
    liefere(medien(standin::kFax, "wartet"), exchange);
    starte({"/R", "/T", id(einzeln)});
    EXPECT_EQ(ablageOrdner("einzeln"), gewaehlt);
    EXPECT_EQ(ablageOrdner("wartet"), ablage);
}

// /W names a script that runs after each filing in the process: once for the single message, once
// for the exchange message.
TEST_F(Start, ScriptRunsAfterEveryFilingOfTheProcess) {
    eloStore->addScript("Nachbearbeitung");
    setzeSchalter("", "useExchangeFolder", true);
    const auto einzeln = liefere(medien(standin::kFax, "einzeln"));
    const auto wartet = liefere(medien(standin::kFax, "wartet"), exchange);
    starte({"/W", "Nachbearbeitung", "/T", id(einzeln)});
    EXPECT_EQ(eloStore->scriptsRun(), (std::vector<std::string>{"Nachbearbeitung", "Nachbearbeitung"}));
    EXPECT_TRUE(markiert(einzeln));
    EXPECT_TRUE(markiert(wartet));
}

// With no message id the start-up still logs on, reports the missing file, and ends without a
// timer or an end request.
TEST_F(Start, NoArgumentConnectsAndEnds) {
    starte({});
    EXPECT_EQ(meldungen(), std::vector<std::string>{"Es wurde keine Datei zur Übernahme angegeben!"_w});
    EXPECT_TRUE(serverGerufen("Logon"));
    EXPECT_TRUE(dokumente().empty());
    EXPECT_EQ(TimerInterval, 0u);
    EXPECT_FALSE(ui->endRequested());
}

// First the server is unreachable, then ELO is logged off; each case adds exactly one message and
// files nothing.
TEST_F(Start, ServerOrEloMissingEndsTheStartUp) {
    setzeSchalter("", "useExchangeFolder", true);
    liefere(medien(standin::kFax, "wartet"), exchange);
    server->setSetting("reachable", "0");
    starte({"/T"});
    EXPECT_EQ(meldungen().size(), 1u);
    EXPECT_TRUE(dokumente().empty());
    EXPECT_EQ(TimerInterval, 0u);

    server->setSetting("reachable", "1");
    eloStore->logOff();
    starte({"/T"});
    EXPECT_EQ(meldungen().size(), 2u);
    EXPECT_EQ(meldungen().back(), "Bitte starten Sie ELO");
    EXPECT_TRUE(dokumente().empty());
    EXPECT_EQ(TimerInterval, 0u);
}

// TimerInt 100001 becomes TimerInterval unchanged; vorher is filed from the command line, wartet
// from the exchange folder and then moved to the trash.
TEST_F(Start, TimerModeBroadcastsRunsOnceAndSetsTheInterval) {
    setzeSchalter("", "useExchangeFolder", true);
    setzeAllgemein("TimerInt", 100001);
    setzeSchalter("exchange", "MoveToTrash", true);
    const auto vorher = liefere(medien(standin::kFax, "vorher"));
    const auto wartet = liefere(medien(standin::kFax, "wartet"), exchange);

    starte({"/T", id(vorher)});

    ASSERT_EQ(rundrufe.size(), 1u);
    EXPECT_EQ(rundrufe[0].nachricht, 0xC123u);
    EXPECT_EQ(rundrufe[0].fenster, 77);
    EXPECT_EQ(rundrufe[0].wert, 5);
    EXPECT_TRUE(markiert(vorher));
    EXPECT_TRUE(markiert(wartet));
    EXPECT_TRUE(imPapierkorb(wartet));
    EXPECT_EQ(TimerInterval, 100001u);
    // The run context stays filled for the later timer ticks: the ELO object and the temp folder
    // are kept.
    EXPECT_EQ(TimerAttr.EloObjekt != nullptr, true);
    EXPECT_FALSE(TimerAttr.Account);  // the first run logged off
    EXPECT_EQ(TimerAttr.tempFolder, temp);
    EXPECT_TRUE(meldungen().empty());
}

// Losing ELO at GetArcName in the first timer run requests the end, but the interval is still set
// and the server is logged off.
TEST_F(Start, FirstRunThatLosesEloAsksForTheEnd) {
    setzeAllgemein("TimerInt", 600000);
    brichElo("GetArcName");
    starte({"/T"});
    // The request latches until the shell's message loop would run.
    EXPECT_TRUE(ui->endRequested());
    EXPECT_EQ(TimerInterval, 600000u);
    EXPECT_TRUE(serverGerufen("Logoff"));
}

TEST_F(Start, TimerIntervalOutOfRangeLeavesTheStartUp) {
    setzeSchalter("", "useExchangeFolder", true);
    setzeAllgemein("TimerInt", INT32_MIN);  // 2^31 ms
    const auto wartet = liefere(medien(standin::kFax, "wartet"), exchange);
    // The RangeError escapes starte; its text must give the value as 2147483648 together with the
    // allowed range.
    try {
        starte({"/T"});
        ADD_FAILURE() << "the start-up took the interval";
    } catch (const automation::RangeError& e) {
        const std::string meldung = e.what();
        EXPECT_NE(meldung.find("\"TimerInt\" hat den Wert 2147483648"), std::string::npos) << meldung;
        EXPECT_NE(meldung.find("0 bis 2147483647 Millisekunden"), std::string::npos) << meldung;
    }
    EXPECT_EQ(TimerInterval, 0u);
    EXPECT_FALSE(markiert(wartet));
    // A timer-mode program without an interval would idle for ever: it ends,
    // once the user was told why (an ending program shows no box).
    EXPECT_TRUE(ui->endRequested());
    // Collects only Message and RequestEnd events, in order, to check that the box came before the
    // end request.
    std::vector<platform::UiEvent::Kind> folge;
    for (const auto& e : ui->events())
        if (e.kind == platform::UiEvent::Kind::Message || e.kind == platform::UiEvent::Kind::RequestEnd)
            folge.push_back(e.kind);
    EXPECT_EQ(folge, (std::vector{platform::UiEvent::Kind::Message, platform::UiEvent::Kind::RequestEnd}));
    EXPECT_NE(meldungen().back().find("\"TimerInt\""), std::string::npos);
}

// /S together with /T: structure mode runs once with a single broadcast, no exchange phase and no
// timer interval.
TEST_F(Start, StructureModeWinsOverTimerMode) {
    const auto projekte = server->createArchive(eingang(), "Projekte").id;
    const auto sub = server->createArchive(projekte, "Sub").id;
    const auto p1 = liefere(medien(standin::kFax, "p1"), projekte);
    const auto s1 = liefere(medien(standin::kFax, "s1"), sub);
    setzeSchalter("", "useExchangeFolder", true);
    const auto wartet = liefere(medien(standin::kFax, "wartet"), exchange);
    setzeAllgemein("TimerInt", 200000);
    // These switches set the presets the structure window must show; exchange Status 2 must appear
    // in the low two bits of the filed document's flags.
    setzeSchalter("structure", "SubArchives", false);
    setzeSchalter("structure", "ignoreFlag", true);
    setzeZahl("exchange", "Status", 2);
    eloStore->setEditDialogStates({1, 0});
    ui->confirmations = {false};  // give the wait up: the options come anyway
    const auto ziel = eloStore->addFolder(se::RootId, "Ziel");
    // The folder picked in ELO's folder dialog becomes the filing target.
    eloDialoge->folderChoices.push_back(ziel);

    starte({"/S", "/T", "X:\\Alt\\ARCHIVE\\BENUTZER\\Projekte"});

    EXPECT_EQ(rundrufe.size(), 1u);
    EXPECT_EQ(wartefragen(), 1);
    ASSERT_EQ(dialoge->strukturFenster().size(), 1u);
    EXPECT_EQ(dialoge->strukturFenster()[0]->gezeigt(),
              (std::vector<StrukturOptionen>{{false, true, true}}));
    EXPECT_TRUE(markiert(p1));
    // The message in the sub-archive stays unmarked because SubArchives is off.
    EXPECT_FALSE(markiert(s1));
    EXPECT_FALSE(markiert(wartet));  // no exchange phase in structure mode
    EXPECT_EQ(dokumente().back().flags & 3, 2);
    ASSERT_EQ(dialoge->fortschrittsFenster().size(), 1u);
    EXPECT_EQ(dialoge->fortschrittsFenster()[0]->log().back(), "Vorgang abgeschlossen!");
    EXPECT_EQ(TimerInterval, 0u);
    EXPECT_FALSE(F_StructOpt);
    EXPECT_FALSE(F_Transfer);
}

TEST_F(Start, StructureOptionsAbortedTransfersNothing) {
    const auto projekte = server->createArchive(eingang(), "Projekte").id;
    const auto p1 = liefere(medien(standin::kFax, "p1"), projekte);
    // Abort on the structure window: no folder is asked for, nothing is marked, and the progress
    // log stays empty.
    dialoge->strukturAntworten.push_back({ModalErgebnis::Abort, std::nullopt});
    starte({"/S", projekte});
    EXPECT_FALSE(markiert(p1));
    EXPECT_TRUE(eloDialoge->folderCaptions().empty());
    EXPECT_TRUE(dialoge->fortschrittsFenster()[0]->log().empty());
    EXPECT_FALSE(F_StructOpt);
    // The account stays for the end of the program: no run, no logoff.
    EXPECT_FALSE(serverGerufen("Logoff"));
}

}  // namespace
}  // namespace zt::engine::test
