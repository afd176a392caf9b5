// The main program as a process of its own in a stand-in world: killed in
// the middle of a run, held up in a call that never returns, stopped while a
// message is filed slowly, stormed with end signals as it ends, or started
// twice at the same moment, it loses no message and files none twice, and
// no temporary folder is left behind for good.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "filing_checks.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/termination.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"

namespace zt::engine::test {
namespace {

namespace fs = std::filesystem;
namespace se = zt::standin::elo;
using namespace std::chrono_literals;
using zt::test::Programm;

// One stand-in world of its own below the test's folder, as the user's
// tools would make it: an exchange archive with an e-mail with two
// attachments, two faxes and an SMS, the sent items with an e-mail to two
// recipients, an archive client with a logged-on user and a folder, and the
// settings that let "/T" make one run and end.
class Welt {
public:
    // gleichnamig: the e-mail's two attachments share one name.
    explicit Welt(const fs::path& wurzel, bool gleichnamig = false) : wurzel_(wurzel) {
        // The runtime folder is made by the programs, private as it must be.
        for (const char* d : {"home", "tmp"}) fs::create_directories(wurzel / d);
        ::setenv("ZETTORY_HOME", (wurzel / "home").c_str(), 1);
        ::setenv("ZETTORY_RUNTIME", (wurzel / "run").c_str(), 1);
        ::setenv("TMPDIR", (wurzel / "tmp").c_str(), 1);

        server = std::make_unique<standin::ServerStore>();
        elo = std::make_shared<se::EloStore>();
        elo->setClient(se::Client::Professional);
        elo->logOn("Anna");
        const std::int32_t ablage = elo->addFolder(se::RootId, "Ablage");
        const std::string eingang = server->specialArchive(standin::kInbox)->id;
        const std::string exchange = server->createArchive(eingang, "Austausch").id;

        auto mail = [](std::string betreff) {
            standin::MessageIn m;
            m.subject = std::move(betreff);
            m.srFrom = "kunde@example.org";
            m.srTo = "benutzer@example.org";
            m.to = {"benutzer@example.org"};
            m.content = "Hallo";
            m.statusTime = "14.12.2026 09:30:00";
            return m;
        };
        auto medien = [](std::string betreff) {
            standin::MessageIn m;
            m.type = standin::kFax;
            m.subject = std::move(betreff);
            m.srFrom = "+49 30 1234";
            m.srTo = "Benutzer";
            m.storedFile = "II*";
            m.statusTime = "14.12.2026 09:30:00";
            return m;
        };
        auto angebot = mail("Angebot");
        for (const char* name : {"a.pdf", "b.pdf"}) {
            standin::AttachmentIn a;
            a.fileName = gleichnamig ? "scan.jpg" : name;
            a.data = name;
            angebot.attachments.push_back(a);
        }
        auto sms = mail("Kurz");
        sms.type = standin::kSms;
        auto antwort = mail("Antwort");
        antwort.srFrom = "benutzer@example.org";
        antwort.srTo = "kunde@example.org";
        antwort.to = {"kunde@example.org", "zweite@example.org"};
        nachrichten = {{server->deliver(exchange, angebot), "Angebot"},
                       {server->deliver(exchange, medien("Fax 1")), "Fax 1"},
                       {server->deliver(exchange, sms), "Kurz"},
                       {server->deliver(exchange, medien("Fax 2")), "Fax 2"},
                       {server->deliver(server->specialArchive(standin::kSentItems)->id, antwort), "Antwort"}};
        erwartet = {{"Angebot", 1}, {"Fax 1", 1}, {"Kurz", 1}, {"Fax 2", 1}, {"Antwort", 1}};
        anhaenge = gleichnamig ? std::map<std::string, int>{{"scan.jpg", 2}}
                               : std::map<std::string, int>{{"a.pdf", 1}, {"b.pdf", 1}};
        erwartet.insert(anhaenge.begin(), anhaenge.end());

        auto registry = platform::fileRegistry();
        auto schluessel = [&](const std::string& name) {
            return registry->openKey("Software\\Kelvorn\\zettory" + (name.empty() ? "" : "\\" + name), true);
        };
        auto text = [](const std::string& t) {
            platform::RegValue v;
            v.text = t;
            return v;
        };
        auto allgemein = schluessel("");
        allgemein->writeValue("useExchangeFolder", text("1"));
        allgemein->writeValue("useOutbox", text("1"));
        allgemein->writeValue("useWv", text("0"));
        allgemein->writeInteger("TimerInt", 0);
        auto ex = schluessel("exchange");
        ex->writeValue("Source", text(exchange));
        ex->writeInteger("stdDest", ablage);
        ex->writeInteger("Status", 1);
        for (const char* typ : {"email", "fax", "sms", "outbox"}) {
            auto k = schluessel(typ);
            k->writeInteger("stdDest", ablage);
            k->writeValue("HTML", text("0"));
        }
        schluessel("email")->writeInteger("stdMethod", zt::common::anhangModus::AlsLinks);
        schluessel("outbox")->writeInteger("stdMethod", zt::common::anhangModus::AlsLinks);

        standin::setCallLogEnabled(server->db(), true);
        standin::setCallLogEnabled(elo->db(), true);
    }

    // How e-mails and sent items file their attachments (with the stamp
    // note where the mode has one). In the .eml mode no attachment is a
    // document of its own.
    void setzeModus(std::int32_t modus) {
        auto registry = platform::fileRegistry();
        for (const char* typ : {"email", "outbox"}) {
            auto k = registry->openKey(std::string("Software\\Kelvorn\\zettory\\") + typ, true);
            k->writeInteger("stdMethod", modus);
            platform::RegValue an;
            an.text = "1";
            k->writeValue("withStamp", an);
        }
        if (modus == zt::common::anhangModus::AlsEml)
            for (const auto& [titel, anzahl] : anhaenge) erwartet.erase(titel);
    }
    void setzeIntervall(int ms) {
        platform::fileRegistry()->openKey("Software\\Kelvorn\\zettory", true)->writeInteger("TimerInt", ms);
    }
    // The archive client stops answering at its call after the first n: the
    // call never returns.
    void haengeNach(int n) { haengeBei("*", {}, n); }
    // The archive client answers every call, but each one late.
    void verzoegere(std::chrono::milliseconds je) {
        automation::FaultRule regel;
        regel.member = "*";
        regel.action = automation::FaultRule::Action::Delay;
        regel.delay = je;
        standin::addFaultRule(elo->db(), regel);
    }
    // Whether the archive client was asked to store a document.
    bool speichertSchon() {
        for (const auto& zeile : standin::readCallLog(elo->db()))
            if (zeile.find("AddPostboxFile") != std::string::npos) return true;
        return false;
    }
    // The archive client stops answering at the call of `member` with these
    // arguments (any, when none are given) after the first n such calls.
    void haengeBei(const std::string& member, std::vector<std::string> args, int n) {
        automation::FaultRule regel;
        regel.member = member;
        if (!args.empty()) regel.args = std::move(args);
        regel.action = automation::FaultRule::Action::Hang;
        regel.after = n;
        standin::addFaultRule(elo->db(), regel);
    }
    // Whether a program is held up in that call now.
    bool haengt() {
        for (const auto& r : standin::listFaultRules(elo->db()))
            if (r.rule.action == automation::FaultRule::Action::Hang && r.fired > 0) return true;
        return false;
    }
    bool alleMarkiert() {
        for (const auto& [item, titel] : nachrichten)
            if (!markiert(item)) return false;
        return true;
    }

    // The calls both stand-ins received so far.
    std::size_t aufrufe() {
        return standin::readCallLog(server->db()).size() + standin::readCallLog(elo->db()).size();
    }
    std::map<std::string, int> proTitel() {
        std::map<std::string, int> n;
        auto s = elo->db().prepare("SELECT short FROM objects WHERE folder = 0");
        while (s.step()) ++n[s.bytes(0)];
        return n;
    }
    bool markiert(std::int64_t item) { return server->item(item)->symNumber == server::ArchiviertMarker; }
    // The program's private folders in the temporary folder (Qt keeps a
    // runtime folder of its own there).
    std::vector<std::string> tempOrdner() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(wurzel_ / "tmp")) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("zettory-")) out.push_back(name);
        }
        return out;
    }
    fs::path ausgabe(const std::string& name) const { return wurzel_ / (name + ".out"); }

    // No message marked without its main document.
    void keinesOhneHauptdokument() {
        test::keinesOhneHauptdokument(proTitel(), nachrichten, [this](std::int64_t item) { return markiert(item); });
    }
    // Every message filed and marked, each document once, but for at most
    // one more of the message that was in flight (mehr: how many may be).
    void allesEinmal(int mehrErlaubt) {
        for (const auto& [item, titel] : nachrichten) EXPECT_TRUE(markiert(item)) << titel;
        jedesDokumentEinmal(proTitel(), erwartet, mehrErlaubt);
        auto journal = dateiJournal(wurzel_ / "home" / "registry" / "ablage.db");
        for (const auto& [item, titel] : nachrichten)
            EXPECT_TRUE(journal->lies(server->item(item)->fileName).leer()) << titel;
        EXPECT_TRUE(tempOrdner().empty());
    }

    std::unique_ptr<standin::ServerStore> server;
    std::shared_ptr<se::EloStore> elo;
    std::vector<std::pair<std::int64_t, std::string>> nachrichten;
    std::map<std::string, int> erwartet;
    std::map<std::string, int> anhaenge;  // the e-mail's attachments, by title

private:
    fs::path wurzel_;
};

class Programmlauf : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        if (!fs::exists(binDir() / "zettory")) GTEST_SKIP() << "zettory is not built";
    }
    // How long a run may take before it counts as stuck: a guard against a
    // hang, generous for a loaded machine, never a measure of speed.
    static constexpr std::chrono::seconds Haengt{180};
    // "zettory /T", its output in a file.
    static Programm zettory(const fs::path& ausgabe) { return {binDir() / "zettory", {"/T"}, ausgabe}; }
    // Waits until `fertig` holds; false when the time ran out first.
    static bool bisDann(const std::function<bool()>& fertig, std::chrono::seconds binnen = Haengt) {
        const auto bis = std::chrono::steady_clock::now() + binnen;
        while (!fertig()) {
            if (std::chrono::steady_clock::now() >= bis) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // A clean run to the end.
    void laufe(Welt& w, const std::string& name) {
        Programm z = zettory(w.ausgabe(name));
        ASSERT_TRUE(z.gestartet());
        EXPECT_EQ(z.ende(Haengt), 0) << name;
    }
    // A run that the world's rule holds up in a call, killed there.
    void toete(Welt& w, const std::string& name) {
        Programm z = zettory(w.ausgabe(name));
        ASSERT_TRUE(z.gestartet());
        ASSERT_TRUE(bisDann([&] { return w.haengt() || z.ende(0ms); })) << z.ausgabe();
        ASSERT_TRUE(w.haengt()) << z.ausgabe();
        z.signal(SIGKILL);
        z.ende(Haengt);
        standin::clearFaultRules(w.elo->db());
    }
};

// Killed after k calls of a run, then run again: whatever the kill struck,
// the next run completes what was begun and leaves no temporary folder.
TEST_F(Programmlauf, AKillAtAnyPointOfARunLosesNothingAndFilesNothingTwice) {
    std::size_t gesamt = 0;
    {
        Welt w(dir() / "ganz");
        laufe(w, "lauf");
        w.allesEinmal(0);
        gesamt = w.aufrufe();
    }
    ASSERT_GT(gesamt, 100u);
    // More points by hand: ZT_TOETUNGEN=60 engine_tests --gtest_filter='Programmlauf.AKill*'
    const char* mehr = std::getenv("ZT_TOETUNGEN");
    const int Punkte = mehr ? std::max(2, std::atoi(mehr) + 1) : 7;
    for (int i = 1; i < Punkte; ++i) {
        const std::size_t k = gesamt * static_cast<std::size_t>(i) / Punkte;
        SCOPED_TRACE("killed after " + std::to_string(k) + " of " + std::to_string(gesamt) + " calls");
        Welt w(dir() / ("fall" + std::to_string(i)));
        {
            Programm z = zettory(w.ausgabe("getoetet"));
            ASSERT_TRUE(z.gestartet());
            while (w.aufrufe() < k && !z.ende(0ms)) std::this_thread::sleep_for(1ms);
            z.signal(SIGKILL);
            z.ende(Haengt);
        }
        w.keinesOhneHauptdokument();
        laufe(w, "danach");
        w.allesEinmal(1);
    }
}

// Killed while the archive names the document just stored or just moved
// (the call hangs), in the modes that file the attachments without a folder,
// as linked documents and inside the .eml, with two attachments of one name:
// the next program finds each document where it went and files none twice.
TEST_F(Programmlauf, AKillWhileTheArchiveNamesAStoredOrMovedDocumentFilesNothingTwice) {
    struct Fall {
        std::int32_t modus;
        int nach;  // the GetEntryId(-2) calls let through: store, move, store, move
    };
    std::vector<Fall> faelle;
    for (const std::int32_t modus : {zt::common::anhangModus::MitStempel, zt::common::anhangModus::AlsLinks})
        for (int nach = 0; nach < 4; ++nach) faelle.push_back({modus, nach});
    for (int nach = 0; nach < 2; ++nach) faelle.push_back({zt::common::anhangModus::AlsEml, nach});
    for (const Fall& f : faelle) {
        const std::string name = "modus" + std::to_string(f.modus) + "_" + std::to_string(f.nach);
        SCOPED_TRACE(name);
        Welt w(dir() / name, true);
        w.setzeModus(f.modus);
        w.haengeBei("GetEntryId", {"-2"}, f.nach);
        toete(w, "getoetet");
        w.keinesOhneHauptdokument();
        laufe(w, "danach");
        w.allesEinmal(0);
    }
}

// The archive hangs where it would name the document just stored or moved,
// at every run, and every run is killed there: each run gets a step further,
// none stores a copy the next cannot find, and the first run that is not held
// up files the rest.
TEST_F(Programmlauf, AnArchiveThatHangsAfterEveryStoreCostsNoCopy) {
    for (const std::int32_t modus : {zt::common::anhangModus::MitStempel, zt::common::anhangModus::AlsLinks}) {
        SCOPED_TRACE("mode " + std::to_string(modus));
        Welt w(dir() / ("modus" + std::to_string(modus)), true);
        w.setzeModus(modus);
        for (int lauf = 0; lauf < 3; ++lauf) {
            w.haengeBei("GetEntryId", {"-2"}, 0);
            toete(w, "getoetet" + std::to_string(lauf));
        }
        laufe(w, "danach");
        w.allesEinmal(0);
    }
}

// Two timer programs started at the same moment, again and again: the one
// started later survives and files every message, the other ends; nothing is
// filed twice.
TEST_F(Programmlauf, OfTwoProgramsStartedAtOnceOneSurvivesAndFilesEverything) {
    const char* mehr = std::getenv("ZT_PAARE");
    const int Paare = mehr ? std::max(1, std::atoi(mehr)) : 4;
    for (int paar = 0; paar < Paare; ++paar) {
        SCOPED_TRACE("pair " + std::to_string(paar));
        Welt w(dir() / ("paar" + std::to_string(paar)));
        w.setzeIntervall(600000);
        std::vector<std::unique_ptr<Programm>> zwillinge;
        for (const char* name : {"erster", "zweiter"})
            zwillinge.push_back(std::make_unique<Programm>(binDir() / "zettory", std::vector<std::string>{"/T"},
                                                           w.ausgabe(name)));
        std::vector<std::optional<int>> ende(2);
        auto beide = [&] {
            for (std::size_t i = 0; i < 2; ++i)
                if (!ende[i]) ende[i] = zwillinge[i]->ende(0ms);
        };
        ASSERT_TRUE(bisDann([&] {
            beide();
            return (ende[0] || ende[1]) && w.alleMarkiert();
        })) << zwillinge[0]->ausgabe() << zwillinge[1]->ausgabe();
        // The survivor stays: the other has ended, on its own terms.
        std::this_thread::sleep_for(500ms);
        beide();
        ASSERT_NE(ende[0].has_value(), ende[1].has_value());
        const std::size_t ueberlebt = ende[0] ? 1 : 0;
        EXPECT_EQ(ende[1 - ueberlebt], 0) << zwillinge[1 - ueberlebt]->ausgabe();
        w.keinesOhneHauptdokument();
        for (const auto& [titel, anzahl] : w.proTitel()) EXPECT_EQ(anzahl, 1) << titel;

        ASSERT_EQ(zt::test::laufe(binDir() / "ztend", {}, w.ausgabe("ztend")), 0);
        EXPECT_EQ(zwillinge[ueberlebt]->ende(Haengt), 0) << zwillinge[ueberlebt]->ausgabe();
        w.allesEinmal(0);
    }
}

// A program held up in a call that never returns (an archive client that
// stops answering in the middle of a run) is ended all the same, by the stop
// tool and by the system; the next run finds a consistent world, files what
// is left, and removes the temporary folder the ended program left behind.
TEST_F(Programmlauf, AStopEndsAProgramHeldUpInACallThatNeverReturns) {
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "ztend");
        Welt w(dir() / (signal ? "signal" : "ztend"));
        w.haengeNach(25);
        {
            Programm z = zettory(w.ausgabe("haengt"));
            ASSERT_TRUE(z.gestartet());
            ASSERT_TRUE(bisDann([&] { return w.haengt() || z.ende(0ms); })) << z.ausgabe();
            ASSERT_TRUE(w.haengt()) << z.ausgabe();
            if (signal)
                z.signal(SIGTERM);
            else
                EXPECT_EQ(zt::test::laufe(binDir() / "ztend", {}, w.ausgabe("ztend")), 0);
            EXPECT_EQ(z.ende(Haengt), platform::ForcedEndExitCode) << z.ausgabe();
            EXPECT_NE(z.ausgabe().find("nicht selbst geendet und wird jetzt beendet."), std::string::npos)
                << z.ausgabe();
        }
        EXPECT_FALSE(w.tempOrdner().empty());
        w.keinesOhneHauptdokument();
        standin::clearFaultRules(w.elo->db());
        laufe(w, "danach");
        w.allesEinmal(0);
    }
}

// A stop while a message is filed slowly (an archive client that answers
// each call late, but answers) waits for it: the program finishes that
// message, whole and once, however long it takes, files no further one, and
// ends on its own.
TEST_F(Programmlauf, AStopWaitsForTheMessageThatMakesProgress) {
    Welt w(dir() / "langsam");
    w.setzeIntervall(600000);
    // Some 35 calls of the message are left when the stop comes: at 200 ms
    // each, it takes longer than the end watchdog's grace.
    w.verzoegere(200ms);
    {
        Programm z = zettory(w.ausgabe("langsam"));
        ASSERT_TRUE(z.gestartet());
        ASSERT_TRUE(bisDann([&] { return w.speichertSchon() || z.ende(0ms); })) << z.ausgabe();
        ASSERT_EQ(zt::test::laufe(binDir() / "ztend", {}, w.ausgabe("ztend")), 0);
        EXPECT_EQ(z.ende(Haengt), 0) << z.ausgabe();
        EXPECT_EQ(z.ausgabe().find("nicht selbst geendet"), std::string::npos) << z.ausgabe();
    }
    const auto [angebot, titel] = w.nachrichten.front();
    ASSERT_EQ(titel, "Angebot");
    EXPECT_EQ(w.proTitel(), (std::map<std::string, int>{{"Angebot", 1}, {"a.pdf", 1}, {"b.pdf", 1}}));
    for (const auto& [item, t] : w.nachrichten) EXPECT_EQ(w.markiert(item), item == angebot) << t;
    EXPECT_TRUE(w.tempOrdner().empty());

    standin::clearFaultRules(w.elo->db());
    w.setzeIntervall(0);
    laufe(w, "danach");
    w.allesEinmal(0);
}

// End signals one after the other while the program ends on its own (the
// first of them stops the run after its message): the ending is not cut
// off, and no private folder with message texts is left behind.
TEST_F(Programmlauf, AStormOfEndSignalsDuringTheEndingLeavesNoPrivateFolder) {
    Welt w(dir() / "sturm");
    Programm z = zettory(w.ausgabe("sturm"));
    ASSERT_TRUE(z.gestartet());
    std::optional<int> ende;
    // Its private folder is made after it began to take the signals in.
    ASSERT_TRUE(bisDann([&] { return !w.tempOrdner().empty() || (ende = z.ende(0ms)); })) << z.ausgabe();
    ASSERT_FALSE(ende) << z.ausgabe();
    const auto bis = std::chrono::steady_clock::now() + Haengt;
    for (int i = 0; !(ende = z.ende(0ms)) && std::chrono::steady_clock::now() < bis; ++i) {
        z.signal(std::array{SIGTERM, SIGINT, SIGHUP}[i % 3]);
        std::this_thread::sleep_for(100us);
    }
    EXPECT_EQ(ende, 0) << z.ausgabe();
    EXPECT_TRUE(w.tempOrdner().empty());
}

}  // namespace
}  // namespace zt::engine::test
