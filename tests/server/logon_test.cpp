#include <filesystem>

#include "server_fixture.h"
#include "zettory/common/markers.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/profile.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::server::test {
namespace {

// The text is stored in the single-byte form through _w, so it compares equal with what the user
// interface receives.
const std::string kVersionText =
    "Ihre Brisel-Version ist mit dieser Version von zettory nicht kompatibel.\n\r"
    "Bitte führen Sie ein Update auf Version 6.6 mit ServicePack 4 oder neuer durch."_w;
const std::string kLogonText = "Fehler bei der Anmeldung an den Quorvex-Server"_w;

// One row: the values stored as the settings major, minor and vintern; whether the version is
// accepted; and whether the minor version and the build were read.
struct VersionCase {
    const char* major;
    const char* minor;
    const char* build;
    bool accepted;
    bool readsMinor;
    bool readsBuild;
};

class VersionGate : public ServerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionGate, ReadsOnlyWhatItNeedsAndMessagesOnlyWhenNotSilent) {
    const auto& c = GetParam();
    store().setSetting("major", c.major);
    store().setSetting("minor", c.minor);
    store().setSetting("vintern", c.build);
    // Each row logs on twice, once shown to the user and once silent.
    for (bool silent : {false, true}) {
        ObjectPtr account;
        EXPECT_EQ(verbindeServer(account, silent), c.accepted);
        EXPECT_TRUE(account) << "the account is kept even when the version is refused";
    }
    // From the table: minor is read only when major is 6, and the build only for 6.6, where 170
    // passes and 169 does not.
    EXPECT_EQ(called("API.MinorVersion"), c.readsMinor);
    EXPECT_EQ(called("API.VIntern"), c.readsBuild);
    std::vector<std::string> expected;
    // A refused version gives only one message across the two runs, so the silent run shows none.
    if (!c.accepted) expected.push_back(kVersionText);
    EXPECT_EQ(ui().messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionGate,
                         ::testing::Values(VersionCase{"5", "9", "999", false, false, false},
                                           VersionCase{"6", "5", "999", false, true, false},
                                           VersionCase{"6", "6", "169", false, true, true},
                                           VersionCase{"6", "6", "170", true, true, true},
                                           VersionCase{"6", "7", "0", true, true, false},
                                           VersionCase{"7", "0", "0", true, false, false}),
                         [](const auto& p) {
                             // The test name comes from the three parts, for example V6_6_170.
                             return std::string("V") + p.param.major + "_" + p.param.minor + "_" + p.param.build;
                         });

TEST_F(ServerTest, LogonFailuresTellWhatWentWrong) {
    // Not installed: the object cannot be made.
    store().setSetting("installed", "0");
    ObjectPtr account;
    // With "installed" set to 0, no account object is made.
    EXPECT_FALSE(verbindeServer(account, false));
    EXPECT_FALSE(account);
    store().setSetting("installed", "1");

    // Logon refused: the caller's account stays as it was.
    fail("API", "Logon", 0, 1);
    // The account was empty before and stays empty.
    EXPECT_FALSE(verbindeServer(account, false));
    EXPECT_FALSE(account);

    // A version that cannot be read is a logon failure, not a version failure.
    store().setSetting("major", "sechs");
    // Logon itself succeeds here, so the account is set, but the call still returns false.
    EXPECT_FALSE(verbindeServer(account, false));
    EXPECT_TRUE(account);

    // One message for the missing installation, then the logon text twice: once for the refused
    // logon and once for the unreadable version.
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"Es konnte nicht auf den Quorvex-Server zugegriffen werden."_w,
                                                         kLogonText, kLogonText}));
    store().setSetting("major", "6");
    fail("API", "MinorVersion");
    // A silent failure adds no message.
    EXPECT_FALSE(verbindeServer(account, true));
    EXPECT_EQ(ui().messages().size(), 3u);
}

TEST_F(ServerTest, MarkerNamesComeWithEveryLogonAndTheirLackDoesNotMatter) {
    common::MarkerListe = {"alt"};
    ObjectPtr account;
    // A list from before is emptied when no marker file exists.
    EXPECT_TRUE(verbindeServer(account, true));  // no marker file yet
    EXPECT_TRUE(common::MarkerListe.empty());

    auto file = platform::serverPathToLocal(store().markerFilePath());
    ASSERT_TRUE(file);
    std::filesystem::create_directories(file->parent_path());
    auto profile = platform::fileProfile();
    profile->writeString(*file, "MarkFlags", "Flag01", "(Ohne)");
    profile->writeString(*file, "MarkFlags", "Flag02", "Wichtig");
    EXPECT_TRUE(verbindeServer(account, true));
    // The value "(Ohne)" is read as an empty name; the names keep their flag order.
    EXPECT_EQ(common::MarkerListe, (std::vector<std::string>{"", "Wichtig"}));

    fail("Account", "BriselRoot");
    // Logon still succeeds, and the list keeps the same two names.
    EXPECT_TRUE(verbindeServer(account, true));
    EXPECT_EQ(common::MarkerListe, (std::vector<std::string>{"", "Wichtig"}));
}

TEST_F(ServerTest, EntriesOpenUnderTheStoredFileNameWithTheLenientArchiveAsFallback) {
    standin::MessageIn m;
    m.attachments = {{"a.pdf", 0, "", "A"}, {"b.txt", 0, "", "B"}};
    auto id = deliver(archiveId(100), m);
    ObjectPtr account = logon();
    ObjectPtr entry, attachments;
    std::uint32_t count = 99;

    // With no archive id, opening fails without asking for the archive by id.
    EXPECT_FALSE(oeffneEintrag(fileName(id) + ".001", account, entry, count, "", attachments));
    EXPECT_FALSE(called("Account.ArchiveFromID"));

    std::string folded = text::asciiLower(archiveId(100));
    // A lowercased archive id still opens through GetArchive.
    ASSERT_TRUE(oeffneEintrag(fileName(id) + ".001", account, entry, count, folded, attachments));
    EXPECT_TRUE(called("Account.GetArchive(" + Value(folded).toDisplay()));
    EXPECT_EQ(count, 2u);

    Value attachment;
    // Attachments are indexed from 0, so index 1 is the second one. Index 2 lies beyond the last
    // and gives the integer 0.
    gibAnhang(attachments, 1, attachment);
    EXPECT_EQ(attachment.asObject()->get("FileName").asText(), "b.txt");
    gibAnhang(attachments, 2, attachment);
    EXPECT_EQ(attachment.kind(), Value::Kind::Int);
    EXPECT_EQ(attachment.asInteger(), 0);

    // An unknown entry name fails even with the exact archive id.
    EXPECT_FALSE(oeffneEintrag(fileName(id) + "X.001", account, entry, count, archiveId(100), attachments));
}

// The count is the server's, whole: one beyond 16 bits is neither cut to its
// low bits nor a failed opening; one that cannot be had at all is.
TEST_F(ServerTest, TheAttachmentCountIsTakenWhole) {
    auto id = deliver(archiveId(100));
    const std::string eintrag = fileName(id) + ".001";
    ObjectPtr account = logon();
    struct Fall {
        const char* name;
        std::optional<Value> antwort;  // nullopt: Count fails
        bool offen;
        std::uint32_t anzahl;
    };
    // Counts up to 4294967295 are kept whole. Beyond 32 bits, negative, or a failing Count returns
    // false and leaves count at 7, while the entry is still set.
    const Fall faelle[] = {
        {"65,536", Value(65536), true, 65536u},
        {"65,538", Value(65538), true, 65538u},
        {"32 bits", Value(static_cast<long long>(4294967295LL)), true, 4294967295u},
        {"beyond 32 bits", Value(static_cast<long long>(4294967296LL)), false, 7},
        {"negative", Value(-1), false, 7},
        {"no count", std::nullopt, false, 7},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Removes the previous row's rule so that only this row's answer applies.
        standin::clearFaultRules(store().db());
        if (f.antwort)
            answer("Attachments", "Count", *f.antwort);
        else
            fail("Attachments", "Count");
        ObjectPtr entry, attachments;
        std::uint32_t count = 7;
        EXPECT_EQ(oeffneEintrag(eintrag, account, entry, count, archiveId(100), attachments), f.offen);
        EXPECT_EQ(count, f.anzahl);
        EXPECT_TRUE(entry) << "the entry itself was found";
    }
}

TEST_F(ServerTest, ProbesAnswerWhileTheServerAnswers) {
    ObjectPtr account = logon();
    // The old value must be overwritten.
    std::string inbox = "alt";
    gibEingangsArchiv(account, inbox);
    EXPECT_EQ(inbox, archiveId(100));
    EXPECT_NE(inbox.find("\\ARCHIVE\\"), std::string::npos);
    EXPECT_TRUE(serverErreichbar(account));

    // While unreachable, the probe says no and the inbox id is emptied.
    store().setSetting("reachable", "0");
    EXPECT_FALSE(serverErreichbar(account));
    gibEingangsArchiv(account, inbox);
    EXPECT_EQ(inbox, "");
    store().setSetting("reachable", "1");

    // After a logoff, and for an empty account, the probe says no.
    account->call("Logoff");
    EXPECT_FALSE(serverErreichbar(account));
    EXPECT_FALSE(serverErreichbar(nullptr));
}

TEST_F(ServerTest, CountsArchivesAtEveryDepthAndSkipsABrokenSubtree) {
    // Projekte holds A and B, and A holds 1, 2 and 3. Starting from 1, the counter ends at 6: the
    // starting archive plus five below it, at any depth.
    std::string inbox = archiveId(100);
    auto root = store().createArchive(inbox, "Projekte");
    auto a = store().createArchive(root.id, "A");
    store().createArchive(root.id, "B");
    for (const char* n : {"1", "2", "3"}) store().createArchive(a.id, n);
    ObjectPtr account = logon();
    ObjectPtr archive = account->call("ArchiveFromID", {Value(root.id)}).asObject();

    std::uint32_t counter = 1;
    zaehleArchive(archive, counter);
    EXPECT_EQ(counter, 6u);

    ObjectPtr leaf = account->call("ArchiveFromID", {Value(a.id + "\\1")}).asObject();
    counter = 1;
    zaehleArchive(leaf, counter);
    EXPECT_EQ(counter, 1u);

    // A's count fails: A and its three sub-archives are left out.
    fail("Archives", "Count", 1, 1);
    counter = 1;
    zaehleArchive(archive, counter);
    // With the failure in place, the counter ends at 3 instead of 6.
    EXPECT_EQ(counter, 3u);
}

// An account that was never set, or an entry that was never found: every
// operation answers as for a server failure.
TEST_F(ServerTest, AnEmptyObjectFailsLikeTheServerWould) {
    // Each call below leaves its outputs as a server failure would: count stays 7, the attachment
    // becomes 0, the inbox is emptied and the counter stays 1.
    ObjectPtr none;
    ObjectPtr entry, attachments;
    std::uint32_t count = 7;
    EXPECT_FALSE(oeffneEintrag("x.001", none, entry, count, archiveId(100), attachments));
    EXPECT_EQ(count, 7u);
    Value attachment("alt");
    gibAnhang(none, 0, attachment);
    EXPECT_EQ(attachment, Value(0));
    std::string inbox = "alt";
    gibEingangsArchiv(none, inbox);
    EXPECT_EQ(inbox, "");
    std::uint32_t counter = 1;
    zaehleArchive(none, counter);
    EXPECT_EQ(counter, 1u);

    common::MsgListHead list;
    common::BccListHead bcc;
    // Both a short id and an id in path form fail on an empty account.
    for (const char* id : {"pa", "C:\\Brisel\\ARCHIVE\\BENUTZER"})
        EXPECT_FALSE(sammleNachrichten(none, id, list, bcc, false, false, counter, nullptr)) << id;
    EXPECT_FALSE(sammleNachrichten(logon(), "", list, bcc, true, false, counter, none));
    markiereArchiviert(none, "x", archiveId(100));
    EXPECT_FALSE(verschiebeInPapierkorb(none, "x", archiveId(100), true));
    ObjectPtr item;
    EXPECT_FALSE(gibMailItem(none, item, archiveId(100), "x.001"));
    EXPECT_EQ(CidZuordnung(none, "x", "a@@@").sucheCid("pfad"), "");
    common::TAufgabe task;
    task.datum = "15.12.2026";
    legeAufgabeAn(none, task);
    EXPECT_FALSE(aufgabeVorhanden(none, task));
    // None of these failures puts a message in front of the user.
    EXPECT_TRUE(ui().messages().empty());
}

}  // namespace
}  // namespace zt::server::test
