// A transfer run that meets failures files every message once: a message
// filed in part is completed on its next attempt, a refused mark files
// nothing again, a message that throws ends only itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fehlerhaftes_journal.h"
#include "filing_checks.h"
#include "journal_files.h"
#include "transfer_fixture.h"
#include "zettory/engine/command_line.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/engine/filing_state.h"
#include "zettory/engine/journal_database.h"
#include "zettory/engine/run_lock.h"
#include "zettory/engine/structure_transfer.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/home.h"
#include "zettory/test/failing_files.h"
#include "zettory/test/files.h"
#include "zettory/test/recording_ui.h"

namespace zt::engine::test {
namespace {

namespace fs = std::filesystem;

// A small world: an e-mail with two attachments that are linked to it, a
// sent e-mail with a further recipient (a reference) and a fax in the
// exchange archive and the sent items. Every document has a title of its own;
// the e-mail and the fax carry a comment (a note), the folder an access list.
class NieDoppelt : public TransferWelt {
protected:
    void SetUp() override {
        TransferWelt::SetUp();
        standin::setCallLogEnabled(eloStore->db(), true);
        setzeZahl("email", "stdMethod", zt::common::anhangModus::AlsLinks);
        setzeSchalter("email", "HTML", false);
        setzeSchalter("outbox", "HTML", false);
        eloStore->db().run("UPDATE objects SET acl = ? WHERE id = ?", std::string("R9,KY0"), ablage);
        TimerMode = true;
    }

    // gleichnamig: the e-mail's two attachments share one name.
    void fuelleWelt(bool gleichnamig = false) {
        auto m = mail("Angebot");
        m.attachments = {anhang(gleichnamig ? "scan.jpg" : "a.pdf", "A"),
                         anhang(gleichnamig ? "scan.jpg" : "b.pdf", "B")};
        m.comment = "Bitte anrufen";
        angebot = liefere(m, exchange);
        auto f = medien(standin::kFax, "Fax");
        f.comment = "Eilt";
        fax = liefere(f, exchange);
        auto g = mail("Antwort");
        g.srFrom = "benutzer@example.org";
        g.srTo = "kunde@example.org";
        g.to = {"kunde@example.org"};
        g.cc = {"chef@example.org"};
        antwort = liefere(g, gesendet());
    }
    std::vector<std::int64_t> nachrichten() const { return {angebot, fax, antwort}; }
    // What each message files, by title.
    static std::map<std::string, int> erwartet() {
        return {{"Angebot", 1}, {"a.pdf", 1}, {"b.pdf", 1}, {"Fax", 1}, {"Antwort", 1}};
    }
    // Each message with the title of its main document.
    std::vector<std::pair<std::int64_t, std::string>> hauptTitel() const {
        return {{angebot, "Angebot"}, {fax, "Fax"}, {antwort, "Antwort"}};
    }

    std::map<std::string, int> proTitel() {
        std::map<std::string, int> n;
        for (const auto& d : dokumente()) ++n[d.shortName];
        return n;
    }
    std::int32_t dokumentId(const std::string& titel) {
        for (const auto& d : dokumente())
            if (d.shortName == titel) return d.id;
        return 0;
    }
    // A user deletes the document with that title from the archive.
    void entferne(const std::string& titel) {
        const std::int32_t dokument = dokumentId(titel);
        ASSERT_GT(dokument, 0) << titel;
        eloStore->db().run("DELETE FROM objects WHERE id = ?", std::int64_t{dokument});
    }
    // The texts of the notes on the document with that title.
    std::vector<std::string> notizen(const std::string& titel) {
        std::vector<std::string> texte;
        for (const auto& n : eloStore->notes(dokumentId(titel))) texte.push_back(n.text);
        return texte;
    }
    int eloAufrufe(const std::string& teil) {
        int n = 0;
        for (const auto& c : standin::readCallLog(eloStore->db())) n += c.find(teil) != std::string::npos;
        return n;
    }

    // No message is marked unless its main document is in the archive.
    void keinesOhneHauptdokument() {
        test::keinesOhneHauptdokument(proTitel(), hauptTitel(), [this](std::int64_t item) { return markiert(item); });
    }
    // Every message filed and marked, each document once, except at most one
    // document more for the message that was in flight.
    void allesEinmal(bool mitVerknuepfungen = true) {
        for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
        jedesDokumentEinmal(proTitel(), erwartet(), 1);
        if (mitVerknuepfungen) {
            // The attachments are linked, the reference is made.
            std::set<std::string> verknuepft;
            for (auto id : eloStore->links(dokumentId("Angebot"))) verknuepft.insert(eloStore->object(id)->shortName);
            EXPECT_EQ(verknuepft, (std::set<std::string>{"a.pdf", "b.pdf"}));
            EXPECT_FALSE(eloStore->referencesOf(dokumentId("Antwort")).empty());
        }
        for (auto item : nachrichten()) EXPECT_TRUE(journal().lies(id(item)).leer()) << item;
        EXPECT_TRUE(tempInhalt().empty());
    }
    // After a fault, the documents of a clean world: each once, nothing left
    // in the postbox, every message marked, the journal empty.
    void wieEineSaubereWelt() {
        EXPECT_EQ(proTitel(), erwartet());
        EXPECT_TRUE(eloStore->postbox().empty());
        // Each comment once, on its document, and no note beside a document.
        EXPECT_EQ(notizen("Angebot"), std::vector<std::string>{"Bitte anrufen"});
        EXPECT_EQ(notizen("Fax"), std::vector<std::string>{"Eilt"});
        EXPECT_TRUE(eloStore->notes(0).empty());
        for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
        for (auto item : nachrichten()) EXPECT_TRUE(journal().lies(id(item)).leer()) << item;
    }
    void neueWelt(bool gleichnamig = false) {
        TearDown();
        SetUp();
        fuelleWelt(gleichnamig);
    }

    // What the archive holds, as one would compare two archives: each
    // document with its title, where it lies, its notes and, unless only
    // what a filing may not pass over counts, its rights, the titles of the
    // documents it links to and the number of references to it.
    std::vector<std::string> abbild(bool mitUebergehbarem = true) {
        std::vector<std::string> zeilen;
        for (const auto& d : dokumente()) {
            std::string z = d.shortName + " | ";
            z += d.inPostbox     ? std::string("Postbox")
                 : d.parent == 0 ? "ohne Ordner"
                                 : eloStore->object(d.parent)->shortName;
            for (const auto& n : eloStore->notes(d.id)) z += " | Notiz " + std::to_string(n.type) + ": " + n.text;
            if (mitUebergehbarem) {
                z += " | " + d.acl;
                std::vector<std::string> ziele;
                for (auto l : eloStore->links(d.id)) ziele.push_back(eloStore->object(l)->shortName);
                std::ranges::sort(ziele);
                for (const auto& t : ziele) z += " | Link " + t;
                z += " | Verweise " + std::to_string(eloStore->referencesOf(d.id).size());
            }
            zeilen.push_back(z);
        }
        std::ranges::sort(zeilen);
        zeilen.push_back("Notizen ohne Dokument: " + std::to_string(eloStore->notes(0).size()));
        return zeilen;
    }

    std::int64_t angebot = 0, fax = 0, antwort = 0;
};

TEST_F(NieDoppelt, AnAttachmentThatFailedIsFiledAloneAtTheNextRunAndLinked) {
    fuelleWelt();
    // The second attachment cannot be filed, once.
    brichElo("AddPostboxFile", 1, 1);
    uebernehmeNachrichten();
    EXPECT_FALSE(markiert(angebot));
    EXPECT_EQ(proTitel(), (std::map<std::string, int>{{"Angebot", 1}, {"a.pdf", 1}, {"Fax", 1}, {"Antwort", 1}}));
    EXPECT_EQ(eloStore->links(dokumentId("Angebot")), std::vector<std::int32_t>{dokumentId("a.pdf")});

    uebernehmeNachrichten();
    allesEinmal();
    uebernehmeNachrichten();
    allesEinmal();
}

// The note that names the attachments waits until all of them are filed:
// written at once it would name only some, and never be written again.
TEST_F(NieDoppelt, TheAttachmentNoteWaitsForEveryAttachment) {
    setzeZahl("email", "stdMethod", zt::common::anhangModus::MitStempel);
    setzeSchalter("email", "withStamp", true);
    fuelleWelt();
    brichElo("AddPostboxFile", 1, 1);
    uebernehmeNachrichten();
    EXPECT_FALSE(markiert(angebot));
    EXPECT_TRUE(notizen("Angebot").empty());

    uebernehmeNachrichten();
    EXPECT_TRUE(markiert(angebot));
    EXPECT_EQ(proTitel(), erwartet());
    const auto texte = notizen("Angebot");
    ASSERT_EQ(texte.size(), 2u);
    EXPECT_NE(texte[0].find("a.pdf\rb.pdf\r"), std::string::npos) << texte[0];
    EXPECT_EQ(texte[1], "Bitte anrufen");
}

TEST_F(NieDoppelt, AnAttachmentThatCannotBeCopiedLeavesTheMessageWholeForTheNextRun) {
    fuelleWelt();
    brich("Attachment", "CopyOut", 1, 1);
    uebernehmeNachrichten();
    EXPECT_FALSE(markiert(angebot));
    EXPECT_FALSE(hatTitel("Angebot"));
    EXPECT_FALSE(hatTitel("a.pdf"));
    uebernehmeNachrichten();
    allesEinmal();
}

// A refused mark used to file the message again at every run; now it is
// neither moved to the trash unmarked nor filed again, only marked later.
TEST_F(NieDoppelt, ARefusedMarkFilesNothingAgainAndKeepsTheMessageOutOfTheTrash) {
    fuelleWelt();
    TimerAttr.exMoveToTrash = true;
    setzeSchalter("outbox", "MoveToTrash", true);
    brich("Entry", "Save");
    uebernehmeNachrichten();
    for (auto item : nachrichten()) {
        EXPECT_FALSE(markiert(item));
        EXPECT_FALSE(imPapierkorb(item));
    }
    EXPECT_EQ(proTitel(), erwartet());
    const int verweise = eloAufrufe("InsertRef");
    const int links = eloAufrufe("AddLink");
    uebernehmeNachrichten();
    EXPECT_EQ(proTitel(), erwartet());

    standin::clearFaultRules(server->db());
    uebernehmeNachrichten();
    allesEinmal();
    EXPECT_EQ(proTitel(), erwartet());
    for (auto item : nachrichten()) EXPECT_TRUE(imPapierkorb(item));
    EXPECT_EQ(eloAufrufe("InsertRef"), verweise) << "references are made once";
    EXPECT_EQ(eloAufrufe("AddLink"), links) << "links are made once";
}

// A journal that leaves a marked message behind (the program ended between
// the mark and the journal's write) does not make a later filing of that
// message reuse old documents: the mark tells.
TEST_F(NieDoppelt, WhatTheJournalKeptOfAMarkedMessageIsNotReused) {
    const auto f = liefere(medien(standin::kFax, "wieder"));
    journal().notiere(id(f), {}, Hauptdokument, JournalDokument{"", elo::Ablageschritt::Fertig, 4711, ablage}, true);
    server->saveFields(f, {}, {{"symnumber", 16}});
    EXPECT_TRUE(verteile(f, true, ablage).ok);
    ASSERT_TRUE(hatTitel("wieder"));
    // The journal now holds the new document, until the message is marked.
    const auto stand = journal().lies(id(f));
    ASSERT_EQ(stand.dokumente.size(), 1u);
    EXPECT_EQ(stand.dokumente.at(Hauptdokument).id, dokumentId("wieder"));
    EXPECT_TRUE(markiereAbgelegt(TimerAttr.Account, id(f), false, true));
    EXPECT_TRUE(journal().lies(id(f)).leer());
}

// The journal is a safety net: when it fails, messages are filed as before.
TEST_F(NieDoppelt, AJournalThatFailsLeavesFilingAsItWas) {
    fuelleWelt();
    auto kaputt = std::make_shared<FehlerhaftesJournal>(keinJournal());
    for (auto op : FehlerhaftesJournal::AlleOps) kaputt->brich(op);
    setzeJournal(kaputt);
    uebernehmeNachrichten();
    setzeJournal({});
    allesEinmal();
}

// A journal that another program keeps locked costs each run one bounded
// wait, not one per document: the run files everything without it and says
// so once; the next run tries again, and once the lock is gone the journal
// keeps what a run files again.
TEST_F(NieDoppelt, ALockedJournalCostsOneWaitPerRunAndTheRunGoesOn) {
    fuelleWelt();
    const auto datei = platform::homeSubfolder("registry") / "ablage.db";
    std::chrono::milliseconds gewartet{0};
    std::vector<std::string> berichtet;
    setzeJournal(standardJournal(zaehlendeOptionen(std::chrono::milliseconds(100), gewartet, berichtet)));
    dateiJournal(datei);
    {
        FremdeSperre andere(datei);
        uebernehmeNachrichten();
        allesEinmal();
        EXPECT_EQ(gewartet, std::chrono::milliseconds(100));
        ASSERT_EQ(berichtet.size(), 1u);
        EXPECT_NE(berichtet[0].find("gesperrt"), std::string::npos) << berichtet[0];

        const auto spaeter = liefere(medien(standin::kFax, "später"), exchange);
        uebernehmeNachrichten();
        EXPECT_TRUE(markiert(spaeter));
        EXPECT_EQ(gewartet, std::chrono::milliseconds(200));
        EXPECT_EQ(berichtet.size(), 1u) << "a lock that lasts is told once";
    }
    auto m = mail("Nachtrag");
    m.attachments = {anhang("x.pdf", "X"), anhang("y.pdf", "Y")};
    const auto nachtrag = liefere(m, exchange);
    brichElo("AddPostboxFile", 1, 1);
    uebernehmeNachrichten();
    EXPECT_FALSE(markiert(nachtrag));
    EXPECT_FALSE(journal().lies(id(nachtrag)).leer());
    uebernehmeNachrichten();
    EXPECT_TRUE(markiert(nachtrag));
    auto n = proTitel();
    EXPECT_EQ(n["x.pdf"] + n["y.pdf"] + n["Nachtrag"], 3);
    EXPECT_EQ(gewartet, std::chrono::milliseconds(200));
}

// Messages left half filed (every mark refused), then a run while another
// program locks the journal, then a clean run: every document once. A lock
// that keeps the journal from being read defers every message of the run,
// told once; a lock on writing alone leaves what the journal knows readable.
TEST_F(NieDoppelt, ALockedJournalNeverFilesAMessageTwice) {
    struct Fall {
        const char* name;
        std::function<std::shared_ptr<void>(const fs::path&)> sperre;
        bool lesbar;
    };
    const Fall faelle[] = {
        {"a write transaction",
         [](const fs::path& d) { return std::make_shared<FremdeSperre>(d, FremdeSperre::Art::Schreiben); }, true},
        {"the exclusive locking mode",
         [](const fs::path& d) { return std::make_shared<FremdeSperre>(d, FremdeSperre::Art::Exklusiv); }, false},
        {"a lock on the whole file", [](const fs::path& d) { return std::make_shared<FremdeDateisperre>(d); }, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        brich("Entry", "Save");
        uebernehmeNachrichten();
        ASSERT_EQ(proTitel(), erwartet());
        standin::clearFaultRules(server->db());
        {
            // The lock is there before the program that runs next starts.
            setzeJournal(keinJournal());
            const auto sperre = f.sperre(platform::homeSubfolder("registry") / "ablage.db");
            std::chrono::milliseconds gewartet{0};
            std::vector<std::string> berichtet;
            setzeJournal(standardJournal(zaehlendeOptionen(std::chrono::milliseconds(100), gewartet, berichtet)));
            uebernehmeNachrichten();
            EXPECT_EQ(proTitel(), erwartet());
            for (auto item : nachrichten()) EXPECT_EQ(markiert(item), f.lesbar) << item;
            ASSERT_EQ(berichtet.size(), 1u);
            EXPECT_NE(berichtet[0].find("gesperrt"), std::string::npos) << berichtet[0];
            EXPECT_EQ(gewartet, std::chrono::milliseconds(100)) << "one wait in the run";
        }
        uebernehmeNachrichten();
        // Rows of a message marked while the journal could not be written
        // stay behind; the mark tells at any later attempt.
        EXPECT_EQ(proTitel(), erwartet());
        EXPECT_TRUE(eloStore->postbox().empty());
        for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
        if (!f.lesbar) allesEinmal();
    }
}

// A journal that cannot be used is told the user once, in a box as well
// when he sits in front of the program, and the runs file everything: a
// damaged one is moved aside and made anew, one of a newer program is left
// as it is and the runs go without it.
TEST_F(NieDoppelt, AnUnusableJournalIsToldOnceAndTheRunsGoOn) {
    struct Fall {
        const char* name;
        std::function<void(const fs::path&)> mache;
        const char* bericht;
        bool beiseite;
    };
    const Fall faelle[] = {
        {"damaged", [](const fs::path& d) { zt::test::writeFile(d, std::string(8192, 'x')); }, "beiseitegelegt", true},
        {"of a newer program",
         [](const fs::path& d) {
             Journaldatenbank neu(d, platform::Schema{99, "CREATE TABLE neu (x)", {}});
         },
         "neueren Version", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        TimerMode = false;
        const auto datei = platform::homeSubfolder("registry") / "ablage.db";
        f.mache(datei);
        const std::string vorher = zt::test::readFile(datei);

        ::testing::internal::CaptureStderr();
        uebernehmeNachrichten();
        const std::string fehlerausgabe = ::testing::internal::GetCapturedStderr();
        for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
        EXPECT_EQ(proTitel(), erwartet());
        ASSERT_EQ(meldungen().size(), 1u);
        EXPECT_NE(meldungen()[0].find(f.bericht), std::string::npos) << meldungen()[0];
        EXPECT_NE(fehlerausgabe.find(f.bericht), std::string::npos) << fehlerausgabe;

        const auto spaeter = liefere(medien(standin::kFax, "später"), exchange);
        uebernehmeNachrichten();
        EXPECT_TRUE(markiert(spaeter));
        EXPECT_EQ(meldungen().size(), 1u);

        EXPECT_EQ(!beiseitegelegt(datei.parent_path()).empty(), f.beiseite);
        if (!f.beiseite) {
            EXPECT_TRUE(zt::test::readFile(datei) == vorher) << "changed";
        }
    }
}

// Only the attachments, and there are none: nothing would be filed, so the
// message is not marked.
TEST_F(NieDoppelt, AMessageOfWhichNothingIsFiledIsNotMarked) {
    TimerMode = false;
    const auto item = liefere(mail("ohne Anhang"));
    common::TExportRec rec = common::leseTyp("email");
    rec.stdMethod = zt::common::anhangModus::NurAnhaenge;
    dialoge->optionenAntworten.push_back({ModalErgebnis::Ok, rec});
    EXPECT_FALSE(verteile(item, false).ok);
    EXPECT_EQ(meldungen(), std::vector<std::string>{"Der Export konnte nicht durchgeführt werden!"_w});
    EXPECT_TRUE(dokumente().empty());
}

// A message that throws where its filing has no guard of its own ends only
// itself: the others are filed, the run goes to its end and the timer runs on.
TEST_F(NieDoppelt, APoisonedMessageAmongGoodOnes) {
    struct Fall {
        const char* name;
        std::function<void()> vergifte;
    };
    const Fall faelle[] = {
        {"web archive that cannot be written",
         [this] {
             setzeSchalter("email", "HTML", true);
             auto files = std::make_shared<platform::FailingFiles>();
             files->addFault({platform::FileOp::Create, 0, ".mht", -1, std::errc::no_space_on_device});
             platform::setFiles(files);
         }},
        {"settings that cannot be read",
         [this] {
             platform::setCurrentRegistry(
                 platform::faultyRegistry(registry, {{}, {{"Software\\Kelvorn\\zettory\\email", "Mask"}}, {}}));
         }},
        {"an attachment name that cannot be read in the .eml mode",
         [this] {
             setzeZahl("email", "stdMethod", zt::common::anhangModus::AlsEml);
             brich("Attachment", "FileName");
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        auto m = mail("Gift");
        m.html = "<p>Gift</p>";
        m.attachments = {anhang("g.pdf")};
        // Delivered between two good ones, both filed as they were.
        const auto vorher = liefere(medien(standin::kFax, "vorher"), exchange);
        const auto gift = liefere(m, exchange);
        const auto nachher = liefere(medien(standin::kFax, "nachher"), exchange);
        f.vergifte();

        EXPECT_NO_THROW(uebernehmeNachrichten());
        EXPECT_TRUE(markiert(vorher));
        EXPECT_TRUE(markiert(nachher));
        EXPECT_FALSE(markiert(gift));
        EXPECT_FALSE(hatTitel("Gift"));
        EXPECT_FALSE(hatTitel("g.pdf"));
        EXPECT_TRUE(meldungen().empty());
        EXPECT_FALSE(ui->endRequested());
        EXPECT_TRUE(serverGerufen("Logoff"));
        EXPECT_FALSE(TimerAttr.Account);
        EXPECT_TRUE(tempInhalt().empty());
        platform::setFiles(platform::localFiles());
        platform::setCurrentRegistry(registry);
    }
}

TEST_F(NieDoppelt, APoisonedMessageIsReportedAsItsModeReportsAFailure) {
    setzeSchalter("email", "HTML", true);
    auto files = std::make_shared<platform::FailingFiles>();
    files->addFault({platform::FileOp::Create, 0, ".mht", -1, std::errc::no_space_on_device});
    platform::setFiles(files);
    auto m = mail("Gift");
    m.html = "<p>Gift</p>";

    // The single message of an interactive start: a box, and the start goes on.
    TimerMode = false;
    const auto einzeln = liefere(m);
    setzeKommandozeile({"/H", id(einzeln)});
    TimerAttr = common::TTimerAttr{};
    EXPECT_NO_THROW(starteProgramm(0xC123, 77, 5));
    EXPECT_EQ(meldungen(), std::vector<std::string>{"Der Export konnte nicht durchgeführt werden!"_w});
    EXPECT_FALSE(markiert(einzeln));

    // A structure transfer: a line of its log, and the archive's other messages follow.
    StructMode = true;
    ASSERT_TRUE(server::verbindeServer(TimerAttr.Account, true));
    TimerAttr.EloObjekt = elo;
    TimerAttr.tempFolder = temp;
    TimerAttr.noDialog = true;
    const auto projekt = server->createArchive(eingang(), "Projekt").id;
    const auto gift = liefere(m, projekt);
    const auto gut = liefere(medien(standin::kFax, "gut"), projekt);
    TimerAttr.exSource = projekt;
    auto optionen = std::make_shared<ScriptedStrukturOptionen>();
    auto fortschritt = std::make_shared<ScriptedFortschritt>();
    F_StructOpt = optionen;
    F_Transfer = fortschritt;
    eloDialoge->folderChoices.push_back(ablage);
    EXPECT_NO_THROW(uebernehmeNachrichten());
    EXPECT_FALSE(markiert(gift));
    EXPECT_TRUE(markiert(gut));
    const auto& log = fortschritt->log();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Der Export konnte nicht durchgeführt werden ("_w + id(gift) + ", Archiv Projekt)"),
              log.end());
    EXPECT_EQ(log.back(), "Vorgang abgeschlossen!");
}

// "/T" with a message that throws: the first run still happens, and the timer follows.
TEST_F(NieDoppelt, APoisonedSingleMessageStillLetsTheFirstRunHappen) {
    platform::setCurrentRegistry(
        platform::faultyRegistry(registry, {{}, {{"Software\\Kelvorn\\zettory\\email", "Mask"}}, {}}));
    setzeAllgemein("TimerInt", 600000);
    setzeAllgemeinSchalter("useExchangeFolder", true);
    const auto gift = liefere(mail("Gift"));
    const auto gut = liefere(medien(standin::kFax, "gut"), exchange);
    TimerAttr = common::TTimerAttr{};
    setzeKommandozeile({"/T", id(gift)});
    EXPECT_NO_THROW(starteProgramm(0xC123, 77, 5));
    EXPECT_FALSE(markiert(gift));
    EXPECT_TRUE(markiert(gut));
    EXPECT_EQ(TimerInterval, 600000u);
    EXPECT_TRUE(meldungen().empty());
    platform::setCurrentRegistry(registry);
}

// While another program of the user transfers, a run is left out, and the
// single message of a start waits for it.
TEST_F(NieDoppelt, OneTransferAtATime) {
    fuelleWelt();
    {
        Uebernahmesperre andererLauf(Uebernahmesperre::Art::Versuchen);
        ASSERT_TRUE(andererLauf.gehalten());
        uebernehmeNachrichten();
        EXPECT_TRUE(dokumente().empty());
        EXPECT_FALSE(serverGerufen("AllItems"));
    }
    uebernehmeNachrichten();
    allesEinmal();

    auto andererLauf = std::make_unique<Uebernahmesperre>(Uebernahmesperre::Art::Versuchen);
    const auto einzeln = liefere(medien(standin::kFax, "einzeln"));
    int gewartet = 0;
    ui->onProcessMessages = [&] {
        EXPECT_FALSE(hatTitel("einzeln"));
        if (++gewartet == 2) andererLauf.reset();
    };
    TimerMode = false;
    setzeKommandozeile({"/H", id(einzeln)});
    starteProgramm(0xC123, 77, 5);
    EXPECT_EQ(gewartet, 2);
    EXPECT_TRUE(markiert(einzeln));
}

// A client that does not answer at all: nothing is filed, nothing marked,
// the run goes to its end; once it answers again everything is filed once.
TEST_F(NieDoppelt, TheArchiveClientNotAnsweringAtAll) {
    fuelleWelt();
    brichElo("*");
    EXPECT_NO_THROW(uebernehmeNachrichten());
    standin::clearFaultRules(eloStore->db());
    EXPECT_TRUE(dokumente().empty());
    for (auto item : nachrichten()) EXPECT_FALSE(markiert(item));
    EXPECT_FALSE(ui->endRequested());
    EXPECT_TRUE(serverGerufen("Logoff"));
    EXPECT_TRUE(tempInhalt().empty());

    uebernehmeNachrichten();
    allesEinmal();
}

// Phase C turns the user's follow-ups into server tasks only when no stop was
// asked for, its switch is on, the client's version fits and no edit dialog
// is open.
TEST_F(NieDoppelt, PhaseCAndItsFourConditions) {
    struct Fall {
        const char* name;
        std::function<void()> bedingung;
        bool aufgaben;
    };
    const Fall faelle[] = {
        {"all hold", [] {}, true},
        {"a stop was asked for", [] { StopFlag = true; }, false},
        {"the switch is off", [] { TimerAttr.useWv = false; }, false},
        {"the version does not fit", [this] { eloStore->setVersion(300000); }, false},
        {"an edit dialog is open", [this] { eloStore->setEditDialogStates({1}); }, false},
    };
    platform::setClock(std::make_shared<platform::FixedClock>(automation::DateTime{2028, 2, 29, 10, 15, 0}));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        se::FollowUpRecord wv;
        wv.user = eloStore->activeUser();
        wv.shortText = "Angebot nachfassen";
        wv.date = "20.12.2028";
        wv.prio = 1;
        wv.userFrom = eloStore->activeUser();
        eloStore->addFollowUp(wv);
        TimerAttr.useWv = true;
        f.bedingung();
        uebernehmeNachrichten();
        const auto aufgaben = server->itemRows(server->specialArchive(standin::kTasks)->key, true);
        EXPECT_EQ(aufgaben.size(), f.aufgaben ? 1u : 0u);
        if (f.aufgaben && !aufgaben.empty()) {
            EXPECT_NE(aufgaben[0].subject.find("Angebot nachfassen"), std::string::npos) << aufgaben[0].subject;
            EXPECT_TRUE(markiert(angebot)) << "the phases before it ran";
        }
        EXPECT_TRUE(serverGerufen("Logoff"));
        StopFlag = false;
    }
    platform::setClock(platform::systemClock());
}

// The journal does not change what a run asks of the two servers: the same
// run with and without it makes the same calls in the same order.
TEST_F(NieDoppelt, TheJournalAddsNoCall) {
    auto lauf = [&](std::shared_ptr<Ablagejournal> j) {
        neueWelt();
        setzeSchalter("email", "HTML", true);
        setzeSchalter("email", "withStamp", true);
        setzeZahl("email", "stdMethod", zt::common::anhangModus::MitStempel);
        auto m = mail("Bild");
        m.html = "<p><img src=\"cid:bild@x\"></p>";
        m.attachments = {anhang("bild.$01", zt::test::smallJpeg(), 8, "bild@x"), anhang("c.pdf")};
        const auto bild = liefere(m, exchange);
        TimerAttr.exMoveToTrash = true;
        setzeJournal(std::move(j));
        standin::clearCallLog(server->db());
        standin::clearCallLog(eloStore->db());
        uebernehmeNachrichten();
        setzeJournal({});
        // The private temporary folder's name differs from run to run.
        auto ohneTemp = [&](std::vector<std::string> log) {
            const std::string t = temp.string();
            for (auto& z : log)
                for (auto p = z.find(t); p != std::string::npos; p = z.find(t)) z.replace(p, t.size(), "<temp>");
            return log;
        };
        for (auto item : {angebot, fax, antwort, bild}) EXPECT_TRUE(markiert(item));
        EXPECT_TRUE(hatTitel("c.pdf"));
        return std::make_pair(ohneTemp(standin::readCallLog(server->db())),
                              ohneTemp(standin::readCallLog(eloStore->db())));
    };
    const auto ohne = lauf(keinJournal());
    const auto mit = lauf(nullptr);
    EXPECT_EQ(ohne.first, mit.first);
    EXPECT_EQ(ohne.second, mit.second);
    EXPECT_GT(ohne.second.size(), 50u);
}


// A fault at one call after the store, lasting or striking the first such
// call of every run, as a failure or as an answer that is no answer: three
// runs meet it, then a clean run follows. Each document goes on from the step
// that failed and is never filed again, also where the e-mail's two
// attachments share one name and nothing written on them tells them apart.
TEST_F(NieDoppelt, AFaultAfterTheStoreNeverFilesADocumentTwice) {
    struct Aufruf {
        bool elo;
        const char* klasse;
        const char* member;
        std::optional<Value> antwort;  // none: the call fails
    };
    const Aufruf aufrufe[] = {
        {true, "ELO", "GetEntryId", {}},
        {true, "ELO", "GetEntryId", Value(0)},
        {true, "ELO", "MoveToArchive", {}},
        {true, "ELO", "MoveToArchive", Value(0)},
        {true, "ELO", "AddNote", {}},
        {true, "ELO", "UpdateObject", {}},
        {true, "ELO", "PrepareObjectEx", Value(-1)},
        {true, "ELO", "PrepareObjectEx", Value(0)},
        {true, "ELO", "AddLink", {}},
        {true, "ELO", "InsertRef", {}},
        {false, "Entry", "Save", {}},
    };
    neueWelt(true);
    uebernehmeNachrichten();
    const auto sauber = abbild();
    const auto sauberOhneUebergehbares = abbild(false);
    for (const Aufruf& a : aufrufe)
        for (const bool bleibend : {true, false}) {
            SCOPED_TRACE(std::string(a.klasse) + "." + a.member +
                         (a.antwort ? " answering " + a.antwort->toDisplay() : "") +
                         (bleibend ? " lasting" : " once per run"));
            neueWelt(true);
            auto& db = a.elo ? eloStore->db() : server->db();
            for (int lauf = 0; lauf < 3; ++lauf) {
                standin::clearFaultRules(db);
                automation::FaultRule r;
                r.className = a.klasse;
                r.member = a.member;
                r.times = bleibend ? -1 : 1;
                r.message = "gestört";
                if (a.antwort) {
                    r.action = automation::FaultRule::Action::Return;
                    r.result = *a.antwort;
                }
                standin::addFaultRule(db, r);
                uebernehmeNachrichten();
            }
            standin::clearFaultRules(db);
            uebernehmeNachrichten();
            for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
            for (auto item : nachrichten()) EXPECT_TRUE(journal().lies(id(item)).leer()) << item;
            EXPECT_TRUE(tempInhalt().empty());
            // Rights, links and references that fail are passed over, and
            // their message marked.
            const std::string m = a.member;
            if (m == "UpdateObject" || m == "AddLink" || m == "InsertRef")
                EXPECT_EQ(abbild(false), sauberOhneUebergehbares);
            else
                EXPECT_EQ(abbild(), sauber);
        }
}

// The journal is asked before it is trusted: documents removed from the
// archive between two attempts, or a row whose id the archive never gave,
// are filed again, and links and references go to the new main document.
TEST_F(NieDoppelt, ADocumentGoneFromTheArchiveIsFiledAgain) {
    struct Fall {
        const char* name;
        std::function<void()> zwischen;
    };
    const Fall faelle[] = {
        {"documents removed",
         [this] {
             for (const char* titel : {"Angebot", "a.pdf", "Fax", "Antwort"}) entferne(titel);
         }},
        {"an id made up",
         [this] {
             entferne("Fax");
             journal().notiere(id(fax), {nachrichtKennung("Fax", "14.12.2026", "09:30:00"), "Archiv"}, Hauptdokument,
                               JournalDokument{"", elo::Ablageschritt::Fertig, 999999, ablage}, false);
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        brich("Entry", "Save");
        uebernehmeNachrichten();
        for (auto item : nachrichten()) ASSERT_FALSE(markiert(item));
        f.zwischen();
        standin::clearFaultRules(server->db());
        uebernehmeNachrichten();
        wieEineSaubereWelt();
        allesEinmal();
    }
}

// A row that holds what the archive could never have told is not trusted:
// its document is filed, and no message is marked without its main
// document or an attachment.
TEST_F(NieDoppelt, AJournalRowTheArchiveCouldNeverHaveWrittenIsNotTrusted) {
    struct Fall {
        const char* name;
        std::int32_t stelle;
        const char* aenderung;
    };
    const Fall faelle[] = {
        {"id 0 at its folder", Hauptdokument, "id = 0"},
        {"a negative id", Hauptdokument, "id = -5"},
        {"id 2^32", Hauptdokument, "id = 4294967296"},
        {"an id beyond 32 bits", Hauptdokument, "id = 2147483648"},
        {"an id that is a text", Hauptdokument, "id = '0'"},
        {"an unknown step", Hauptdokument, "schritt = 7, id = 0"},
        {"an unknown target", Hauptdokument, "ziel = -3, id = 0"},
        {"a target beyond 32 bits", Hauptdokument, "ziel = 4294967296, id = 0"},
        {"an attachment's negative id", 0, "id = -5"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        const Nachrichtmerkmale merkmale{nachrichtKennung("Angebot", "14.12.2026", "09:30:00"), "Archiv"};
        journal().notiere(id(angebot), merkmale, f.stelle,
                          JournalDokument{f.stelle == Hauptdokument ? "" : "a.pdf", elo::Ablageschritt::Fertig, 4711,
                                          ablage},
                          true);
        platform::Database(platform::homeSubfolder("registry") / "ablage.db")
            .exec(std::string("UPDATE dokument SET ") + f.aenderung + " WHERE stelle = " + std::to_string(f.stelle));
        uebernehmeNachrichten();
        keinesOhneHauptdokument();
        allesEinmal();
        EXPECT_EQ(proTitel(), erwartet());
    }

    // Filed in full while every mark was refused, then the main document's
    // row spoilt: the main document is filed anew, and the attachments the
    // archive confirms are linked to it, not taken as linked already.
    neueWelt();
    brich("Entry", "Save");
    uebernehmeNachrichten();
    standin::clearFaultRules(server->db());
    platform::Database(platform::homeSubfolder("registry") / "ablage.db")
        .run("UPDATE dokument SET id = -5 WHERE stelle = -1 AND nachricht = ?", id(angebot));
    uebernehmeNachrichten();
    for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
    auto n = proTitel();
    EXPECT_EQ(n["Angebot"], 2) << "at most the one copy the row hid";
    EXPECT_EQ(n["a.pdf"] + n["b.pdf"], 2);
    std::int32_t neu = 0;
    for (const auto& d : dokumente())
        if (d.shortName == "Angebot") neu = std::max(neu, d.id);
    std::set<std::string> verknuepft;
    for (auto anhang : eloStore->links(neu)) verknuepft.insert(eloStore->object(anhang)->shortName);
    EXPECT_EQ(verknuepft, (std::set<std::string>{"a.pdf", "b.pdf"}));
}

// Each document the journal names is asked of the archive before anything of
// its message is filed. An answer that is no answer (an error code, "cannot
// prepare" for a document the archive still names, a failure) files and
// marks nothing of the message in that attempt; only a document that is
// clearly gone is filed again (ADocumentGoneFromTheArchiveIsFiledAgain).
TEST_F(NieDoppelt, AnArchiveThatCannotSayWhetherADocumentIsThereFilesNothingOfItsMessage) {
    struct Fall {
        const char* name;
        std::optional<Value> antwort;  // none: the call fails
    };
    const Fall faelle[] = {
        {"an error code", Value(-1)},
        {"cannot prepare a document it still names", Value(0)},
        {"a failure", {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        neueWelt();
        brich("Entry", "Save");
        uebernehmeNachrichten();
        standin::clearFaultRules(server->db());
        const auto vorher = proTitel();
        automation::FaultRule r;
        r.member = "PrepareObjectEx";
        r.message = "gestört";
        if (f.antwort) {
            r.action = automation::FaultRule::Action::Return;
            r.result = *f.antwort;
        }
        standin::addFaultRule(eloStore->db(), r);
        uebernehmeNachrichten();
        EXPECT_EQ(proTitel(), vorher);
        for (auto item : nachrichten()) EXPECT_FALSE(markiert(item)) << item;

        standin::clearFaultRules(eloStore->db());
        uebernehmeNachrichten();
        wieEineSaubereWelt();
        allesEinmal();
    }
}

// Rows under a message's path that another message wrote (the server gave a
// new message the path of a deleted one) or that went into another archive
// are dropped, even where their document exists: the message is filed on
// its own. The message's own rows in its own archive are trusted.
TEST_F(NieDoppelt, RowsOfAnotherMessageOrArchiveAreDropped) {
    struct Fall {
        const char* name;
        const char* betreff;
        const char* archiv;
        bool neuAbgelegt;
    };
    const Fall faelle[] = {
        {"another message under the same path", "Alte Rechnung", "Archiv", true},
        {"another archive", "Fax", "Anderes Archiv", true},
        {"the message itself", "Fax", "Archiv", false},
    };
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.name);
        neueWelt();
        const auto alt = liefere(medien(standin::kFax, "Vorher"), exchange);
        uebernehmeNachrichten();
        const std::int32_t vorhanden = dokumentId("Vorher");
        ASSERT_GT(vorhanden, 0);
        const auto neu = liefere(medien(standin::kFax, "Fax"), exchange);
        journal().notiere(id(neu), {nachrichtKennung(c.betreff, "14.12.2026", "09:30:00"), c.archiv}, Hauptdokument,
                          JournalDokument{"", elo::Ablageschritt::Fertig, vorhanden, ablage}, false);
        uebernehmeNachrichten();
        EXPECT_TRUE(markiert(neu));
        EXPECT_TRUE(markiert(alt));
        // The world's own fax, and the new one unless the rows were trusted.
        EXPECT_EQ(proTitel().at("Fax"), c.neuAbgelegt ? 2 : 1);
        EXPECT_TRUE(journal().lies(id(neu)).leer());
    }
}

// A link and a reference that fail are not taken as made: when the mark
// fails too, the next attempt makes them, and only them.
TEST_F(NieDoppelt, AFailedLinkAndReferenceAreMadeWhenTheMarkFailedToo) {
    fuelleWelt();
    brichElo("AddLink", 0, 1);
    brichElo("InsertRef", 0, 1);
    brich("Entry", "Save");
    uebernehmeNachrichten();
    EXPECT_EQ(eloStore->links(dokumentId("Angebot")).size(), 1u);
    EXPECT_TRUE(eloStore->referencesOf(dokumentId("Antwort")).empty());

    standin::clearFaultRules(server->db());
    standin::clearFaultRules(eloStore->db());
    uebernehmeNachrichten();
    wieEineSaubereWelt();
    allesEinmal();
    EXPECT_EQ(eloStore->links(dokumentId("Angebot")).size(), 2u) << "each attachment linked once";
    EXPECT_EQ(eloStore->referencesOf(dokumentId("Antwort")).size(), 1u);
}

// A document whose id the archive never tells is looked up by what the
// filing wrote on it: in the postbox, in its folder, or among the documents
// without one. Only one that nothing can tell from a copy nobody knows of is
// stored once more, and never again after that.
TEST_F(NieDoppelt, ADocumentWhoseIdIsNeverToldIsLookedUpOrStoredOnceMoreAtMost) {
    struct Fall {
        const char* name;
        std::int32_t modus;
        bool ersterUmzugScheitert;  // the first document stays in the postbox
        bool fremdeKopie;           // beside a copy of it that no journal names
        int kopien;                 // documents titled a.pdf in the end
    };
    const Fall faelle[] = {
        {"in a folder", zt::common::anhangModus::AlsLinks, false, false, 1},
        {"without a folder", zt::common::anhangModus::MitStempel, false, false, 1},
        {"in the postbox", zt::common::anhangModus::AlsLinks, true, false, 1},
        {"in the postbox beside a copy nobody knows of", zt::common::anhangModus::AlsLinks, true, true, 3},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        neueWelt();
        setzeZahl("email", "stdMethod", fall.modus);
        brichElo("GetEntryId");
        if (fall.ersterUmzugScheitert) brichElo("MoveToArchive", 0, 1);
        uebernehmeNachrichten();
        if (fall.fremdeKopie) {
            auto kopie = *eloStore->object(dokumentId("a.pdf"));
            ASSERT_TRUE(kopie.inPostbox);
            kopie.id = 0;
            eloStore->insertObject(kopie);
        }
        for (int lauf = 0; lauf < 2; ++lauf) uebernehmeNachrichten();
        EXPECT_EQ(proTitel().at("a.pdf"), fall.fremdeKopie ? 2 : 1);
        standin::clearFaultRules(eloStore->db());
        uebernehmeNachrichten();
        for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
        auto titel = erwartet();
        titel["a.pdf"] = fall.kopien;
        EXPECT_EQ(proTitel(), titel);
        EXPECT_EQ(eloStore->postbox().size(), fall.fremdeKopie ? 2u : 0u);
        uebernehmeNachrichten();
        EXPECT_EQ(proTitel(), titel);
    }
}

// The main document's additional text goes to the archive by move; the copy
// stored once more in place of one that nothing can tell from a copy nobody
// knows of carries it too.
TEST_F(NieDoppelt, AMainDocumentStoredOnceMoreKeepsItsAdditionalText) {
    neueWelt();
    brichElo("GetEntryId");
    brichElo("MoveToArchive", 2, 1);  // the e-mail's own move, after its two attachments'
    uebernehmeNachrichten();
    auto fremd = *eloStore->object(dokumentId("Angebot"));
    ASSERT_TRUE(fremd.inPostbox);
    fremd.id = 0;
    const std::int32_t fremdeKopie = eloStore->insertObject(fremd);
    for (int lauf = 0; lauf < 2; ++lauf) uebernehmeNachrichten();
    standin::clearFaultRules(eloStore->db());
    uebernehmeNachrichten();
    EXPECT_TRUE(markiert(angebot));
    int angebote = 0;
    for (const auto& d : dokumente()) {
        if (d.shortName != "Angebot" || d.id == fremdeKopie) continue;
        ++angebote;
        EXPECT_EQ(d.memo, "Hallo") << d.id;
    }
    EXPECT_EQ(angebote, 2) << "the one left in the postbox and the one that took its place";
}

// --- a fault at every automation call ----------------------------------------

// Where the fault strikes: the nth call (from 1) of a member, as the call log
// of the small world's run names it; and whether the call fails once or the
// stand-in is gone from that call on.
struct Fehlerstelle {
    bool elo;
    const char* aufruf;  // "Class.Member" as the call log writes it
    int nr;
};
enum class Fehlerart { Einmal, AbDa };

class Fehlerpunkte : public NieDoppelt {
protected:
    standin::Database& db(bool eloSeite) { return eloSeite ? eloStore->db() : server->db(); }

    // The index in the call log of a clean run of the small world; -1 when
    // the run makes no such call.
    int indexImProtokoll(const Fehlerstelle& f) {
        neueWelt();
        standin::setCallLogEnabled(db(f.elo), true);
        standin::clearCallLog(db(f.elo));
        uebernehmeNachrichten();
        const auto log = standin::readCallLog(db(f.elo));
        const std::string kopf = f.aufruf;
        int gesehen = 0;
        for (std::size_t i = 0; i < log.size(); ++i) {
            const std::string& z = log[i];
            if (z.compare(0, kopf.size(), kopf) != 0) continue;
            if (z.size() > kopf.size() && std::string("( =[").find(z[kopf.size()]) == std::string::npos) continue;
            if (++gesehen == f.nr) return static_cast<int>(i);
        }
        return -1;
    }

    // The run meets the fault, then a clean run follows.
    void pruefe(bool eloSeite, const automation::FaultRule& r) {
        neueWelt();
        standin::addFaultRule(db(eloSeite), r);
        EXPECT_NO_THROW(uebernehmeNachrichten());
        EXPECT_EQ(standin::listFaultRules(db(eloSeite)).at(0).fired > 0, true) << "the fault struck";
        standin::clearFaultRules(db(eloSeite));
        keinesOhneHauptdokument();
        EXPECT_TRUE(tempInhalt().empty());

        ui = std::make_shared<platform::RecordingUi>();
        platform::setUi(ui);
        EXPECT_NO_THROW(uebernehmeNachrichten());
        // Links and references whose failure the filing passes over may be missing.
        allesEinmal(false);
    }
    // Every call of the stand-in fails from its kth call (from 0) on, once or for good.
    void pruefe(bool eloSeite, int k, Fehlerart art) {
        automation::FaultRule r;
        r.member = "*";
        r.after = k;
        r.times = art == Fehlerart::Einmal ? 1 : -1;
        r.message = "gestört";
        pruefe(eloSeite, r);
    }
};

class Fehlerpunkt : public Fehlerpunkte, public ::testing::WithParamInterface<std::tuple<Fehlerstelle, Fehlerart>> {};

TEST_P(Fehlerpunkt, NothingLostNothingTwice) {
    const auto& [stelle, art] = GetParam();
    if (art == Fehlerart::Einmal) {
        // The member's own count finds the call without a run to look it up.
        const std::string aufruf = stelle.aufruf;
        automation::FaultRule r;
        r.className = aufruf.substr(0, aufruf.find('.'));
        r.member = aufruf.substr(aufruf.find('.') + 1);
        r.after = stelle.nr - 1;
        r.times = 1;
        r.message = "gestört";
        pruefe(stelle.elo, r);
        return;
    }
    // From the call on, every call fails: its place in the whole log.
    const int k = indexImProtokoll(stelle);
    ASSERT_GE(k, 0) << stelle.aufruf << " #" << stelle.nr << " is not called by the run";
    pruefe(stelle.elo, k, art);
}

// What kills a program at an archive call: thrown where the call would reach
// the client, and caught by nothing of the filing, so that nothing after it
// runs but what unwinding runs. The journal, the archive and the server are
// left as a kill -9 at that moment leaves them.
struct Getoetet {};

// The archive client of a program that is killed at its call number `bei`
// (from 0). Calls that destructors make afterwards fail: nothing answers.
class ToedlicherClient : public automation::Object {
public:
    ToedlicherClient(ObjectPtr inner, int bei) : inner_(std::move(inner)), bei_(bei) {}
    Value invoke(std::string_view member, automation::InvokeKind kind, std::vector<Value>& args) override {
        const int nr = aufrufe_++;
        if (nr == bei_) throw Getoetet{};
        if (nr > bei_) throw automation::AutomationError("beendet");
        return inner_->invoke(member, kind, args);
    }
    std::string className() const override { return inner_->className(); }

private:
    ObjectPtr inner_;
    int bei_;
    int aufrufe_ = 0;
};

// A program killed at any archive call of an e-mail whose two attachments
// share one name, in the modes that file the attachments without a folder,
// as linked documents, and inside the .eml; then a new program runs. The
// archive is then the clean world's (nothing lost, nothing twice, nothing
// left in the postbox), every message is marked and the journal is empty.
TEST_F(Fehlerpunkte, AKillAtAnyArchiveCallOfAMessageLeavesNothingForTheNextProgramToFileTwice) {
    const std::int32_t modi[] = {zt::common::anhangModus::MitStempel, zt::common::anhangModus::AlsLinks,
                                 zt::common::anhangModus::AlsEml};
    for (const std::int32_t modus : modi) {
        SCOPED_TRACE("mode " + std::to_string(modus));
        const auto welt = [&] {
            neueWelt(true);
            setzeZahl("email", "stdMethod", modus);
            setzeSchalter("email", "withStamp", true);
        };
        welt();
        standin::clearCallLog(eloStore->db());
        uebernehmeNachrichten();
        const auto sauber = abbild();
        // The e-mail's calls: from the probe before it to the probe before the next message.
        const auto log = standin::readCallLog(eloStore->db());
        std::vector<int> proben;
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].find("ELO.EditDlgActive") != std::string::npos) proben.push_back(static_cast<int>(i));
        ASSERT_GE(proben.size(), 2u);
        ASSERT_TRUE(std::any_of(log.begin() + proben[0], log.begin() + proben[1], [](const std::string& z) {
            return z.find("ELO.AddPostboxFile") != std::string::npos;
        }));

        // After a call that reads, or fills in a document in the client's
        // memory only, the filing goes straight on to its next call, without
        // a record of the journal in between: a kill at that next call leaves
        // just what a kill at the call before leaves, and is left out.
        const auto nurImSpeicher = [](const std::string& aufruf) {
            for (const char* m : {"Version", "GetArcName", "ReadObjMask", "PrepareObjectEx", "ObjShort", "MaskFlags",
                                  "ObjFlags", "SetObjAttrib", "ObjXDate", "ObjMemo", "ObjAcl"}) {
                const std::string kopf = std::string("ELO.") + m;
                if (aufruf.compare(0, kopf.size(), kopf) == 0 &&
                    (aufruf.size() == kopf.size() || aufruf[kopf.size()] == '(' || aufruf[kopf.size()] == ' '))
                    return true;
            }
            return false;
        };
        for (int k = proben[0] + 1; k < proben[1]; ++k) {
            if (nurImSpeicher(log[static_cast<std::size_t>(k) - 1])) continue;
            SCOPED_TRACE("killed at " + log[static_cast<std::size_t>(k)]);
            welt();
            standin::setCallLogEnabled(eloStore->db(), false);
            standin::setCallLogEnabled(server->db(), false);
            TimerAttr.EloObjekt = std::make_shared<ToedlicherClient>(elo, k);
            EXPECT_THROW(uebernehmeNachrichten(), Getoetet);
            // The next program, with a client object of its own.
            ASSERT_TRUE(elo::verbindeElo(elo, true));
            TimerAttr.EloObjekt = elo;
            keinesOhneHauptdokument();
            uebernehmeNachrichten();
            EXPECT_EQ(abbild(), sauber);
            for (auto item : nachrichten()) EXPECT_TRUE(markiert(item)) << item;
            for (auto item : nachrichten()) EXPECT_TRUE(journal().lies(id(item)).leer()) << item;
        }
    }
}

// Drawn from the call log of one run of the small world: the listing, the
// reads of a message and its attachments, calls that store a document, a
// link, a reference or a mark, the probes between the messages and the end.
const Fehlerstelle Fehlerstellen[] = {
    {false, "Archive.AllItems", 1},    // the listing of the exchange archive
    {false, "Entry.Type", 1},          // opening the first message
    {false, "Account.User", 1},        // the first read of a message
    {false, "Fields.Item", 9},         // a field of the first message
    {false, "Attachment.CopyOut", 2},  // the second attachment's copy
    {false, "Entry.Save", 1},          // the first mark
    {false, "Entry.Save", 3},          // the mark of the sent item
    {false, "Account.Logoff", 1},      // the end of the run
    {true, "ELO.EditDlgActive", 1},    // the probe before the first message
    {true, "ELO.AddPostboxFile", 1},   // the first attachment stored
    {true, "ELO.MoveToArchive", 2},    // the second attachment moved
    {true, "ELO.AddPostboxFile", 3},   // the main document stored
    {true, "ELO.AddLink", 1},          // its first link
    {true, "ELO.AddPostboxFile", 4},   // the fax stored
    {true, "ELO.GetEntryId", 7},       // the fax's id asked after its store
    {true, "ELO.CreateStructure", 2},  // a folder of the sent item's recipient
    {true, "ELO.InsertRef", 1},        // the further recipient's reference
};

std::string fallName(const ::testing::TestParamInfo<Fehlerpunkt::ParamType>& info) {
    const auto& [stelle, art] = info.param;
    std::string name = std::string(stelle.elo ? "Archiv_" : "Server_") + stelle.aufruf + "_" +
                       std::to_string(stelle.nr) + (art == Fehlerart::Einmal ? "_einmal" : "_abDa");
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Klein, Fehlerpunkt,
                         ::testing::Combine(::testing::ValuesIn(Fehlerstellen),
                                            ::testing::Values(Fehlerart::Einmal, Fehlerart::AbDa)),
                         fallName);

// The cases of one slice of the sweep: slice i of n (ZT_FEHLER_SCHEIBE="i/n")
// takes the cases from i*gesamt/n up to (i+1)*gesamt/n, so the slices cover
// the sweep whatever number of calls the run makes; without the variable,
// all cases.
std::pair<int, int> scheibe(int gesamt) {
    const char* wert = std::getenv("ZT_FEHLER_SCHEIBE");
    if (!wert) return {0, gesamt};
    const std::string text = wert;
    const auto strich = text.find('/');
    const int i = std::stoi(text.substr(0, strich)), n = std::stoi(text.substr(strich + 1));
    return {gesamt * i / n, gesamt * (i + 1) / n};
}

// Every call of both stand-ins, both ways: some 650 cases. CTest runs them in
// slices side by side in the normal build (tests/engine/CMakeLists.txt); by
// hand:
//   ZT_FEHLER_SCHEIBE=3/26 engine_tests --gtest_also_run_disabled_tests
//     --gtest_filter='*DISABLED_JederAufruf*'
// The cases count server calls first, then archive-client calls, each once
// and then for good. A slice without a case fails: it would pass having
// tried nothing.
TEST_F(Fehlerpunkte, DISABLED_JederAufruf) {
    neueWelt();
    standin::clearCallLog(server->db());
    standin::clearCallLog(eloStore->db());
    uebernehmeNachrichten();
    const int serverAufrufe = static_cast<int>(standin::readCallLog(server->db()).size());
    const int archivAufrufe = static_cast<int>(standin::readCallLog(eloStore->db()).size());
    const int gesamt = 2 * (serverAufrufe + archivAufrufe);
    const auto [von, bis] = scheibe(gesamt);
    ASSERT_LT(von, bis) << "the slice holds no case of the " << gesamt;
    for (int fall = von; fall < bis; ++fall) {
        const bool eloSeite = fall / 2 >= serverAufrufe;
        const int k = eloSeite ? fall / 2 - serverAufrufe : fall / 2;
        const Fehlerart art = fall % 2 ? Fehlerart::AbDa : Fehlerart::Einmal;
        SCOPED_TRACE((eloSeite ? "elo " : "server ") + std::to_string(k) + (fall % 2 ? " ab da" : " einmal"));
        pruefe(eloSeite, k, art);
    }
}

}  // namespace
}  // namespace zt::engine::test
