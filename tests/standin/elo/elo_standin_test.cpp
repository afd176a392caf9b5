#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "zettory/common/settings.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/faults.h"
#include "zettory/test/files.h"
#include "zettory/test/scratch.h"
#include "../stirb_bei.h"

using namespace zt::text::literals;
using zt::automation::LocalPath;
using zt::automation::ObjectPtr;
using zt::automation::Value;
using zt::test::readFile;
using zt::test::writeFile;

namespace zt::standin::elo {
namespace {

// Each test starts with the Professional client running and Anna logged on, as set through the
// fixture's store.
class EloStandin : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        // A memory registry keeps these tests away from the file registry; EloTool switches to the
        // file registry because the tool runs in another process.
        zt::platform::setCurrentRegistry(zt::platform::memoryRegistry());
        registerEloStandin();
        store = std::make_shared<EloStore>();
        store->setClient(Client::Professional);
        store->logOn("Anna");
    }

    // Creation throws unless Professional is the client the store runs, as the first test shows.
    ObjectPtr client() { return zt::automation::createObject("Elo.professional"); }

    // Creates tmp() first, since nothing else in this fixture does; the file serves as the source
    // that AddPostboxFile copies.
    std::filesystem::path file(const std::string& name, const std::string& content) {
        std::filesystem::create_directories(tmp());
        auto p = tmp() / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

    // Files one document into the postbox through the object; its id.
    std::int32_t addToPostbox(const ObjectPtr& elo, const std::string& name) {
        // These arguments prepare a new document and are used for every filing in these tests.
        elo->call("PrepareObjectEx", {0, 254, 0});
        elo->put("ObjShort", name);
        EXPECT_EQ(elo->call("AddPostboxFile", {LocalPath{file(name + ".txt", name)}}).asInteger(), 1);
        // The id is taken as the postbox's last entry, which relies on each new filing being
        // appended at the end.
        return store->postbox().back();
    }

    std::shared_ptr<EloStore> store;
};

// Only the client the store runs can be created, whatever the case of the name ("elo.OFFICE"
// works); gibEloClient reports 2 while Office runs.
TEST_F(EloStandin, OnlyTheRunningClientCanBeCreated) {
    EXPECT_NO_THROW(client());
    EXPECT_THROW(zt::automation::createObject("Elo.office"), zt::automation::AutomationError);
    store->setClient(Client::Office);
    EXPECT_NO_THROW(zt::automation::createObject("elo.OFFICE"));
    EXPECT_THROW(client(), zt::automation::AutomationError);
    EXPECT_EQ(zt::common::gibEloClient(), 2);
}

// With nobody logged on, GetEntryId(-1) and SelectView answer -1 and preparing an object throws;
// after a logon they answer 0 and 1.
TEST_F(EloStandin, NobodyLoggedOn) {
    auto elo = client();
    store->logOff();
    EXPECT_EQ(zt::common::gibEloClient(), 0);
    EXPECT_EQ(elo->call("GetEntryId", {-1}).asInteger(), -1);
    EXPECT_EQ(elo->call("SelectView", {0}).asInteger(), -1);
    EXPECT_THROW(elo->call("PrepareObjectEx", {0, 254, 0}), zt::automation::AutomationError);
    store->logOn("Anna");
    EXPECT_EQ(elo->call("GetEntryId", {-1}).asInteger(), 0);
    EXPECT_EQ(elo->call("SelectView", {0}).asInteger(), 1);
}

TEST_F(EloStandin, FolderPathsAndStructures) {
    auto elo = client();
    // The byte that separates path levels; LookupDelimiter reports the same byte at the end of
    // this test.
    const char d = '\xBF';
    std::int32_t a = store->addFolder(RootId, "A");
    // CreateStructure takes the new levels joined by the delimiter and the parent's id negated;
    // with A holding id a, it creates B and C and returns the chain from the root id 1, in the
    // form delimiter 1 delimiter a delimiter b delimiter c.
    std::string chain = elo->call("CreateStructure", {std::string("B") + d + "C", -a}).asText();
    std::int32_t c = store->lookupPath(std::string() + d + "A" + d + "B" + d + "C");
    std::int32_t b = store->object(c)->parent;
    // The full id chain from the root, never a lone delimiter and id.
    EXPECT_EQ(chain, std::string() + d + "1" + d + std::to_string(a) + d + std::to_string(b) + d + std::to_string(c));
    std::string top = elo->call("CreateStructure", {std::string("Oben"), -RootId}).asText();
    EXPECT_EQ(top, std::string() + d + "1" + d + std::to_string(store->lookupPath(std::string() + d + "Oben")));
    EXPECT_EQ(elo->call("GetObjRef", {c, 0}).asText(), std::string() + d + "A" + d + "B" + d + "C");
    // The root's path is empty, and a path without its leading delimiter is not found (-1 below).
    EXPECT_EQ(elo->call("GetObjRef", {RootId, 0}).asText(), "");
    EXPECT_EQ(elo->call("LookupIndex", {std::string() + d + "A" + d + "B"}).asInteger(), b);
    EXPECT_EQ(elo->call("LookupIndex", {std::string() + d + "A" + d + "X"}).asInteger(), -1);
    EXPECT_EQ(elo->call("LookupIndex", {std::string("A")}).asInteger(), -1);
    // An existing level is reused.
    EXPECT_EQ(elo->call("CreateStructure", {std::string("B"), -a}).asText(),
              std::string() + d + "1" + d + std::to_string(a) + d + std::to_string(b));

    // With a depth of 3, a level under C (already the third level) is refused with -1, and a level
    // under a document with -2.
    store->setArchiveDepth(3);
    EXPECT_EQ(elo->call("CreateStructure", {std::string("D"), -c}).asText(), "-1");
    std::int32_t doc = addToPostbox(elo, "Brief");
    EXPECT_EQ(elo->call("CreateStructure", {std::string("D"), -doc}).asText(), "-2");
    EXPECT_EQ(elo->get("ArchiveDepth").asInteger(), 3);
    EXPECT_EQ(elo->get("LookupDelimiter").asText(), "\xBF");
}

TEST_F(EloStandin, PostboxLinesAndAcceptedOddCalls) {
    auto elo = client();
    std::int32_t first = addToPostbox(elo, "eins");
    addToPostbox(elo, "zwei");
    EXPECT_EQ(elo->call("PostBoxLineSelected", {0}).asInteger(), 0);
    EXPECT_LT(elo->call("PostBoxLineSelected", {2}).asInteger(), 0);
    elo->call("SelectPostBoxLine", {-1});
    EXPECT_EQ(elo->call("PostBoxLineSelected", {1}).asInteger(), 1);
    elo->call("UnselectAllPostBoxLines");
    EXPECT_TRUE(store->selectedPostboxLines().empty());
    // The line keeps the focus, and the client still reports it.
    EXPECT_EQ(elo->call("PostBoxLineSelected", {1}).asInteger(), 1);
    EXPECT_EQ(elo->call("PostBoxLineSelected", {0}).asInteger(), 0);

    EXPECT_EQ(elo->call("AddNote", {0, 3, "Notiz"}).asInteger(), 1);
    EXPECT_EQ(store->notes(0).size(), 1u);
    // A note for an id that names nothing throws instead of answering 0.
    EXPECT_THROW(elo->call("AddNote", {4711, 1, "x"}), zt::automation::AutomationError);

    // "" files the document added last without a folder.
    EXPECT_EQ(elo->call("MoveToArchive", {""}).asInteger(), 1);
    // GetEntryId(-2) names the document moved last, here "zwei", the one added after first.
    std::int32_t moved = elo->call("GetEntryId", {-2}).asInt32();
    EXPECT_NE(moved, first);
    EXPECT_FALSE(store->object(moved)->inPostbox);
    EXPECT_EQ(store->postbox(), std::vector<std::int32_t>{first});
    // Nothing left to move: a failure, and no id of an earlier move.
    EXPECT_LE(elo->call("MoveToArchive", {"#1"}).asInteger(), 0);
    EXPECT_EQ(elo->call("GetEntryId", {-2}).asInteger(), 0);

    // The postbox and the documents without a folder are listed apart.
    EXPECT_EQ(elo->call("CollectChildList", {-1}).asText(), std::to_string(first));
    EXPECT_EQ(elo->call("CollectChildList", {0}).asText(), std::to_string(moved));
    // An id that names nothing: it cannot be prepared, and has no name.
    EXPECT_EQ(elo->call("PrepareObjectEx", {4711, 0, 0}).asInteger(), 0);
    EXPECT_THROW(elo->call("GetEntryName", {4711}), zt::automation::AutomationError);
}

// Some state belongs to each object, other state to the store: the id of the last move and the
// prepared object are the object's own, while the ACL written by UpdateObject, the selected view
// and the edit-dialog states are shared.
TEST_F(EloStandin, SharedStateAndStateOfOneObject) {
    auto one = client();
    auto two = client();
    std::int32_t folder = store->addFolder(RootId, "Ablage", "R1");
    addToPostbox(one, "Brief");
    EXPECT_EQ(one->call("MoveToArchive", {"#" + std::to_string(folder)}).asInteger(), 1);
    EXPECT_GT(one->call("GetEntryId", {-2}).asInteger(), 0);
    EXPECT_EQ(two->call("GetEntryId", {-2}).asInteger(), 0);

    one->call("PrepareObjectEx", {folder, 0, 0});
    EXPECT_THROW(two->get("ObjAcl"), zt::automation::AutomationError);  // nothing prepared there
    EXPECT_EQ(one->get("objacl").asText(), "R1");
    one->put("ObjACL", "R2");
    one->call("UpdateObject");
    // An empty new ACL leaves it unchanged and returns the current one, the R2 that one wrote.
    EXPECT_EQ(two->call("ChangeObjAcl", {folder, "", 0}).asText(), "R2");

    two->call("SelectView", {3});
    // SelectView(0) answers the view that any object selected last, here 3 from two.
    EXPECT_EQ(one->call("SelectView", {0}).asInteger(), 3);
    // As the results show, the listed states go to one and two in the order they were created.
    store->setEditDialogStates({1, 0});
    EXPECT_EQ(one->get("EditDlgActive").asInteger(), 1);
    EXPECT_EQ(two->get("EditDlgActive").asInteger(), 0);
}

// What a later program needs to go on with a document that an earlier one
// left in the postbox: the id of the document stored last, and a move of a
// document it names.
TEST_F(EloStandin, ALaterObjectMovesWhatAnEarlierOneLeftInThePostbox) {
    const std::int32_t ordner = store->addFolder(RootId, "Ablage");
    const std::string ziel = "#" + std::to_string(ordner);
    auto frueher = client();
    const std::int32_t brief = addToPostbox(frueher, "Brief");
    EXPECT_EQ(frueher->call("GetEntryId", {-2}).asInt32(), brief) << "the document stored last is named";

    auto spaeter = client();
    EXPECT_LE(spaeter->call("MoveToArchive", {ziel}).asInteger(), 0) << "nothing waits for this object";
    // Preparing an existing postbox document answers 2 and makes it the one the next MoveToArchive
    // of this object files.
    EXPECT_EQ(spaeter->call("PrepareObjectEx", {brief, 0, 0}).asInteger(), 2);
    EXPECT_EQ(spaeter->call("MoveToArchive", {ziel}).asInteger(), 1);
    EXPECT_EQ(spaeter->call("GetEntryId", {-2}).asInt32(), brief) << "it keeps its id";
    EXPECT_EQ(store->object(brief)->parent, ordner);
    EXPECT_TRUE(store->postbox().empty());
    // A filed document is not filed again by preparing it.
    spaeter->call("PrepareObjectEx", {brief, 0, 0});
    // The document is filed already, so the move after preparing it again fails.
    EXPECT_LE(spaeter->call("MoveToArchive", {ziel}).asInteger(), 0);

    // A folder prepared between the store and the move (the target's check)
    // leaves the stored document the one the move files.
    const std::int32_t notiz = addToPostbox(spaeter, "Notiz");
    // The folder prepared here is only checked; the move still files notiz, the document stored
    // last.
    EXPECT_EQ(spaeter->call("PrepareObjectEx", {ordner, 0, 0}).asInteger(), 2);
    EXPECT_EQ(spaeter->call("MoveToArchive", {ziel}).asInteger(), 1);
    EXPECT_EQ(store->object(notiz)->parent, ordner);
}

// The additional text lives in a row of its own and is written and read
// piece by piece: longer than a piece, it comes back whole after the store,
// a move, a change of the object and a preparing anew; a new text replaces
// it; one that an older store kept in the object's row is still read.
TEST_F(EloStandin, AdditionalTextsOfAnyLengthAreKeptWhole) {
    // The text is three bytes longer than two pieces, and its letters change with the position
    // (and also every 4096 bytes), so a piece lost, repeated or out of order would not compare
    // equal.
    std::string text(2 * BlobReader::kPieceSize + 3, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 13 + i / 4096) % 26);
    const std::int32_t ordner = store->addFolder(RootId, "Ablage", "R1");
    auto elo = client();
    elo->call("PrepareObjectEx", {0, 254, 0});
    elo->put("ObjMemo", text);
    ASSERT_EQ(elo->call("AddPostboxFile", {LocalPath{file("m.txt", "m")}}).asInteger(), 1);
    const std::int32_t id = store->postbox().back();
    EXPECT_EQ(store->object(id)->memo, text);
    EXPECT_EQ(elo->get("ObjMemo").asText(), text) << "the stored object answers from the store";
    EXPECT_EQ(elo->call("MoveToArchive", {"#" + std::to_string(ordner)}).asInteger(), 1);
    // The ACL is changed by id, apart from the prepared object; the object is then prepared anew,
    // changed and updated, and the text must come through all of these whole.
    elo->call("ChangeObjAcl", {id, "R2", 3});
    EXPECT_EQ(elo->call("PrepareObjectEx", {id, 0, 0}).asInteger(), 2);
    elo->put("ObjAcl", "R3");
    elo->call("UpdateObject");
    EXPECT_EQ(elo->get("ObjMemo").asText(), text);
    EXPECT_EQ(store->object(id)->memo, text);

    elo->put("ObjMemo", "neu");
    elo->call("UpdateObject");
    EXPECT_EQ(store->object(id)->memo, "neu");

    // Reproduces the older layout: the text's own row is removed and the text put in the object's
    // row, where it is still read; writing the long text afterwards stores it whole again.
    store->db().run("DELETE FROM memos WHERE object = ?", id);
    store->db().run("UPDATE objects SET memo = ? WHERE id = ?", std::string("alt"), id);
    EXPECT_EQ(store->object(id)->memo, "alt");
    EXPECT_EQ(elo->call("PrepareObjectEx", {id, 0, 0}).asInteger(), 2);
    EXPECT_EQ(elo->get("ObjMemo").asText(), "alt");
    elo->put("ObjMemo", text);
    elo->call("UpdateObject");
    EXPECT_EQ(store->object(id)->memo, text);
}

// The source file is deleted and the store dropped before the state is opened anew, so the content
// read back can only come from the copy the store made; a source that is missing makes
// AddPostboxFile answer 0.
TEST_F(EloStandin, FiledFileIsCopiedAndSurvivesARestart) {
    auto elo = client();
    std::int32_t id = addToPostbox(elo, "Rechnung");
    std::filesystem::remove(tmp() / "Rechnung.txt");
    store.reset();
    EloStore again;
    auto doc = again.object(id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->shortName, "Rechnung");
    std::ifstream in(again.documentPath(*doc), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Rechnung");
    EXPECT_EQ(elo->call("AddPostboxFile", {LocalPath{tmp() / "fehlt.txt"}}).asInteger(), 0);
}

// A filing killed at any point leaves the client as before it or as after it,
// and the next document is stored: no file in the document folder without its
// row, no row without its file.
TEST_F(EloStandin, AFilingKilledWhileItStoresLeavesTheClientBeforeOrAfterIt) {
    // stirbBei ends the filing at the named step, "stored" before the commit and "committed" after
    // it; only the second leaves a document in the postbox.
    struct Fall {
        const char* schritt;
        bool abgelegt;
    };
    for (const Fall& f : {Fall{"stored", false}, Fall{"committed", true}}) {
        SCOPED_TRACE(f.schritt);
        auto quelle = file(std::string(f.schritt) + ".txt", f.schritt);
        const auto vorher = store->postbox().size();
        ASSERT_TRUE(zt::test::stirbBei(f.schritt, [&] {
            // A store and object of its own, not client(), so the filing runs as another program
            // would.
            auto elo = makeEloClient(std::make_shared<EloStore>());
            elo->call("PrepareObjectEx", {0, 254, 0});
            elo->call("AddPostboxFile", {LocalPath{quelle}});
        }));

        EloStore danach;  // what the next program finds
        EXPECT_TRUE(std::filesystem::is_empty(danach.intake())) << "nothing waits in the intake";
        auto postbox = danach.postbox();
        ASSERT_EQ(postbox.size(), vorher + (f.abgelegt ? 1 : 0));
        std::size_t dateien = 0;
        // Each file in the document folder must have a row naming it, and the count of files must
        // equal the postbox size, so no row lacks its file either.
        for (const auto& e : std::filesystem::directory_iterator(danach.folder() / "docs")) {
            ++dateien;
            EXPECT_TRUE(danach.db().scalar("SELECT id FROM objects WHERE file = ?", e.path().filename().string()))
                << e.path();
        }
        EXPECT_EQ(dateien, postbox.size());
        if (f.abgelegt) {
            EXPECT_EQ(readFile(danach.documentPath(*danach.object(postbox.back()))), f.schritt);
        }
        // A filing after the kill must still succeed, with the state left behind.
        addToPostbox(client(), "danach");  // the next document is stored
    }
}

// A file in the document folder that no row names (left by an older
// program) keeps its name: the new document takes an id whose file is free.
TEST_F(EloStandin, AnIdWhoseFileIsTakenIsNotHandedOut) {
    // The id after the highest in use is the one a new document would get; a file with that id's
    // name is put in its place beforehand.
    const auto naechste = store->db().scalar("SELECT max(id) FROM objects").value_or(0) + 1;
    auto verwaist = store->folder() / "docs" / (std::to_string(naechste) + ".txt");
    writeFile(verwaist, "alt");
    std::int32_t id = addToPostbox(client(), "neu");
    EXPECT_NE(id, naechste);
    EXPECT_EQ(readFile(verwaist), "alt");
    EXPECT_EQ(readFile(store->documentPath(*store->object(id))), "neu");
}

// Three threads, each with its own store and object, file 15 documents each into one folder; all
// 45 must arrive. An ASSERT inside the lambda ends only that thread's lambda, and the failure is
// still reported.
TEST_F(EloStandin, SeveralWritersAtOnceLoseNothing) {
    std::int32_t folder = store->addFolder(RootId, "Ablage");
    auto src = file("x.txt", "x");
    auto work = [&] {
        auto own = std::make_shared<EloStore>();
        auto elo = makeEloClient(own);
        for (int i = 0; i < 15; ++i) {
            elo->call("PrepareObjectEx", {0, 254, 0});
            ASSERT_EQ(elo->call("AddPostboxFile", {LocalPath{src}}).asInteger(), 1);
            ASSERT_EQ(elo->call("MoveToArchive", {"#" + std::to_string(folder)}).asInteger(), 1);
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(store->children(folder).size(), 45u);
}

// With after set to 1, the rule lets the first GetArcName through and throws on the second; both
// calls are logged under the class name ELO.
TEST_F(EloStandin, FaultRulesAndCallLogReachCreatedObjects) {
    setCallLogEnabled(store->db(), true);
    zt::automation::FaultRule r;
    r.member = "GetArcName";
    r.action = zt::automation::FaultRule::Action::Throw;
    r.message = "weg";
    r.after = 1;
    addFaultRule(store->db(), r);
    auto elo = client();
    EXPECT_EQ(elo->get("GetArcName").asText(), "Archiv");
    EXPECT_THROW(elo->get("GetArcName"), zt::automation::AutomationError);
    auto log = readCallLog(store->db());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("ELO.GetArcName"), std::string::npos);
}

TEST_F(EloStandin, DialogsGoThroughThePort) {
    // Successive DoSelArcTree calls take their answers from folderChoices, where nullopt answers
    // 0, and successive DoEditObjectEx calls take theirs from keywordAnswers.
    auto dialogs = std::make_shared<zt::platform::ScriptedArchiveDialogs>();
    zt::platform::setArchiveDialogs(dialogs);
    dialogs->folderChoices = {7, std::nullopt};
    dialogs->keywordAnswers = {true, false};
    // The dialog gets the archive's folders, each after its parent, and no
    // documents.
    const std::int32_t kunden = store->addFolder(RootId, "Kunden");
    const std::int32_t meier = store->addFolder(kunden, "Meier");
    const std::int32_t archiv = store->addFolder(RootId, "Archiv");
    EloObjectRecord dokument;
    dokument.parent = kunden;
    dokument.shortName = "Brief";
    store->insertObject(dokument);
    auto elo = client();
    EXPECT_EQ(elo->call("DoSelArcTree", {0, "Bitte wählen Sie das Ablageziel"_w, 1, 0}).asInteger(), 7);
    EXPECT_EQ(elo->call("DoSelArcTree", {0, "x", 1, 0}).asInteger(), 0);
    EXPECT_EQ(dialogs->folderCaptions()[0], "Bitte wählen Sie das Ablageziel"_w);
    auto ordner = dialogs->folderLists()[0];
    // Sorted by id only for the comparison; the order itself is required only to put each parent
    // before its child, which is checked on the unsorted list below.
    std::sort(ordner.begin(), ordner.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(ordner, (std::vector<zt::platform::ArchiveFolder>{
                          {kunden, 0, "Kunden"}, {meier, kunden, "Meier"}, {archiv, 0, "Archiv"}}));
    const auto& gezeigt = dialogs->folderLists()[0];
    auto stelle = [&](std::int32_t id) {
        return std::find_if(gezeigt.begin(), gezeigt.end(), [id](const auto& o) { return o.id == id; });
    };
    EXPECT_LT(stelle(kunden), stelle(meier));

    // The input the edit dialog supplies for field 3: it is kept when the dialog is confirmed and
    // dropped when it is cancelled.
    store->setKeywordInput(3, "getippt");
    elo->call("PrepareObjectEx", {0, 254, 0});
    elo->call("DoEditObjectEx", {1, -1, 0});
    EXPECT_EQ(elo->call("GetObjAttrib", {3}).asText(), "getippt");
    elo->call("PrepareObjectEx", {0, 254, 0});
    elo->call("DoEditObjectEx", {1, -1, 0});  // cancelled
    EXPECT_EQ(elo->call("GetObjAttrib", {3}).asText(), "");
    // Field 50 is out of range and throws.
    EXPECT_THROW(elo->call("SetObjAttrib", {50, "x"}), zt::automation::AutomationError);
    // Replaces the scripted port with one that cancels, so later tests get no scripted answers.
    zt::platform::setArchiveDialogs(std::make_shared<zt::platform::CancellingArchiveDialogs>());
}

TEST_F(EloStandin, FollowUpsUsersAndLookups) {
    auto elo = client();
    std::int32_t anna = store->activeUser();
    std::int32_t bert = store->addUser("Bert");
    FollowUpRecord wv;
    wv.user = anna;
    wv.shortText = "Termin";
    wv.date = "01.02.2027";
    wv.prio = 258;
    wv.userFrom = bert;
    std::int32_t id = store->addFollowUp(wv);
    // The user argument is Anna's id with the offset added as shown; the one follow-up lies inside
    // the range, so the count is 1.
    EXPECT_EQ(elo->call("CollectWv", {anna + 0x60000000LL, "01.01.2027", "01.01.2028", 3}).asInteger(), 1);
    EXPECT_EQ(elo->call("GetListEntry", {0}).asText(),
              "WV\xBF" "0\xBF" + std::to_string(bert) + "\xBF" + std::to_string(id) + "\xBF" "0\xBF" "Termin");
    EXPECT_THROW(elo->call("GetListEntry", {1}), zt::automation::AutomationError);
    // ReadWv fills the object's follow-up properties, such as WvPrio and WvUserFrom; an unknown
    // follow-up answers 0.
    EXPECT_EQ(elo->call("ReadWv", {id}).asInteger(), 1);
    EXPECT_EQ(elo->get("WvPrio").asInteger(), 258);
    EXPECT_EQ(elo->call("LoadUserName", {elo->get("WvUserFrom")}).asText(), "Bert");
    EXPECT_EQ(elo->get("OutlookName").asText(), "Anna");
    EXPECT_THROW(elo->call("LoadUserName", {99}), zt::automation::AutomationError);
    EXPECT_EQ(elo->call("ReadWv", {999}).asInteger(), 0);

    // The mask's field names are indexed from 0, so index 1 is Betrag and index 2, past the end,
    // is empty.
    store->defineMask(3, "Rechnung", 0, {"Nummer", "Betrag"});
    EXPECT_EQ(elo->call("ReadObjMask", {3}).asInteger(), 1);
    EXPECT_EQ(elo->get("ObjMName").asText(), "Rechnung");
    EXPECT_EQ(elo->call("GetObjAttribName", {1}).asText(), "Betrag");
    EXPECT_EQ(elo->call("GetObjAttribName", {2}).asText(), "");
    EXPECT_EQ(elo->call("LookupMaskName", {"Rechnung"}).asInteger(), 3);
    EXPECT_EQ(elo->call("ReadObjMask", {4}).asInteger(), 0);

    std::int32_t f1 = store->addFolder(RootId, "Eins");
    std::int32_t f2 = store->addFolder(RootId, "Zwei");
    // The root's children are listed by id, joined with colons; after GotoId(1), GetEntryId counts
    // from 0, so 1 gives the second folder and 2, past the end, gives 0.
    EXPECT_EQ(elo->call("CollectChildList", {1}).asText(), std::to_string(f1) + ":" + std::to_string(f2));
    EXPECT_EQ(elo->call("GotoId", {1}).asInteger(), 1);
    EXPECT_EQ(elo->call("GetEntryId", {1}).asInteger(), f2);
    EXPECT_EQ(elo->call("GetEntryId", {2}).asInteger(), 0);
    EXPECT_EQ(elo->call("GetEntryName", {f1}).asText(), "Eins");
}

}  // namespace
}  // namespace zt::standin::elo

namespace zt::standin::elo {
namespace {

// The stand-in tool is a program of its own: what it sets up, the system
// finds, and what the system files, it shows.
class EloTool : public zt::test::Scratch {
protected:
    // The arguments go unquoted into a shell command with stderr merged into the output, so they
    // split at spaces into words; rc gets the exit code, or -1 when the tool did not end normally
    // or could not be started.
    std::string tool(const std::string& args, int* rc = nullptr) {
        // The programs are built next to this test.
        auto bin = binDir().empty() ? std::filesystem::read_symlink("/proc/self/exe").parent_path() : binDir();
        std::string cmd = (bin / "ztstandin").string() + " " + args + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[4096];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        int status = p ? ::pclose(p) : -1;
        if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
};

TEST_F(EloTool, SetsUpAndShowsTheArchive) {
    // The file registry, because the tool in its own process reads and writes the same registry.
    zt::platform::setCurrentRegistry(zt::platform::fileRegistry());
    registerEloStandin();
    tool("elo-client office");
    std::string out = tool("elo-anmelden Bärbel");
    ASSERT_EQ(zt::common::gibEloClient(), 2) << out;
    // The first folder under the root gets id 2, and the tool prints its path with the delimiter.
    EXPECT_NE(tool("elo-ordner 1 Ablage RW1,KY0").find("Ordner 2: ¿Ablage"), std::string::npos);
    tool("elo-maske 1 Mail 0 Typ Von");

    auto elo = zt::automation::createObject("Elo.office");
    std::filesystem::create_directories(tmp());
    std::ofstream(tmp() / "m.txt") << "x";
    elo->call("ReadObjMask", {1});
    elo->call("PrepareObjectEx", {0, 254, 1});
    elo->put("ObjShort", "Grüße"_w);
    elo->call("SetObjAttrib", {1, "a@x.de"});
    ASSERT_EQ(elo->call("AddPostboxFile", {LocalPath{tmp() / "m.txt"}}).asInteger(), 1);
    ASSERT_EQ(elo->call("MoveToArchive", {"#2"}).asInteger(), 1);
    // The note's line breaks are shown escaped as backslash sequences in the listing.
    elo->call("AddNote", {elo->call("GetEntryId", {-2}), 1, "Kommentar\n\rzwei"});

    // Two documents filed without a folder are listed under one heading.
    for (int i = 0; i < 2; ++i) {
        elo->call("PrepareObjectEx", {0, 254, 0});
        ASSERT_EQ(elo->call("AddPostboxFile", {LocalPath{tmp() / "m.txt"}}).asInteger(), 1);
        ASSERT_EQ(elo->call("MoveToArchive", {""}).asInteger(), 1);
    }

    std::string shown = tool("elo-zeige");
    // The heading occurs exactly once: its first and its last position in the listing are the
    // same.
    EXPECT_EQ(shown.find("Ohne Ordner:"), shown.rfind("Ohne Ordner:")) << shown;
    EXPECT_NE(shown.find("Ohne Ordner:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Angemeldet: Bärbel"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Dokument 3: Grüße  (Maske 1 Mail"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Feld 1 Von: a@x.de"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Notiz (1): Kommentar\\n\\rzwei"), std::string::npos) << shown;

    int rc = 0;
    // A parent id that names no folder is refused with a message and exit code 1.
    EXPECT_NE(tool("elo-ordner 99 X", &rc).find("Kein Ordner mit der ID 99"), std::string::npos);
    EXPECT_EQ(rc, 1);
    tool("elo-abmelden");
    EXPECT_EQ(zt::common::gibEloClient(), 0);
}

}  // namespace
}  // namespace zt::standin::elo
