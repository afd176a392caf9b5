#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zettory/common/client_library.h"
#include "zettory/common/eml_export.h"
#include "zettory/common/strings.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/home.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_mime.h"
#include "zettory/standin/server_store.h"
#include "zettory/standin/home.h"
#include "zettory/test/files.h"
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"
#include "../stirb_bei.h"

using namespace zt::text::literals;

namespace zt::standin {
namespace {

namespace fs = std::filesystem;
using automation::ObjectPtr;
using platform::homeFolder;
using automation::Value;
using zt::test::readFile;
using zt::test::writeFile;

// Fixture shared by every test: the store that deliveries go into, plus small helpers that reach
// the same data through the automation interface.
class ServerStandin : public test::Scratch {
protected:
    // The base setup runs first, then the store and the registration; inbox holds the id of the
    // special inbox archive, which most tests deliver into and look up again.
    void SetUp() override {
        Scratch::SetUp();
        store = std::make_unique<ServerStore>();
        registerServerStandin();
        inbox = store->specialArchive(kInbox)->id;
    }
    // Logs on with the first five arguments omitted and "AUTH" as the sixth, and returns the
    // session object that every other lookup starts from.
    ObjectPtr account() {
        ObjectPtr api = automation::createObject(kServerProgId);
        return api->call("Logon", {automation::Omitted{}, automation::Omitted{}, automation::Omitted{},
                                   automation::Omitted{}, automation::Omitted{}, Value("AUTH")})
            .asObject();
    }
    // Resolves the archive by id, then the entry inside it; an unknown id at either step surfaces
    // as an AutomationError, which several tests expect.
    ObjectPtr entry(const ObjectPtr& acc, const std::string& archive, const std::string& id) {
        return acc->call("ArchiveFromID", {Value(archive)}).asObject()->call("GetArchiveEntryByID", {Value(id)}).asObject();
    }
    // Reads one field's Value through the Fields collection, so every check goes through the same
    // path a client uses.
    Value field(const ObjectPtr& e, const char* name) {
        return e->get("Fields").asObject()->call("Item", {Value(name)}).asObject()->get("Value");
    }

    std::unique_ptr<ServerStore> store;
    std::string inbox;
};

TEST_F(ServerStandin, BareIdAndStoredFileNameReachTheSameEntryInItsOwnArchiveOnly) {
    MessageIn m;
    m.subject = "Hallo";
    auto id = store->deliver(inbox, m);
    std::string file = store->item(id)->fileName;
    // For example, a fileName of inbox + "\\" + some name gives back inbox when cut at its last
    // backslash.
    EXPECT_EQ(file.substr(0, file.rfind('\\')), inbox) << "the id's folder part is its archive";
    ObjectPtr acc = account();
    // The stored file name with ".001" appended and the bare file name must both lead to the same
    // entry.
    EXPECT_EQ(entry(acc, inbox, file + ".001")->get("_ID"), entry(acc, inbox, file)->get("_ID"));
    // The same name looked up in the trash archive must fail, so a lookup only succeeds in the
    // archive the entry belongs to.
    EXPECT_THROW(entry(acc, store->specialArchive(kTrash)->id, file), automation::AutomationError);
    // ArchiveFromID is expected to reject the lower-cased id, while GetArchive accepts it with a
    // trailing backslash.
    EXPECT_THROW(acc->call("ArchiveFromID", {Value(text::asciiLower(inbox))}), automation::AutomationError);
    EXPECT_NO_THROW(acc->call("GetArchive", {Value(text::asciiLower(inbox) + "\\")}));
}

TEST_F(ServerStandin, ContentTravelsInCodePage850AndComesBackWhole) {
    MessageIn m;
    m.content = "Grüße, 5 € für Bücher, Straße, Ärger, çà"_w;
    m.subject = "Grüße €"_w;
    m.to = {"a@x", "b@x"};
    auto id = store->deliver(inbox, m);
    ObjectPtr e = entry(account(), inbox, store->item(id)->fileName + ".001");
    std::string content = field(e, "Content").asText();
    // The Content field is not handed back as delivered; only after wandleDosZeichen does it equal
    // the original.
    EXPECT_NE(content, m.content);
    EXPECT_NE(content.find('\x7f'), std::string::npos) << "the euro sign travels as byte 127";
    EXPECT_EQ(common::wandleDosZeichen(content), m.content);
    EXPECT_EQ(field(e, "Subject").asText(), m.subject) << "other texts stay Windows-1252";
    Value to = field(e, "To");
    ASSERT_EQ(to.kind(), Value::Kind::Array);
    // Two recipients give an array with bounds 0 to 1; the empty Cc list has upper bound -1.
    EXPECT_EQ(to.asArray().lowerBound, 0);
    EXPECT_EQ(to.asArray().upperBound(), 1);
    EXPECT_EQ(field(e, "Cc").asArray().upperBound(), -1);

    // A listing reads its rows without the long texts; an item of it still
    // hands them out when asked.
    m.html = "<p>HTML</p>";
    // A second delivery, now with HTML set, so the listing below holds a row that carries both
    // long texts.
    store->deliver(inbox, m);
    ObjectPtr items = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->get("AllItems").asObject();
    ObjectPtr item = items->call("Item", {Value(1)}).asObject();
    EXPECT_EQ(common::wandleDosZeichen(field(item, "Content").asText()), m.content);
    // This check only holds for the row delivered after m.html was set.
    EXPECT_EQ(field(item, "HTML").asText(), m.html);
}

TEST_F(ServerStandin, AttachmentsCopyOutIntoTheGivenFolderOnly) {
    MessageIn m;
    m.html = "<img src=\"cid:bild1\">";
    // The first attachment has flags 0 and no content id; the second is named bild.$01 and is
    // referenced from the HTML by its content id bild1.
    m.attachments = {{"Übersicht.pdf"_w, 0, "", "PDF"}, {"bild.$01", 8, "bild1", "JPG"}};
    auto id = store->deliver(inbox, m);
    ObjectPtr e = entry(account(), inbox, store->item(id)->fileName + ".001");
    ObjectPtr atts = e->get("Attachments").asObject();
    ASSERT_EQ(atts->get("Count").asInteger(), 2);
    ObjectPtr a0 = atts->call("Item", {Value(0)}).asObject();
    EXPECT_EQ(a0->get("FileName").asText(), "Übersicht.pdf"_w);
    // Copies out under the attachment's own name into tmp(); the file must then hold exactly the
    // attachment's bytes.
    a0->call("CopyOut", {Value(automation::LocalPath{tmp()}), Value(a0->get("FileName"))});
    std::ifstream in(tmp() / "Übersicht.pdf");
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "PDF");
    // Names with a path part, "..", or an empty name must each be refused with an AutomationError.
    for (const char* bad : {"../weg.pdf", "a/b.pdf", "a\\b.pdf", "..", ""})
        EXPECT_THROW(a0->call("CopyOut", {Value(automation::LocalPath{tmp()}), Value(bad)}), automation::AutomationError)
            << bad;
    // The refused "../weg.pdf" must not have produced a file in dir().
    EXPECT_FALSE(fs::exists(dir() / "weg.pdf"));

    ObjectPtr a1 = atts->call("Item", {Value(1)}).asObject();
    // The flags given at delivery come back unchanged through the automation object.
    EXPECT_EQ(a1->get("Flags").asInteger(), 8);
    ObjectPtr item = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->call(
        "ItemFromID", {Value(store->item(id)->fileName + ".001"), Value(34)}).asObject();
    std::vector<Value> args{Value("bild1"), Value("")};
    // callRef lets the call write into args; args[1] receives the path mapped for content id
    // bild1, which must be the inline attachment's own _Path.
    item->get("BodyText").asObject()->callRef("_MapResourceImageEx", args);
    EXPECT_EQ(args[1].asText(), a1->get("_Path").asText());
}

// An attachment is copied out piece by piece: whatever its size, the copy
// holds its bytes, none lost or doubled at the edges of the pieces.
TEST_F(ServerStandin, AttachmentsOfAnySizeCopyOutWhole) {
    // Sizes are built around the piece size so the copy meets the empty case, a single byte,
    // exactly one piece, one piece plus one byte, and several pieces with a remainder.
    const std::size_t stueck = BlobReader::kPieceSize;
    std::string bytes(3 * stueck + 17, '\0');
    // The i / stueck term makes every piece differ from the others, so a piece that is copied
    // twice or skipped changes the result.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / stueck) & 0xFF);
    MessageIn m;
    for (std::size_t groesse : {std::size_t{0}, std::size_t{1}, stueck, stueck + 1, bytes.size()})
        m.attachments.push_back({"a" + std::to_string(groesse), 0, "", bytes.substr(0, groesse)});
    auto id = store->deliver(inbox, m);
    ObjectPtr atts = entry(account(), inbox, store->item(id)->fileName + ".001")->get("Attachments").asObject();
    for (std::int64_t i = 0; i < atts->get("Count").asInteger(); ++i) {
        ObjectPtr a = atts->call("Item", {Value(i)}).asObject();
        const std::string name = a->get("FileName").asText();
        SCOPED_TRACE(name);
        // The target is first filled with older, longer content; a copy that did not replace the
        // whole file would leave that tail, and "a0" must come out empty.
        writeFile(tmp() / name, "alter Inhalt, länger als der kurze neue");
        a->call("CopyOut", {Value(automation::LocalPath{tmp()}), Value(name)});
        // std::stoul(name.substr(1)) turns "a1" into 1, the number of leading bytes the copy must
        // match.
        EXPECT_EQ(readFile(tmp() / name), bytes.substr(0, std::stoul(name.substr(1))));
    }
}

TEST_F(ServerStandin, StoredMediaFilesAreRealFilesBelowTheServerRoot) {
    MessageIn fax;
    fax.type = kFax;
    fax.storedFile = "TIFF";
    MessageIn video;
    video.type = kVideo;
    video.storedFile = "AVI";
    std::string faxId = store->item(store->deliver(inbox, fax))->fileName;
    std::string videoId = store->item(store->deliver(inbox, video))->fileName;
    // Fax files are reached with the ".001" suffix and video files with ".$01"; both must map to a
    // local path.
    auto faxFile = platform::serverPathToLocal(faxId + ".001");
    auto videoFile = platform::serverPathToLocal(videoId + ".$01");
    ASSERT_TRUE(faxFile && videoFile);
    EXPECT_TRUE(fs::is_regular_file(*faxFile));
    EXPECT_TRUE(fs::is_regular_file(*videoFile));
    // The stored file for the video holds the three bytes of "AVI".
    EXPECT_EQ(fs::file_size(*videoFile), 3u);
}

// A delivery killed at any point leaves the server as before it or as after
// it: no stored file without its message, no message without its file, and
// the next delivery works.
TEST_F(ServerStandin, ADeliveryKilledWhileItStoresLeavesTheServerBeforeOrAfterIt) {
    // One case per step where the delivery is stopped, with whether the message is expected to be
    // there afterwards.
    struct Fall {
        const char* schritt;
        bool zugestellt;
    };
    for (const Fall& f : {Fall{"stored", false}, Fall{"committed", true}}) {
        SCOPED_TRACE(f.schritt);
        MessageIn fax;
        fax.type = kFax;
        fax.subject = f.schritt;
        fax.storedFile = "TIFF " + std::string(f.schritt);
        // The id the next delivery would get: max(id) is empty on an empty table, so value_or(0)
        // makes the first id 1.
        const std::int64_t naechste = store->db().scalar("SELECT max(id) FROM item").value_or(0) + 1;
        // The delivery runs in its own ServerStore on the state file, under test::stirbBei with
        // the step name; the test requires it to report true.
        ASSERT_TRUE(test::stirbBei(f.schritt, [&] { ServerStore(stateFile("server")).deliver(inbox, fax); }));

        // A new store opened after the stopped delivery sees the state on disk as the next start
        // of the program would.
        ServerStore danach;  // what the next program finds
        EXPECT_TRUE(fs::is_empty(danach.intake())) << "nothing waits in the intake";
        auto row = danach.item(naechste);
        EXPECT_EQ(row.has_value(), f.zugestellt);
        char hex[16];
        // The id in eight upper-case hex digits, e.g. 26 gives "0000001A", which names the stored
        // file inbox\0000001A.001.
        std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(naechste));
        EXPECT_EQ(fs::exists(*platform::serverPathToLocal(inbox + "\\" + hex + ".001")), f.zugestellt)
            << "a stored file exactly when its message is there";
        // A normal delivery right after the stopped one must still store its file.
        auto gespeichert = platform::serverPathToLocal(store->item(store->deliver(inbox, fax))->fileName + ".001");
        ASSERT_TRUE(gespeichert);
        EXPECT_TRUE(fs::is_regular_file(*gespeichert)) << "the next delivery works";
        if (row) {
            auto stored = platform::serverPathToLocal(row->fileName + ".001");
            ASSERT_TRUE(stored);
            // A delivery stopped after commit must have kept the full stored file.
            EXPECT_EQ(readFile(*stored), fax.storedFile);
        }
    }
}

// An id whose stored file is there already, left by an older program, is
// passed over: that file is kept and the new message gets a file of its own.
TEST_F(ServerStandin, AnIdWhoseStoredFileIsTakenIsNotHandedOut) {
    // Same next-id computation as above; a file is then written in advance at the path that id
    // would use.
    const std::int64_t naechste = store->db().scalar("SELECT max(id) FROM item").value_or(0) + 1;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(naechste));
    auto verwaist = platform::serverPathToLocal(inbox + "\\" + hex + ".001");
    ASSERT_TRUE(verwaist);
    writeFile(*verwaist, "alt");
    MessageIn fax;
    fax.type = kFax;
    fax.storedFile = "neu";
    auto id = store->deliver(inbox, fax);
    // The delivery must pass over the taken id, leave the old file's content "alt" alone and store
    // "neu" under its own id.
    EXPECT_NE(id, naechste);
    EXPECT_EQ(readFile(*verwaist), "alt");
    EXPECT_EQ(readFile(*platform::serverPathToLocal(store->item(id)->fileName + ".001")), "neu");
}

TEST_F(ServerStandin, TheTasksArchiveHoldsOnlyTasks) {
    // A plain message is refused already at the store with a DatabaseError.
    EXPECT_THROW(store->deliver(store->specialArchive(kTasks)->id, MessageIn{}), DatabaseError);
    ObjectPtr acc = account();
    ObjectPtr tasks = acc->call("GetSpecialArchive", {Value(107)}).asObject();
    ObjectPtr task = tasks->call("NewItem", {Value(7)}).asObject();
    task->put("Subject", Value("Rückruf"_w));
    task->put("StartTime", Value(automation::DateTime{2026, 12, 15, 8, 0, 0}));
    // NewItem alone stores nothing; the count rises to 1 only after Save.
    EXPECT_EQ(tasks->get("MailItems").asObject()->get("Count").asInteger(), 0) << "not stored before Save";
    task->call("Save", {Value(tasks), Value(1)});
    ObjectPtr items = tasks->get("MailItems").asObject();
    ASSERT_EQ(items->get("Count").asInteger(), 1);
    EXPECT_EQ(items->call("Item", {Value(0)}).asObject()->get("StartTime").asDate(),
              (automation::DateTime{2026, 12, 15, 8, 0, 0}));
    // A message cannot be moved there either.
    auto id = store->deliver(inbox, MessageIn{});
    // Moving an ordinary message into the tasks archive must fail as well.
    EXPECT_THROW(entry(acc, inbox, store->item(id)->fileName)->call("Move", {Value(tasks), Value(true)}),
                 automation::AutomationError);
}

TEST_F(ServerStandin, DescriptionFailsAfterLogoffAndWhileTheServerIsDown) {
    ObjectPtr acc = account();
    EXPECT_NO_THROW(acc->get("Description"));
    // Setting "reachable" to "0" makes Description throw on a session that worked a moment before.
    store->setSetting("reachable", "0");
    EXPECT_THROW(acc->get("Description"), automation::AutomationError);
    // Reachability is restored before Logoff, so the last failure is caused by the logoff alone.
    store->setSetting("reachable", "1");
    acc->call("Logoff");
    EXPECT_THROW(acc->get("Description"), automation::AutomationError);
}

// A multipart/mixed mail whose first part is multipart/related, holding plain text and HTML
// alternatives plus an inline PNG with a Content-ID, followed by a PDF attachment whose name uses
// the RFC 2231 filename* form; From and Subject use RFC 2047 encoded words.
const char kMail[] =
    "From: =?utf-8?q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>\r\n"
    "To: anna@example.org, Bert <bert@example.org>\r\n"
    "Cc: carl@example.org\r\n"
    "Subject: =?utf-8?q?Pr=C3=BCfbericht_=E2=82=AC?=\r\n"
    "Date: Mon, 14 Dec 2026 09:30:00 +0100\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"a\"\r\n"
    "\r\n"
    "--a\r\n"
    "Content-Type: multipart/related; boundary=\"r\"\r\n"
    "\r\n"
    "--r\r\n"
    "Content-Type: multipart/alternative; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n"
    "Gr\xc3\xbc\xc3\x9f" "e\r\n"
    "--b\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p><img src=\"cid:logo@x\"></p>\r\n"
    "--b--\r\n"
    "--r\r\n"
    "Content-Type: image/png; name=\"logo.png\"\r\n"
    "Content-ID: <logo@x>\r\n"
    "Content-Disposition: inline; filename=\"logo.png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--r--\r\n"
    "--a\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Disposition: attachment; filename*=utf-8''%C3%9Cbersicht.pdf\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--a--\r\n";

TEST_F(ServerStandin, AnEmlBecomesAMessageAndTheClientLibraryWritesItBack) {
    MessageIn m = parseEml(kMail);
    EXPECT_EQ(m.subject, "Prüfbericht €"_w);
    EXPECT_EQ(m.content, "Grüße"_w);
    EXPECT_NE(m.html.find("cid:logo@x"), std::string::npos);
    // Display names are dropped; only the addresses are kept, in header order.
    EXPECT_EQ(m.to, (std::vector<std::string>{"anna@example.org", "bert@example.org"}));
    EXPECT_EQ(m.cc, std::vector<std::string>{"carl@example.org"});
    // statusTime keeps the clock time as written in the Date header, without applying its offset.
    EXPECT_EQ(m.statusTime, "14.12.2026 09:30:00");
    ASSERT_EQ(m.attachments.size(), 2u);
    // The inline part with a Content-ID gets a name ending in .$01, keeps its id without angle
    // brackets and gets flags 8.
    EXPECT_EQ(m.attachments[0].fileName, "logo.$01");
    EXPECT_EQ(m.attachments[0].flags, 8);
    EXPECT_EQ(m.attachments[0].contentId, "logo@x");
    EXPECT_EQ(m.attachments[0].data, "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(m.attachments[1].fileName, "Übersicht.pdf"_w);
    EXPECT_EQ(m.attachments[1].data, "%PDF-");

    auto id = store->deliver(inbox, m);
    // The export tests below only make sense while the client library is reported present.
    ASSERT_TRUE(common::hatEmlFromMailItem());
    ObjectPtr item = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->call(
        "ItemFromID", {Value(store->item(id)->fileName + ".001"), Value(34)}).asObject();
    fs::path target = tmp() / "export.eml";
    ASSERT_TRUE(common::speichereEml(item, target));
    std::ifstream in(target, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), {});
    // The written .eml is parsed again, so subject, recipients and the PDF attachment must survive
    // the round trip.
    MessageIn back = parseEml(written);
    EXPECT_EQ(back.subject, m.subject);
    EXPECT_EQ(back.to, m.to);
    ASSERT_EQ(back.attachments.size(), 2u);
    EXPECT_EQ(back.attachments[1].fileName, "Übersicht.pdf"_w);
    EXPECT_EQ(back.attachments[1].data, "%PDF-");

    // The setting is changed before registerServerStandin is called again; after that the library
    // must be reported absent and an export must fail.
    store->setSetting("clientlib", "0");
    registerServerStandin();
    EXPECT_FALSE(common::hatEmlFromMailItem());
    EXPECT_FALSE(common::speichereEml(item, target));
}

// The library writes the .eml from the stored parts as it is encoded: texts
// and attachments longer than a piece come out whole, each text in the
// character set that all of it needs (us-ascii, iso-8859-1 or utf-8, decided
// by a character after the first piece), as far as a NUL.
TEST_F(ServerStandin, TheExportHoldsTextsAndAttachmentsLongerThanAPieceWhole) {
    const std::size_t stueck = BlobReader::kPieceSize;
    std::string anhang(2 * stueck + 3, '\0');
    for (std::size_t i = 0; i < anhang.size(); ++i) anhang[i] = static_cast<char>((i * 31 + i / stueck) & 0xFF);
    struct Fall {
        std::string text, erwartet, kopf;
    };
    // Each text is one piece plus five bytes of plain ASCII, so whatever decides the character set
    // lies after the first piece and a choice made from the first piece alone would say us-ascii.
    const std::string lang(stueck + 5, 'x');
    const Fall faelle[] = {
        {lang, lang, "charset=us-ascii\nContent-Transfer-Encoding: 7bit"},
        {lang + "Grüße"_w, lang + "Grüße"_w, "charset=iso-8859-1\nContent-Transfer-Encoding: 8bit"},
        {lang + "5 €"_w, lang + "5 €"_w, "charset=utf-8\nContent-Transfer-Encoding: 8bit"},
        {lang + std::string("ab\0ü", 4), lang + "ab", "charset=us-ascii\nContent-Transfer-Encoding: 7bit"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.kopf);
        MessageIn m;
        m.subject = "Groß"_w;
        m.content = f.text;
        m.html = "<p>" + f.text;
        m.attachments = {{"gross.bin", 0, "", anhang}};
        auto id = store->deliver(inbox, m);
        ObjectPtr item = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->call(
            "ItemFromID", {Value(store->item(id)->fileName + ".001"), Value(34)}).asObject();
        const fs::path target = tmp() / "gross.eml";
        // Removed first so that a file written by an earlier case cannot satisfy the checks of
        // this one.
        fs::remove(target);
        ASSERT_TRUE(common::speichereEml(item, target));
        const std::string written = readFile(target);
        EXPECT_NE(written.find("Content-Type: text/plain; " + f.kopf), std::string::npos);
        EXPECT_NE(written.find("Content-Type: text/html; " + f.kopf), std::string::npos);
        MessageIn back = parseEml(written);
        EXPECT_EQ(back.content, f.erwartet);
        EXPECT_EQ(back.html, "<p>" + f.erwartet);
        ASSERT_EQ(back.attachments.size(), 1u);
        // The attachment is two pieces plus three bytes and must come back byte for byte in every
        // case.
        EXPECT_EQ(back.attachments[0].data, anhang);
    }
}

// A message stored before its texts had a row of their own keeps them in the
// item's row: they are still read, exported, and left alone by a mark.
TEST_F(ServerStandin, TextsStoredInTheItemsRowAreStillRead) {
    MessageIn m;
    m.content = "Alter Text über 5 €"_w;
    m.html = "<p>alt</p>";
    auto id = store->deliver(inbox, m);
    // Puts the texts into the item's own row and deletes its item_text row, so the message looks
    // like one from the older layout.
    store->db().run("UPDATE item SET content = ?, html = ? WHERE id = ?", m.content, m.html, id);
    store->db().run("DELETE FROM item_text WHERE item = ?", id);
    const std::string eintrag = store->item(id)->fileName + ".001";
    ObjectPtr e = entry(account(), inbox, eintrag);
    // Setting SymNumber and saving is the mark; the checks below require that it leaves the texts
    // in the item row unchanged.
    e->get("Fields").asObject()->call("Item", {Value("SymNumber")}).asObject()->put("Value", Value(16));
    e->call("Save");
    EXPECT_EQ(common::wandleDosZeichen(field(e, "Content").asText()), m.content);
    EXPECT_EQ(field(e, "HTML").asText(), m.html);
    // The item row still holds the text exactly as stored, so the save did not rewrite it.
    EXPECT_EQ(store->item(id)->content, m.content);
    ObjectPtr item = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->call(
        "ItemFromID", {Value(eintrag), Value(34)}).asObject();
    ASSERT_TRUE(common::speichereEml(item, tmp() / "alt.eml"));
    MessageIn back = parseEml(readFile(tmp() / "alt.eml"));
    EXPECT_EQ(back.content, m.content);
    EXPECT_EQ(back.html, m.html);
}

// A program killed between the library's export and the move of the file
// leaves the whole message behind; the next start removes it, and nothing
// else in the library's folder.
TEST_F(ServerStandin, AnExportLeftByAKilledProgramGoesAtTheNextStart) {
    // The parsed sample mail is delivered, so the export has attachments and both texts to write.
    const auto id = store->deliver(inbox, parseEml(kMail));
    const std::string eintrag = store->item(id)->fileName + ".001";
    // As a kill: nothing removes what the child wrote.
    const fs::path export_ = zt::test::imKillbarenKind([&] {
        ObjectPtr item = account()->call("ArchiveFromID", {Value(inbox)}).asObject()->call(
            "ItemFromID", {Value(eintrag), Value(34)}).asObject();
        // The export runs inside the child; its path, or an empty string when there is none, is
        // what the child hands back.
        const auto datei = emlFromMailItem(item);
        return datei ? datei->native() : std::string();
    });
    ASSERT_FALSE(export_.empty());
    ASSERT_TRUE(fs::is_regular_file(export_));
    const fs::path ordner = homeFolder() / "server" / "eml";
    // The export sits in a folder of its own directly below home/server/eml.
    EXPECT_EQ(export_.parent_path().parent_path(), ordner);
    // An unrelated file and folder are put next to the export's folder; the restart must leave
    // both in place.
    writeFile(ordner / "eigene.eml", "bleibt");
    fs::create_directory(ordner / "zettory-2024-Archiv");

    // Registering again stands for the next start of the program, which is expected to remove the
    // leftover export folder.
    registerServerStandin();
    EXPECT_FALSE(fs::exists(export_.parent_path()));
    EXPECT_TRUE(fs::exists(ordner / "eigene.eml"));
    EXPECT_TRUE(fs::is_directory(ordner / "zettory-2024-Archiv"));
}

// Delivers every .eml below a folder; a refusal must say why. The number delivered.
int liefereAlle(ServerStore& store, const std::string& archiv, const fs::path& ordner) {
    // Only MailError counts as a refusal; any other exception leaves the function and fails the
    // test.
    int delivered = 0;
    for (const auto& f : fs::recursive_directory_iterator(ordner)) {
        if (f.path().extension() != ".eml") continue;
        SCOPED_TRACE(f.path().string());
        std::ifstream in(f.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        try {
            store.deliver(archiv, parseEml(bytes));
            ++delivered;
        } catch (const MailError& e) {
            // A refusal with an empty message fails the test.
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    return delivered;
}

TEST_F(ServerStandin, EveryCorpusMailIsDeliveredOrRefusedWithAReason) {
    ASSERT_TRUE(fs::is_directory(ZETTORY_CORPUS_DIR)) << ZETTORY_CORPUS_DIR;
    const int delivered = liefereAlle(*store, inbox, ZETTORY_CORPUS_DIR);
    EXPECT_GT(delivered, 50);
    // The inbox must hold exactly the delivered count, so a refused mail leaves no item behind.
    EXPECT_EQ(store->itemCount(store->specialArchive(kInbox)->key), delivered);
    // Empty input is refused with a MailError rather than delivered as an empty message.
    EXPECT_THROW(parseEml(""), MailError);
}

TEST_F(ServerStandin, EveryHostileMailOfOurOwnIsDeliveredOrRefusedWithAReason) {
    const int delivered = liefereAlle(*store, inbox, ZETTORY_MAIL_FIXTURES);
    // Only the empty file and the binary garbage are no mail at all.
    EXPECT_GE(delivered, 8);
    // As with the corpus, every refused mail must have left nothing in the inbox.
    EXPECT_EQ(store->itemCount(store->specialArchive(kInbox)->key), delivered);
}

}  // namespace
}  // namespace zt::standin
