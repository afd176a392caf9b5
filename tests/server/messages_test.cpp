#include "server_fixture.h"
#include "zettory/common/strings.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::server::test {
namespace {

// One sammleNachrichten result, copied into plain vectors so it can be compared after the native
// lists are freed.
struct Listing {
    std::vector<std::string> ids;
    std::vector<std::pair<std::string, std::string>> bcc;  // message id, joined addresses
    // Passed in and read back, so a test can see that the call adds to it rather than resetting
    // it.
    std::uint32_t counter = 0;
    bool ok = false;
};

class Messages : public ServerTest {
protected:
    // Logs on again on every call, so a listing never depends on an account object left over from
    // an earlier step.
    Listing list(const std::string& archiveId, bool includeMarked = false, std::uint32_t counter = 0) {
        ObjectPtr account = logon();
        common::MsgListHead ids;
        common::BccListHead bcc;
        Listing l;
        l.counter = counter;
        l.ok = sammleNachrichten(account, archiveId, ids, bcc, false, includeMarked, l.counter, nullptr);
        l.ids = values(ids.get());
        // Walks the BCC linked list through next, keeping the order in which sammleNachrichten
        // built it.
        for (auto* b = bcc.get(); b; b = b->next.get()) l.bcc.emplace_back(b->msgId, b->bccText);
        // Freed only after both copies are made; the Listing keeps no pointers into the lists.
        common::gibMsgListFrei(ids);
        common::gibBccListFrei(bcc);
        return l;
    }
    // valid defaults to 0; std::nullopt delivers a message that has no validation value at all.
    std::int64_t message(const std::string& archive, int status = 0, int mark = 0, std::optional<int> valid = 0) {
        standin::MessageIn m;
        m.status = status;
        m.symNumber = mark;
        m.validation = valid;
        return deliver(archive, m);
    }
};

// Of eight messages, four are listed: status 0, 33, 2049 and the one without a validation value.
// Status 32, 2048, validation 2 and symNumber 16 are left out. Starting from 5, the counter ends
// at 9, which is 5 plus the four listed.
TEST_F(Messages, ListsOnlyUnmarkedValidMessagesWhoseStatusIsNeither32Nor2048) {
    std::string box = archiveId(100);
    auto plain = message(box);
    message(box, 32);
    auto s33 = message(box, 33);
    message(box, 2048);
    auto s2049 = message(box, 2049);
    message(box, 0, 0, 2);
    auto unreadable = message(box, 0, 0, std::nullopt);
    auto marked = message(box, 0, 16);

    Listing l = list(box, false, 5);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.ids, (std::vector<std::string>{fileName(plain), fileName(s33), fileName(s2049), fileName(unreadable)}));
    EXPECT_EQ(l.counter, 9u) << "the counter adds up, it is not reset";

    // With includeMarked the marked message comes back as well, last, in delivery order.
    l = list(box, true);
    EXPECT_EQ(l.ids.size(), 5u);
    EXPECT_EQ(l.ids.back(), fileName(marked));
}

TEST_F(Messages, AnItemWithoutItsEntryIsSkippedAndTheWalkGoesOn) {
    std::string box = archiveId(100);
    auto first = message(box);
    auto second = message(box);
    auto third = message(box);
    // The second message's entry cannot be opened, neither way.
    fail("Archive", "GetArchiveEntryByID", 0, -1, std::vector<std::string>{Value(fileName(second) + ".001").toDisplay()});
    Listing l = list(box);
    EXPECT_TRUE(l.ok);
    // The listing still succeeds and keeps the messages on both sides of the broken one.
    EXPECT_EQ(l.ids, (std::vector<std::string>{fileName(first), fileName(third)}));
}

// Whether a message's attachments can be counted is its filing's matter,
// which reports it: the listing neither asks nor passes such a message over.
TEST_F(Messages, AMessageWhoseAttachmentsCannotBeCountedIsListed) {
    std::string box = archiveId(100);
    auto first = message(box);
    auto second = message(box);
    fail("Attachments", "Count");
    Listing l = list(box);
    EXPECT_EQ(l.ids, (std::vector<std::string>{fileName(first), fileName(second)}));
    // Every logged call is scanned, so any touch of an Attachments member fails the test.
    for (const auto& c : calls()) EXPECT_EQ(c.find("Attachments"), std::string::npos) << c;
}

TEST_F(Messages, AnArchiveThatCannotBeHadIsAFailedListing) {
    // A sub-path below an existing archive id cannot be resolved.
    EXPECT_FALSE(list(archiveId(100) + "\\Gibtsnicht").ok);
    // The id is matched as given, so a case-folded id fails.
    EXPECT_FALSE(list(text::asciiLower(archiveId(100))).ok) << "no lenient fallback here";
    Listing empty = list(archiveId(100));
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.ids.empty());
    // Once Items.Count throws, even the archive that listed fine a moment ago gives a failed
    // listing.
    fail("Items", "Count");
    EXPECT_FALSE(list(archiveId(100)).ok);
}

TEST_F(Messages, SentItemsYieldTheBccRecipientsOfTheirCopies) {
    std::string sent = archiveId(102);
    standin::MessageIn m;
    m.to = {"anna@example.org", "Bert@example.org"};
    m.cc = {"carl@example.org"};
    auto id = deliver(sent, m);
    // Three of these copies count as BCC: the one in neither To nor Cc, the one whose address
    // matches a To entry only in case, which shows that the comparison keeps case, and the empty
    // address, which adds no text.
    store().addCopy(sent, id, "carl@example.org");   // in Cc: no BCC
    store().addCopy(sent, id, "dora@example.org");   // in neither: BCC
    store().addCopy(sent, id, "bert@example.org");   // differs in case only: BCC
    store().addCopy(sent, id, "");                   // nothing to add

    // "pa" selects the sent-items listing that also collects BCC entries.
    Listing l = list("pa");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.ids, std::vector<std::string>{fileName(id)});
    // The two BCC addresses are joined with "; " in the order the copies were added.
    EXPECT_EQ(l.bcc, (std::vector<std::pair<std::string, std::string>>{
                         {fileName(id), "dora@example.org; bert@example.org"}}));

    // The same archive under its own id is no sent-items listing.
    l = list(sent);
    EXPECT_EQ(l.ids.size(), 1u);
    EXPECT_TRUE(l.bcc.empty());

    // A filed message gives no BCC either, unless marked ones are included.
    store().saveFields(id, {}, {{"symnumber", 16}});
    l = list("pa");
    EXPECT_TRUE(l.ids.empty());
    EXPECT_TRUE(l.bcc.empty());
    // With marked messages included, the marked sent item yields its BCC entry again.
    EXPECT_EQ(list("pa", true).bcc.size(), 1u);
}

TEST_F(Messages, TheMarkAndTheMoveReachTheEntryByItsBareId) {
    std::string box = archiveId(100);
    auto id = message(box);
    ObjectPtr account = logon();
    // Marking sets symNumber to 16, which the default listing leaves out.
    EXPECT_TRUE(markiereArchiviert(account, fileName(id), box));
    EXPECT_EQ(store().item(id)->symNumber, 16);
    EXPECT_TRUE(list(box).ids.empty());

    EXPECT_TRUE(verschiebeInPapierkorb(account, fileName(id), box, false));
    // The entry now belongs to special archive 112.
    EXPECT_EQ(store().item(id)->archive, store().specialArchive(112)->key);
    EXPECT_TRUE(ui().messages().empty());

    // Gone from its archive: a second move fails, with a message unless silent.
    EXPECT_FALSE(verschiebeInPapierkorb(account, fileName(id), box, true));
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_FALSE(verschiebeInPapierkorb(account, fileName(id), box, false));
    // The failure text appears once, and only because silent was false.
    EXPECT_EQ(ui().messages(),
              std::vector<std::string>{"Die Nachricht konnte nicht in den Papierkorb verschoben werden!"_w});
    // The mark stays silent when it fails.
    markiereArchiviert(account, fileName(id), box);
    EXPECT_EQ(ui().messages().size(), 1u);
}

// The call log, cleared after logon, shows that each operation looks up the archive with
// ArchiveFromID and the entry by the bare file name without ".001". The mark sets SymNumber to 16
// and saves, and the move then opens archive and entry again before fetching archive 112.
TEST_F(Messages, MarkAndMoveNameTheEntryByTheBareIdInTheStrictArchive) {
    std::string box = archiveId(100);
    auto id = message(box);
    ObjectPtr account = logon();
    standin::clearCallLog(store().db());
    markiereArchiviert(account, fileName(id), box);
    EXPECT_TRUE(verschiebeInPapierkorb(account, fileName(id), box, true));
    std::string archive = "Account.ArchiveFromID(" + Value(box).toDisplay() + ")";
    std::string entry = "Archive.GetArchiveEntryByID(" + Value(fileName(id)).toDisplay() + ")";
    EXPECT_EQ(calls(), (std::vector<std::string>{archive, entry, "Entry.Fields", "Fields.Item(\"SymNumber\")",
                                                 "Field.Value = 16", "Entry.Save()", archive, entry,
                                                 "Account.GetSpecialArchive(112)", "Entry.Move(<object>, true)"}));
}

// When Entry.Save throws, markiereArchiviert returns false, symNumber stays 0 and the message is
// still listed.
TEST_F(Messages, AFailedSaveLeavesTheMessageUnmarked) {
    std::string box = archiveId(100);
    auto id = message(box);
    fail("Entry", "Save");
    EXPECT_FALSE(markiereArchiviert(logon(), fileName(id), box));
    EXPECT_EQ(store().item(id)->symNumber, 0);
    EXPECT_EQ(list(box).ids.size(), 1u);
}

TEST(LeseAdressen, ArraysBecomeAListAndAJoinedText) {
    struct Case {
        Value value;
        std::vector<std::string> nodes;
        std::string joined;
    };
    // The first field is 0, 3, 65535 or -1 across the arrays. The first two are read, and the last
    // two give an empty list and empty text.
    automation::Array two{0, {Value("a@x"), Value("b@x")}};
    automation::Array shifted{3, {Value("c@x")}};
    automation::Array withObject{0, {Value("a@x"), Value(ObjectPtr()), Value("b@x")}};
    automation::Array tooHigh{65535, {Value("a@x"), Value("b@x")}};
    automation::Array negative{-1, {Value("a@x")}};
    // A non-array value, whether a string or an empty Value, gives an empty list and empty text.
    // An object element becomes an empty node and is left out of the joined text.
    const Case cases[] = {
        {Value(two), {"a@x", "b@x"}, "a@x; b@x"},
        {Value(shifted), {"c@x"}, "c@x"},
        {Value(withObject), {"a@x", "", "b@x"}, "a@x; b@x"},
        {Value(automation::Array{}), {}, ""},
        {Value("a@x"), {}, ""},
        {Value(), {}, ""},
        {Value(tooHigh), {}, ""},
        {Value(negative), {}, ""},
    };
    for (const auto& c : cases) {
        common::MsgListHead list;
        // The preset text shows that every case overwrites joined, even with an empty string.
        std::string joined = "alt";
        leseAdressen(c.value, list, joined);
        EXPECT_EQ(ServerTest::values(list.get()), c.nodes) << c.value.toDisplay();
        EXPECT_EQ(joined, c.joined) << c.value.toDisplay();
    }
}

TEST_F(Messages, MailItemsAreFoundByTheirId) {
    std::string box = archiveId(100);
    message(box);
    auto id = message(box);
    ObjectPtr account = logon();
    ObjectPtr item;
    // The lookup name is the file name plus ".001", and the item found carries the delivered _ID.
    ASSERT_TRUE(gibMailItem(account, item, box, fileName(id) + ".001"));
    EXPECT_EQ(item->get("_ID").asInteger(), id);
    EXPECT_FALSE(gibMailItem(account, item, box, fileName(id) + "0.001"));
    // A failed lookup clears item even though it held the previous result.
    EXPECT_FALSE(item);
    EXPECT_FALSE(gibMailItem(account, item, box + "\\X", fileName(id) + ".001"));
}

// sammleCids gathers the ids from the HTML. CidZuordnung then answers each attachment path with
// the id the server maps to it.
TEST_F(Messages, TheContentIdIsTheOneTheServerMapsToTheAttachment) {
    standin::MessageIn m;
    m.html = "<img src=\"cid:eins\"><img src=\"cid:zwei\">";
    m.attachments = {{"logo.$01", 8, "eins", "L"}, {"foto.$02", 8, "zwei", "F"}};
    auto id = deliver(archiveId(100), m);
    ObjectPtr account = logon();
    const std::string msgId = fileName(id);
    auto rows = store().attachments(id);

    CidZuordnung cids(account, msgId, common::sammleCids(m.html));
    // Asked in reverse order, so the answer does not depend on the order of the attachments.
    EXPECT_EQ(cids.sucheCid(rows[1].path), "zwei");
    EXPECT_EQ(cids.sucheCid(rows[0].path), "eins") << "an id mapped before is answered again";
    EXPECT_EQ(CidZuordnung(account, msgId, "zwei").sucheCid(rows[1].path), "")
        << "an id without its closing @@@ does not count";
    EXPECT_EQ(CidZuordnung(account, msgId, "unbekannt@@@").sucheCid(rows[0].path), "");
}

}  // namespace
}  // namespace zt::server::test
