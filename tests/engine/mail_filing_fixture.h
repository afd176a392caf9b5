/*
 * Builds a fresh filing setup for each test. SetUp clears the global modes, rules and markers,
 * then installs an in-memory registry, a recording Ui and scripted dialogs. It then creates the
 * server store and the archive store, registers and connects both, obtains the private temporary
 * folder and defines the mask and four message types. Tests deliver messages with liefere or
 * liefereEml, file them with ablegen and inspect the results through dokumente, inhalt, tempInhalt
 * and fremdeDateien. TearDown clears the global account, connection, transfer and structure
 * options and puts default files, dialogs and Ui back before dropping both stores.
 */
#pragma once
// A stand-in world for filing e-mails: the communication server's stand-in
// with a logged-on account in the run context, an ELO professional client
// with the user Anna and a folder "Ablage", the settings in a registry in
// memory, a recording Ui, scripted filing options and ELO dialogs, and the
// program's private temporary folder below the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scripted_dialogs.h"
#include "zettory/common/paths.h"
#include "zettory/common/settings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/engine/mail_filing.h"
#include "zettory/engine/state.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/files.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_mime.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/pictures.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::engine::test {

namespace se = zt::standin::elo;
using zt::automation::ObjectPtr;
using zt::automation::Value;

// What one filing gave back.
struct Ausgang {
    // What uebernehmeMail returned; it stays false when the entry could not be opened and nothing
    // was filed.
    bool ok = false;
    // Copied from the filing's follow-ups: whether the message should be moved to the trash.
    bool trash = false;
    // Set when the filing decided not to file the message, as a rule or an aborted dialog does; ok
    // may still be true then.
    bool skipped = false;
};

class MailWelt : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        // These modes are globals that an earlier test may have left on, so every test starts with
        // all three off.
        TimerMode = StructMode = EditFirst = false;
        // Rules and marker names are global lists; without clearing them, a rule from one test
        // would route another test's messages.
        common::Regeln.clear();
        common::MarkerListe.clear();
        // The registry lives in memory and is made current, so values written by setzeZahl and
        // setzeSchalter are the ones the filing reads.
        registry = platform::memoryRegistry();
        platform::setCurrentRegistry(registry);
        ui = std::make_shared<platform::RecordingUi>();
        platform::setUi(ui);
        eloDialoge = std::make_shared<platform::ScriptedArchiveDialogs>();
        platform::setArchiveDialogs(eloDialoge);
        dialoge = std::make_shared<ScriptedDialoge>();
        setzeDialoge(dialoge);
        // The journal of this test's home.
        setzeJournal({});

        server = std::make_unique<standin::ServerStore>();
        standin::setCallLogEnabled(server->db(), true);
        // Both stores are registered before verbindeElo and verbindeServer run below.
        standin::registerServerStandin();
        se::registerEloStandin();
        eloStore = std::make_shared<se::EloStore>();
        // The archive store acts as the professional client with a user logged on before the
        // connect.
        eloStore->setClient(se::Client::Professional);
        eloStore->logOn("Anna");
        // The folder's id is kept: richteTypEin makes it every type's target, and tests compare
        // document parents with it.
        ablage = eloStore->addFolder(se::RootId, "Ablage");
        elo::loescheIndexWerte();
        // An ASSERT in SetUp ends the test if either connect fails; TimerAttr.Account is handed to
        // the server connect here and reset in TearDown.
        ASSERT_TRUE(elo::verbindeElo(elo, true));
        ASSERT_TRUE(server::verbindeServer(TimerAttr.Account, true));
        // An empty path is the only failure sign checked for the temporary folder.
        temp = common::gibTempOrdner(true, true);
        ASSERT_FALSE(temp.empty());
        // Mask 1 has seven fields in the order the tests read attribs: type, sender, recipients,
        // CC, BCC, time, marker.
        eloStore->defineMask(1, "Mail", 7, {"Typ", "Von", "An", "Cc", "Bcc", "Zeit", "Marker"});
        // sms and sarvomail serve the tests of those types, and outbox serves sent items.
        for (const char* key : {"email", "sms", "sarvomail", "outbox"}) richteTypEin(key);
    }

    // The type files into "Ablage" with the mask "Mail", one index field
    // for each value the filing writes.
    void richteTypEin(const std::string& key) {
        // Every type files into the folder made in SetUp with mask 1.
        setzeZahl(key, "stdDest", ablage);
        setzeZahl(key, "Mask", 1);
        const char* felder[] = {"TypeID", "FromID", "ToID", "CcID", "BccID", "TimeID", "MarkerID"};
        // Maps each field id to positions 0 to 6, the order of the mask's field list, so
        // attribs[i] holds the value for felder[i].
        for (int i = 0; i < 7; ++i) setzeZahl(key, felder[i], i);
    }

    void TearDown() override {
        // The account and archive connection are cleared first, so the next test's SetUp connects
        // from nothing.
        TimerAttr.Account.reset();
        elo.reset();
        F_Transfer.reset();
        F_StructOpt.reset();
        // Tests may swap in failing files, scripted dialogs or another Ui; defaults are put back
        // so later tests do not inherit them.
        platform::setFiles(platform::localFiles());
        platform::setArchiveDialogs(std::make_shared<platform::CancellingArchiveDialogs>());
        platform::setUi(std::make_shared<platform::RecordingUi>());
        setzeDialoge(std::make_shared<ScriptedDialoge>());
        setzeJournal({});
        // The stores are dropped only after the globals connected to them were reset.
        eloStore.reset();
        server.reset();
        Scratch::TearDown();
    }

    // --- settings ---
    void setzeZahl(const std::string& key, const std::string& name, std::int32_t wert) {
        // A negative wert is stored as its unsigned bit pattern, e.g. -1 becomes 0xFFFFFFFF.
        platform::RegValue v;
        v.type = platform::RegType::Dword;
        v.dword = static_cast<std::uint32_t>(wert);
        // The key is the product key followed by the type key, e.g. the product key plus "email".
        registry->openKey(std::string(common::ProduktSchluessel) + key, true)->writeValue(name, v);
    }
    void setzeSchalter(const std::string& key, const std::string& name, bool an) {
        // A switch is written as the text "1" or "0", with RegValue's default type.
        platform::RegValue v;
        v.text = an ? "1" : "0";
        registry->openKey(std::string(common::ProduktSchluessel) + key, true)->writeValue(name, v);
    }

    // --- the server ---
    std::string eingang() { return server->specialArchive(standin::kInbox)->id; }
    std::string gesendet() { return server->specialArchive(standin::kSentItems)->id; }
    std::int64_t liefere(standin::MessageIn m, const std::string& archiv = {}) {
        // A message without a status time gets a fixed one, so the tests know what the date and
        // time index fields will hold.
        if (m.statusTime.empty()) m.statusTime = "14.12.2026 09:30:00";
        return server->deliver(archiv.empty() ? eingang() : archiv, m);
    }
    std::int64_t liefereEml(const std::filesystem::path& datei, const std::string& archiv = {}) {
        // Reads the whole file as bytes; parseEml may throw MailError, which the corpus test
        // catches for files that are not messages.
        std::ifstream in(datei, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        return liefere(standin::parseEml(bytes), archiv);
    }
    // With only a name, this makes a plain attachment with data "Daten"; tests pass a content id
    // when the HTML names the attachment by cid.
    static standin::AttachmentIn anhang(std::string name, std::string data = "Daten", int flags = 0,
                                        std::string cid = {}) {
        standin::AttachmentIn a;
        a.fileName = std::move(name);
        a.data = std::move(data);
        a.flags = flags;
        a.contentId = std::move(cid);
        return a;
    }
    // The entry's id is the item's file name on the server; ablegen opens it with ".001" appended,
    // and BCC lists are keyed on it.
    std::string id(std::int64_t item) { return server->item(item)->fileName; }
    // Makes calls to a class member on the server fail with the message "kaputt"; after and times
    // go into the rule unchanged.
    void brich(const std::string& cls, const std::string& member, int after = 0, int times = -1) {
        automation::FaultRule r;
        r.className = cls;
        r.member = member;
        r.after = after;
        r.times = times;
        r.message = "kaputt";
        standin::addFaultRule(server->db(), r);
    }
    // Same as brich, but on the archive store, for any class, and with the message "gestört".
    void brichElo(const std::string& member, int after = 0, int times = -1) {
        automation::FaultRule r;
        r.member = member;
        r.after = after;
        r.times = times;
        r.message = "gestört";
        standin::addFaultRule(eloStore->db(), r);
    }

    Ablageauftrag auftrag(bool automatic, std::int32_t target, std::int32_t status,
                          const common::TBCCsList* bcc = nullptr, bool selFolder = false,
                          const std::string& script = {}) {
        // The temporary folder is always the one from SetUp, so tempInhalt sees whatever this
        // filing left.
        Ablageauftrag a;
        a.tempFolder = temp;
        a.automatisch = automatic;
        a.ziel = target;
        a.status = status;
        a.bccListe = bcc;
        a.gewaehlterOrdner = selFolder;
        a.skript = script;
        return a;
    }

    // Opens the message's entry as the dispatcher does and files it.
    Ausgang ablegen(std::int64_t item, bool automatic = true, std::int32_t target = 0, std::int32_t status = -1,
                    const common::TBCCsList* bcc = nullptr, bool selFolder = false, const std::string& script = {}) {
        Ausgang a;
        OffenerEintrag e;
        e.msgId = id(item);
        // The entry is opened as "id.001" in that path's own directory.
        std::string pfad = e.msgId + ".001";
        EXPECT_TRUE(server::oeffneEintrag(pfad, TimerAttr.Account, e.entry, e.anhangAnzahl, common::gibVerzeichnis(pfad),
                                          e.anhangListe));
        // If opening failed, all three flags stay false and nothing is filed; the EXPECT above has
        // already recorded the failure.
        if (!e.entry) return a;
        e.fields = e.entry->get("Fields").asObject();
        // The message type is the low byte of the entry's Type value.
        e.typ = e.entry->get("Type").asLowByte();
        Ablagefolgen folgen;
        // Ablagefolgen collects the follow-ups; only moveToTrash and skipped are passed on to the
        // test.
        a.ok = uebernehmeMail(elo, e, auftrag(automatic, target, status, bcc, selFolder, script), folgen);
        a.trash = folgen.moveToTrash;
        a.skipped = folgen.skipped;
        return a;
    }

    // --- ELO ---
    std::vector<se::EloObjectRecord> dokumente() {
        std::vector<se::EloObjectRecord> out;
        // Rows with folder 0 and an id above seit, in id order, so the result is what was filed
        // since the last neuerFall.
        auto s = eloStore->db().prepare("SELECT id FROM objects WHERE folder = 0 AND id > ? ORDER BY id");
        s.bind(1, std::int64_t{seit});
        while (s.step()) out.push_back(*eloStore->object(static_cast<std::int32_t>(s.integer(0))));
        return out;
    }
    // The next case of a table: dokumente() shows only what is filed from now on.
    void neuerFall() {
        // Stores the highest object id so far; on an empty table value_or gives 0, so every later
        // object counts.
        seit = static_cast<std::int32_t>(eloStore->db().scalar("SELECT max(id) FROM objects").value_or(0));
    }
    std::string inhalt(const se::EloObjectRecord& doc) {
        // Reads the document's stored file as raw bytes, for byte-for-byte comparison with the
        // message content.
        std::ifstream in(eloStore->documentPath(doc), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // --- the temporary folder ---
    // What the filing left in the private temporary folder (its mark aside).
    std::vector<std::string> tempInhalt() {
        std::vector<std::string> out;
        // Lists only the folder's direct entries, skipping its mark file; an empty list means the
        // filing removed every file it made.
        for (const auto& e : std::filesystem::directory_iterator(temp))
            if (e.path().filename() != platform::PrivateTempFolder::Mark) out.push_back(e.path().filename().string());
        return out;
    }
    // Every file below the test's folder outside the stand-ins' homes and
    // the program's private temporary folder: what a filing left elsewhere.
    std::vector<std::string> fremdeDateien() {
        std::vector<std::string> out;
        // Walks the test's folder recursively; only regular files count, and the private folder's
        // mark is skipped.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir())) {
            if (!e.is_regular_file() || e.path().filename() == platform::PrivateTempFolder::Mark) continue;
            auto rel = std::filesystem::relative(e.path(), dir()).string();
            // rfind(x, 0) == 0 is a prefix test, so any relative path starting with "home" or
            // "run" is left out.
            if (rel.rfind("home", 0) == 0 || rel.rfind("run", 0) == 0) continue;
            out.push_back(rel);
        }
        return out;
    }

    // Kept so a test can wrap it, as the registry failure test does with faultyRegistry.
    std::shared_ptr<platform::Registry> registry;
    // ui->messages() holds the boxes the filing showed; one test replaces it to start each round
    // with no messages.
    std::shared_ptr<platform::RecordingUi> ui;
    std::shared_ptr<platform::ScriptedArchiveDialogs> eloDialoge;
    // Answers to the options dialog are queued in optionenAntworten, and the requests are read
    // back with optionenAnfragen.
    std::shared_ptr<ScriptedDialoge> dialoge;
    std::unique_ptr<standin::ServerStore> server;
    std::shared_ptr<se::EloStore> eloStore;
    // The archive connection set up by verbindeElo and passed by ablegen to uebernehmeMail; reset
    // in TearDown.
    ObjectPtr elo;
    std::filesystem::path temp;
    std::int32_t ablage = 0;
    // Lower id bound for dokumente: 0 until neuerFall raises it.
    std::int32_t seit = 0;
};

}  // namespace zt::engine::test
