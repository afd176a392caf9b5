// The stand-in tool as a separate program: what it sets up, a program in
// this process meets, and the other way round.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "zettory/common/types.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/scratch.h"

using namespace zt::text::literals;

namespace zt::standin {
namespace {

namespace fs = std::filesystem;

// Result of one tool run. rc stays -1 when the shell could not be started or the child did not
// exit normally.
struct ToolRun {
    int rc = -1;
    std::string out;  // stdout and stderr, UTF-8
};

// Runs the built ztstandin as a separate process through the shell, and writes its input files
// into the scratch folder that dir() gives.
class ToolProcess : public test::Scratch {
protected:
    // The built programs; beside this test program when the environment
    // does not name their folder.
    static fs::path bin() {
        fs::path b = binDir();
        // /proc/self/exe is the path of this running test program on Linux, so an empty binDir()
        // means the tools are looked for in the same folder.
        return b.empty() ? fs::read_symlink("/proc/self/exe").parent_path() : b;
    }
    // Runs ztstandin with UTF-8 arguments; each is quoted for the shell.
    ToolRun tool(const std::vector<std::string>& args) {
        // The program path is single-quoted too, so a folder with spaces in its name reaches the
        // shell as one word.
        std::string cmd = "'" + (bin() / "ztstandin").string() + "'";
        for (const auto& a : args) {
            std::string q;
            // Each ' becomes '\'' which closes the quote, adds an escaped quote and reopens it;
            // it's turns into 'it'\''s'. Nothing else inside single quotes is expanded, so spaces,
            // $ and umlauts pass unchanged.
            for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
            cmd += " '" + q + "'";
        }
        // Error text is sent to the same pipe, so the tests can find the tool's messages in out.
        cmd += " 2>&1";
        ToolRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int status = ::pclose(p);
        // pclose returns a wait status. Only a normal exit gives the program's code; a child ended
        // by a signal counts as -1, like a failed start.
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    fs::path writeFile(const std::string& name, const std::string& bytes) {
        fs::path p = dir() / name;
        // Binary mode keeps the CRLF line ends of the mail texts as written.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

// The tool, as another process, creates an archive and delivers a mail, a fax and an SMS into it.
// This process then reads and marks them through the server access, and the tool reads the mark
// back.
TEST_F(ToolProcess, DeliversWhatTheServerAccessThenListsAndMarks) {
    ASSERT_TRUE(fs::exists(bin() / "ztstandin"));
    auto eml = writeFile("brief.eml",
                         "From: a@example.org\r\nTo: b@example.org\r\nSubject: Brief\r\n\r\nText\r\n");
    // The length argument keeps the embedded NUL, which a plain C string would cut off.
    auto fax = writeFile("fax.tif", std::string("II*\0", 4));
    ToolRun r = tool({"server-archiv", "100", "Kunden"});
    ASSERT_EQ(r.rc, 0) << r.out;
    ServerStore store;
    // The archive's path is the inbox archive's id and the new name, joined with a backslash.
    std::string kunden = store.specialArchive(kInbox)->id + "\\Kunden";
    EXPECT_EQ(tool({"server-mail", kunden, eml.string()}).rc, 0);
    EXPECT_EQ(tool({"server-medien", "fax", kunden, "+49 30 1", fax.string()}).rc, 0);
    EXPECT_EQ(tool({"server-text", "sms", kunden, "+49 171 1", "+49 171 2", "Grüße", "Bis später"}).rc, 0);

    registerServerStandin();
    automation::ObjectPtr account;
    ASSERT_TRUE(server::verbindeServer(account, true));
    common::MsgListHead list;
    common::BccListHead bcc;
    std::uint32_t counter = 0;
    ASSERT_TRUE(server::sammleNachrichten(account, kunden, list, bcc, false, false, counter, nullptr));
    // The mail, the fax and the SMS give a counter of 3.
    ASSERT_EQ(counter, 3u);
    server::markiereArchiviert(account, list->value, kunden);

    // The mark set here must show in another process's listing. The umlaut subject shows that the
    // UTF-8 arguments came through the shell and the store unchanged.
    r = tool({"server-eintraege", kunden});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Marke=16"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Betreff=\"Grüße\""), std::string::npos) << r.out;
    common::gibMsgListFrei(list);
}

// Many messages in one call: a folder of .eml files in the order of their
// names, or made-up messages of every kind; the server access lists them all.
TEST_F(ToolProcess, DeliversAFolderOfMailsOrGeneratedMessagesInOneCall) {
    fs::create_directories(dir() / "post");
    // Written in the order b, a, c, so that the name order the tool uses differs from the order of
    // creation.
    for (const char* n : {"b", "a", "c"})
        std::ofstream(dir() / "post" / (std::string(n) + ".eml"), std::ios::binary)
            << "From: x@example.org\r\nTo: y@example.org\r\nSubject: Brief " << n << "\r\n\r\nText\r\n";
    // Not an .eml file: the folder call skips it, since only three mail rows come before the
    // generated ones.
    std::ofstream(dir() / "post" / "liesmich.txt") << "keine Mail";
    ASSERT_EQ(tool({"server-archiv", "100", "Post"}).rc, 0);
    ServerStore store;
    const std::string post = store.specialArchive(kInbox)->id + "\\Post";
    ToolRun r = tool({"server-mails", post, (dir() / "post").string()});
    ASSERT_EQ(r.rc, 0) << r.out;
    r = tool({"server-erzeuge", post, "8"});
    ASSERT_EQ(r.rc, 0) << r.out;

    auto rows = store.itemRows(store.archiveById(post)->key, false);
    // Three mails from the folder plus eight generated messages make 11 rows.
    ASSERT_EQ(rows.size(), 11u);
    // "abc"[i] picks the i-th letter, so the rows must be Brief a, Brief b, Brief c.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].subject, std::string("Brief ") + "abc"[i]);
    std::map<int, int> arten;
    for (std::size_t i = 3; i < rows.size(); ++i) ++arten[rows[i].type];
    // The eight generated messages must be four mails, two SMS and two faxes.
    EXPECT_EQ(arten, (std::map<int, int>{{kEmail, 4}, {kSms, 2}, {kFax, 2}}));
    // The first generated row is expected to be an HTML mail whose body refers to an attachment
    // through a cid: link.
    const auto& html = rows[3];
    EXPECT_NE(html.html.find("cid:"), std::string::npos);
    auto anhaenge = store.attachments(html.id);
    ASSERT_EQ(anhaenge.size(), 3u);
    EXPECT_EQ(anhaenge[0].flags, 8) << "an inline picture that the HTML shows";
    EXPECT_NE(html.html.find("cid:" + anhaenge[0].contentId), std::string::npos);
    for (const auto& row : rows) {
        // The name stored in each row plus the extension for its type must lead to an existing
        // local file, so all 11 items have content on disk, not just rows.
        auto stored = platform::serverPathToLocal(row.fileName + ServerStore::storedExtension(row.type));
        EXPECT_TRUE(stored && fs::is_regular_file(*stored)) << row.fileName;
    }

    registerServerStandin();
    automation::ObjectPtr account;
    ASSERT_TRUE(server::verbindeServer(account, true));
    common::MsgListHead list;
    common::BccListHead bcc;
    std::uint32_t counter = 0;
    ASSERT_TRUE(server::sammleNachrichten(account, post, list, bcc, false, false, counter, nullptr));
    EXPECT_EQ(counter, 11u);
    common::gibMsgListFrei(list);
}

// One file in the folder that is no mail makes the whole call fail, and even the good a.eml is not
// stored.
TEST_F(ToolProcess, AFolderWithAFileThatIsNoMailDeliversNothing) {
    fs::create_directories(dir() / "post");
    std::ofstream(dir() / "post" / "a.eml", std::ios::binary) << "From: x@example.org\r\nSubject: a\r\n\r\nText\r\n";
    std::ofstream(dir() / "post" / "b.eml", std::ios::binary) << "";
    ToolRun r = tool({"server-mails", "100", (dir() / "post").string()});
    EXPECT_NE(r.rc, 0);
    // The error must name the file that failed.
    EXPECT_NE(r.out.find("b.eml"), std::string::npos) << r.out;
    EXPECT_NE(tool({"server-mails", "100", (dir() / "fehlt").string()}).rc, 0);
    // Generating zero messages is refused as well.
    EXPECT_NE(tool({"server-erzeuge", "100", "0"}).rc, 0);
    ServerStore store;
    // After the three failed calls the inbox archive still holds no item.
    EXPECT_EQ(store.itemCount(store.specialArchive(kInbox)->key), 0);
}

// The calls a program makes are counted while it runs and can be read
// afterwards, without a call log.
TEST_F(ToolProcess, CountsTheCallsOfAProgram) {
    ASSERT_EQ(tool({"aufrufe", "server", "an"}).rc, 0);
    registerServerStandin();
    {
        automation::ObjectPtr account;
        ASSERT_TRUE(server::verbindeServer(account, true));
        std::string inbox;
        server::gibEingangsArchiv(account, inbox);
        EXPECT_FALSE(inbox.empty());
    }
    ToolRun r = tool({"aufrufe", "server", "zeigen"});
    ASSERT_EQ(r.rc, 0);
    // The output begins with the count; std::stoi reads its leading digits and throws when there
    // are none. Connecting and asking for the inbox take more than three calls.
    EXPECT_GT(std::stoi(r.out), 3);
    // Logging stays off, so counting works without a log.
    EXPECT_EQ(tool({"protokoll", "server", "zeigen"}).out, "") << "nothing was logged";
}

TEST_F(ToolProcess, SentItemsWithBccCopiesAndTheMarkerFileReachTheServerAccess) {
    auto eml = writeFile("gesendet.eml",
                         "From: ich@example.org\r\nTo: anna@example.org\r\nCc: carl@example.org\r\n"
                         "Subject: Angebot\r\n\r\nText\r\n");
    // carl is already a Cc recipient, and only dora is expected as the Bcc text below, so an
    // address already among the recipients is not added again.
    ASSERT_EQ(tool({"server-gesendet", eml.string(), "dora@example.org", "carl@example.org"}).rc, 0);
    // "(Ohne)" is read back as the empty first entry of MarkerListe.
    ASSERT_EQ(tool({"server-markerdatei", "(Ohne)", "Wichtig", "Archiviert"}).rc, 0);
    ASSERT_EQ(tool({"server-version", "6", "7", "0"}).rc, 0);

    registerServerStandin();
    automation::ObjectPtr account;
    ASSERT_TRUE(server::verbindeServer(account, true));
    EXPECT_EQ(common::MarkerListe, (std::vector<std::string>{"", "Wichtig", "Archiviert"}));
    common::MsgListHead list;
    common::BccListHead bcc;
    std::uint32_t counter = 0;
    ASSERT_TRUE(server::sammleNachrichten(account, "pa", list, bcc, false, false, counter, nullptr));
    ASSERT_EQ(counter, 1u);
    ASSERT_TRUE(bcc);
    // The Bcc entry belongs to the one message that was listed.
    EXPECT_EQ(bcc->msgId, list->value);
    EXPECT_EQ(bcc->bccText, "dora@example.org");
    common::gibMsgListFrei(list);
    common::gibBccListFrei(bcc);
}

TEST_F(ToolProcess, FaultRulesSetByTheToolReachThisProgram) {
    // After one call, once: the first Description call passes, the second fails, and the third
    // passes again, as the next three lines check.
    ASSERT_EQ(tool({"fehler-neu", "server", "Account.Description", "--nach", "1", "--mal", "1"}).rc, 0);
    registerServerStandin();
    automation::ObjectPtr account;
    ASSERT_TRUE(server::verbindeServer(account, true));
    EXPECT_TRUE(server::serverErreichbar(account));
    EXPECT_FALSE(server::serverErreichbar(account));
    EXPECT_TRUE(server::serverErreichbar(account));
    // The hang would start only after 1000 calls, far beyond this test; the rule is here only to
    // be listed.
    ASSERT_EQ(tool({"fehler-neu", "server", "Account.Logoff", "--haengt", "--nach", "1000"}).rc, 0);
    // A slow server: the call goes through, late.
    ASSERT_EQ(tool({"fehler-neu", "server", "Account.Description", "--verzoegert", "300", "--mal", "1"}).rc, 0);
    const auto vorher = std::chrono::steady_clock::now();
    EXPECT_TRUE(server::serverErreichbar(account));
    // The steady clock cannot jump, so the measured time is at least the 300 ms delay.
    EXPECT_GE(std::chrono::steady_clock::now() - vorher, std::chrono::milliseconds(300));
    ToolRun r = tool({"fehler-liste", "server"});
    // The first Description rule saw all four Description calls of this process, three before and
    // the delayed one, and fired once.
    EXPECT_NE(r.out.find("gezählt 4, ausgelöst 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Account.Logoff -> hängt nach 1000 Aufrufen, immer"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Account.Description -> verzögert um 300 ms nach 0 Aufrufen, 1-mal (gezählt 1, ausgelöst 1)"),
              std::string::npos)
        << r.out;

    ASSERT_EQ(tool({"protokoll", "server", "an"}).rc, 0);
    ASSERT_EQ(tool({"fehler-neu", "server", "API.MajorVersion", "--wert", "5"}).rc, 0);
    // A major version of 5 makes the connection fail.
    EXPECT_FALSE(server::verbindeServer(account, true));
    r = tool({"protokoll", "server", "zeigen"});
    EXPECT_NE(r.out.find("API.MajorVersion"), std::string::npos) << r.out;
    // The log holds MajorVersion and no MinorVersion, so the check stops at the major version.
    EXPECT_EQ(r.out.find("API.MinorVersion"), std::string::npos) << r.out;
}

// Each bad command must end with a nonzero code and a German message containing the case's text.
// Afterwards no archive holds an item, the version setting is unchanged and the marker file is the
// old one.
TEST_F(ToolProcess, BadInputGetsAGermanErrorAndLeavesNothingHalfMade) {
    auto eml = writeFile("gesendet.eml", "From: a@example.org\r\nTo: b@example.org\r\nSubject: x\r\n\r\nx\r\n");
    // A marker file is written first, so the failing marker call can be shown to leave it in
    // place.
    ASSERT_EQ(tool({"server-markerdatei", "(Ohne)", "Alt"}).rc, 0);
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    const Case cases[] = {
        {{"server-gesendet", eml.string(), "dora@example.org", "kein-adresse"}, "Keine E-Mail-Adresse"},
        {{"server-mail", "100", (dir() / "fehlt.eml").string()}, "kann nicht gelesen werden: Die Datei gibt es nicht."},
        {{"server-medien", "fax", "100", "x", dir().string()}, "kann nicht gelesen werden: Das ist ein Ordner."},
        {{"server-mail", "107", eml.string()}, "nur Aufgaben"},
        {{"server-archiv", "100", "a\\b"}, "Ungültiger Archivname"},
        {{"server-medien", "telex", "100", "x", eml.string()}, "Unbekannte Medienart"},
        {{"server-version", "6", "sechs", "170"}, "Keine gültige Zahl"},
        {{"fehler-neu", "server", "Account.Logon", "--nach"}, "Es fehlt die Angabe"},
        {{"fehler-neu", "server", "Account.Logon", "--verzoegert", "-5"}, "--verzoegert nimmt 0 bis 60000"},
        {{"unbekannt"}, "Unbekannter Befehl"},
        {{"server-markerdatei", "Neu", "zwei\nZeilen"}, "keinen Zeilenumbruch"},
    };
    for (const auto& c : cases) {
        ToolRun r = tool(c.args);
        // The command's name marks which case failed.
        EXPECT_NE(r.rc, 0) << c.args[0];
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    }
    ServerStore store;
    // Every archive of the store is checked, not only the inbox.
    for (const auto& a : store.allArchives()) EXPECT_EQ(store.itemCount(a.key), 0) << a.id;
    // The failed version call left the stored minor version at 6.
    EXPECT_EQ(store.setting("minor"), "6");
    registerServerStandin();
    automation::ObjectPtr account;
    ASSERT_TRUE(server::verbindeServer(account, true));
    EXPECT_EQ(common::MarkerListe, (std::vector<std::string>{"", "Alt"})) << "the old marker file stays";
}

// Two shell loops deliver the same mail ten times each, at the same time. Each failed run echoes
// FEHLER, so empty output and 20 items mean no delivery failed or was lost.
TEST_F(ToolProcess, TwoProgramsDeliveringAtOnceLoseNothing) {
    auto eml = writeFile("m.eml", "From: a@example.org\r\nTo: b@example.org\r\nSubject: x\r\n\r\nx\r\n");
    // Only the tool's normal output is discarded, so just the FEHLER echoes reach the pipe.
    std::string cmd = "'" + (bin() / "ztstandin").string() + "' server-mail 100 '" + eml.string() + "' >/dev/null";
    std::string loop = "for i in 1 2 3 4 5 6 7 8 9 10; do " + cmd + " || echo FEHLER; done";
    // wait makes the shell end only after both loops, so the read to the end of the pipe lasts
    // through all 20 runs.
    std::string both = "(" + loop + ") & (" + loop + ") & wait";
    FILE* p = ::popen(both.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256];
    std::string out;
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
    EXPECT_EQ(out, "");
    ServerStore store;
    // The deliveries to "100" land in the inbox archive, so all 20 must be counted there.
    EXPECT_EQ(store.itemCount(store.specialArchive(kInbox)->key), 20);
}

}  // namespace
}  // namespace zt::standin
