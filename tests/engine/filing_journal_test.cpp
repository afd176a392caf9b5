// The filing journal's file: what one program writes, another reads; a file
// that is damaged, linked, locked, newer or left by a killed program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "journal_files.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/engine/journal_database.h"
#include "zettory/engine/state.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/test/files.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::engine::test {
namespace {

using elo::Ablageschritt;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A text as an SQL blob literal's digits.
std::string hex(std::string_view text) {
    static const char* const ziffern = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : text) {
        h += ziffern[c >> 4];
        h += ziffern[c & 15];
    }
    return h;
}

// Runs statements on a file as another program would.
void sql(const fs::path& datei, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(datei.c_str(), &db), SQLITE_OK);
    char* fehler = nullptr;
    const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &fehler);
    EXPECT_EQ(rc, SQLITE_OK) << (fehler ? fehler : "");
    sqlite3_free(fehler);
    sqlite3_close(db);
}

const std::string Nachricht = "C:\\Brisel\\ARCHIVE\\BENUTZER\\Austausch\\M\xE4rz";
const Nachrichtmerkmale Merkmale{"Angebot\x1F" "14.12.2026 09:30:00", "Archiv"};

class JournalDatei : public zt::test::Scratch {
protected:
    fs::path datei() const { return dir() / "ablage.db"; }

    // Options that record the reports and count the waits instead of sleeping.
    JournalOptionen optionen() {
        return zaehlendeOptionen(milliseconds(200), gewartet, meldungen, [this] {
            if (beimWarten) beimWarten();
        });
    }

    // A journal with rows for this many messages, closed again.
    static void fuelle(const fs::path& datei, int nachrichten) {
        dateiJournal(datei)->erledigt(Nachricht);
        sql(datei, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(nachrichten) +
                       ") INSERT INTO dokument SELECT printf('%0200d', i), -1, '', 6, i, 7, 0, 0 FROM n");
    }

    // The journal works: what it is told, it reads back.
    static void arbeitet(Ablagejournal& j) {
        j.notiere(Nachricht, Merkmale, 0, JournalDokument{"a.pdf", Ablageschritt::Gespeichert, 12}, true);
        const auto s = j.lies(Nachricht);
        ASSERT_EQ(s.dokumente.size(), 1u);
        EXPECT_EQ(s.dokumente.at(0).id, 12);
        j.erledigt(Nachricht);
    }

    std::vector<std::string> meldungen;
    milliseconds gewartet{0};
    std::function<void()> beimWarten;
};

TEST_F(JournalDatei, KeepsEachStepUntilTheMessageIsMarked) {
    auto erster = dateiJournal(datei());
    const std::string& n = Nachricht;
    const Nachrichtmerkmale& merkmale = Merkmale;

    JournalDokument a{"a.pdf", Ablageschritt::Gespeichert, 12};
    erster->notiere(n, merkmale, 0, a, true);
    a.schritt = Ablageschritt::AmZiel;
    a.ziel = 7;
    erster->notiere(n, merkmale, 0, a, false);
    // Stored in place of a copy whose id the archive never told.
    erster->notiere(n, merkmale, 1, JournalDokument{"b.pdf", Ablageschritt::Gespeichert, 0, 0, true}, true);
    erster->notiere(n, merkmale, Hauptdokument, JournalDokument{"", Ablageschritt::Fertig, 13, 7}, false);

    // A second program of the user sees it.
    auto zweiter = dateiJournal(datei());
    JournalStand s = zweiter->lies(n);
    EXPECT_EQ(s.merkmale.kennung, merkmale.kennung);
    EXPECT_EQ(s.merkmale.archiv, "Archiv");
    ASSERT_EQ(s.dokumente.size(), 3u);
    const JournalDokument& gelesen = s.dokumente.at(0);
    EXPECT_EQ(gelesen.name, "a.pdf");
    EXPECT_EQ(gelesen.schritt, Ablageschritt::AmZiel);
    EXPECT_EQ(gelesen.id, 12);
    EXPECT_EQ(gelesen.ziel, 7);
    EXPECT_FALSE(gelesen.ersetzt);
    EXPECT_TRUE(s.dokumente.at(1).ersetzt);
    EXPECT_EQ(s.dokumente.at(Hauptdokument).schritt, Ablageschritt::Fertig);
    EXPECT_TRUE(zweiter->lies(n + "x").leer());

    zweiter->verknuepft(n, 0);
    zweiter->verwiesen(n, "Cc:d@example.org");
    s = erster->lies(n);
    EXPECT_TRUE(s.dokumente.at(0).verknuepft);
    EXPECT_EQ(s.verweise, std::set<std::string>{"Cc:d@example.org"});

    // The main document is gone from the archive: the links and references
    // made to it go with it, the attachments stay.
    erster->vergiss(n, Hauptdokument);
    s = zweiter->lies(n);
    EXPECT_FALSE(s.dokumente.count(Hauptdokument));
    EXPECT_FALSE(s.dokumente.at(0).verknuepft);
    EXPECT_EQ(s.dokumente.at(0).schritt, Ablageschritt::AmZiel);
    EXPECT_TRUE(s.verweise.empty());

    erster->erledigt(n);
    EXPECT_TRUE(zweiter->lies(n).leer());
    erster.reset();
    s = dateiJournal(datei())->lies(n);
    EXPECT_TRUE(s.leer());
    EXPECT_TRUE(s.merkmale.kennung.empty());
}

TEST_F(JournalDatei, AFileThatCannotBeMadeIsAJournalError) {
    EXPECT_THROW(dateiJournal(dir() / "fehlt" / "ablage.db"), JournalFehler);
    EXPECT_FALSE(fs::exists(dir() / "fehlt"));
}

// A file that cannot be opened or read is moved aside with its companions,
// told once, and made anew; nothing of it is written, nor what a link
// points to.
TEST_F(JournalDatei, ADamagedFileIsMovedAsideToldAndMadeAnew) {
    struct Fall {
        const char* name;
        std::function<void(const fs::path& ordner)> verderbe;
        const char* grund;  // part of the report
    };
    const std::string endlos =
        "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)";
    const std::vector<Fall> faelle = {
        {"cut in half",
         [](const fs::path& o) {
             fuelle(o / "ablage.db", 300);
             fs::resize_file(o / "ablage.db", fs::file_size(o / "ablage.db") / 2);
         },
         ""},
        {"random bytes",
         [](const fs::path& o) {
             std::mt19937 zufall(7);
             std::string bytes(8192, '\0');
             for (auto& b : bytes) b = static_cast<char>(zufall());
             zt::test::writeFile(o / "ablage.db", bytes);
         },
         "keine Datenbank"},
        {"a schema of someone else", [](const fs::path& o) { sql(o / "ablage.db", "CREATE TABLE kunden (name TEXT)"); },
         "unbekannter Aufbau"},
        {"a table added to ours",
         [](const fs::path& o) {
             fuelle(o / "ablage.db", 1);
             sql(o / "ablage.db", "CREATE TABLE kunden (name TEXT)");
         },
         "unbekannter Aufbau"},
        {"a trigger that never ends",
         [&](const fs::path& o) {
             fuelle(o / "ablage.db", 1);
             sql(o / "ablage.db", "CREATE TRIGGER endlos BEFORE INSERT ON dokument BEGIN " + endlos + "; END");
         },
         "fremde Trigger"},
        {"a view", [](const fs::path& o) { sql(o / "ablage.db", "CREATE VIEW alles AS SELECT 1"); }, "fremde Trigger"},
        {"a link to elsewhere",
         [](const fs::path& o) {
             fuelle(o / "anderswo.db", 1);
             fs::create_symlink("anderswo.db", o / "ablage.db");
         },
         "symbolische Verkn"},
        {"a linked write-ahead log",
         [](const fs::path& o) {
             fuelle(o / "ablage.db", 1);
             zt::test::writeFile(o / "anderswo", "fremd");
             fs::create_symlink("anderswo", o / "ablage.db-wal");
         },
         "symbolische Verkn"},
        {"a hard link to a file elsewhere",
         [](const fs::path& o) {
             zt::test::writeFile(o / "anderswo.db", "");
             fs::create_hard_link(o / "anderswo.db", o / "ablage.db");
         },
         "harte Verkn"},
        {"a hard-linked write-ahead log",
         [](const fs::path& o) {
             fuelle(o / "ablage.db", 1);
             zt::test::writeFile(o / "anderswo", "fremd");
             fs::create_hard_link(o / "anderswo", o / "ablage.db-wal");
         },
         "harte Verkn"},
        {"a folder", [](const fs::path& o) { fs::create_directory(o / "ablage.db"); }, "keine Datei"},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const fs::path ordner = dir() / fall.name;
        fs::create_directories(ordner);
        fall.verderbe(ordner);
        const fs::path db = ordner / "ablage.db";
        const bool link = fs::is_symlink(db);
        const std::string vorher = fs::is_regular_file(db) ? zt::test::readFile(db) : std::string();
        const std::string anderswo = zt::test::readFile(ordner / "anderswo.db") + zt::test::readFile(ordner / "anderswo");
        meldungen.clear();

        std::shared_ptr<Ablagejournal> j;
        ASSERT_NO_THROW(j = dateiJournal(db, optionen()));
        arbeitet(*j);

        const auto weg = beiseitegelegt(ordner);
        ASSERT_FALSE(weg.empty());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(db)));
        ASSERT_EQ(meldungen.size(), 1u);
        const std::string& m = meldungen.front();
        EXPECT_NE(m.find(zt::text::fromUtf8Lossy(weg.front().filename().string())), std::string::npos) << m;
        EXPECT_NE(m.find(zt::text::fromUtf8Lossy(fall.grund)), std::string::npos) << m;
        if (link) {
            EXPECT_EQ(fs::read_symlink(weg.front()), "anderswo.db");
        } else if (fs::is_regular_file(weg.front())) {
            EXPECT_TRUE(zt::test::readFile(weg.front()) == vorher) << "changed before it was moved aside";
        }
        EXPECT_TRUE(zt::test::readFile(ordner / "anderswo.db") + zt::test::readFile(ordner / "anderswo") == anderswo)
            << "written through the link";
        EXPECT_FALSE(fs::exists(ordner / "anderswo.db-wal"));

        // The next opening takes the new file as it is.
        j.reset();
        ASSERT_NO_THROW(j = dateiJournal(db, optionen()));
        EXPECT_EQ(meldungen.size(), 1u);
        EXPECT_EQ(beiseitegelegt(ordner).size(), weg.size());
    }
}

// Files that are sound are taken as they are, none moved aside, none told.
TEST_F(JournalDatei, ASoundFileIsTakenAsItIs) {
    struct Fall {
        const char* name;
        std::function<void(const fs::path& db)> mache;
        bool mitZeile;  // holds the row of Nachricht
    };
    const std::vector<Fall> faelle = {
        {"empty", [](const fs::path& db) { zt::test::writeFile(db, ""); }, false},
        // The first journals kept no version, and rows that tell neither the
        // steps nor the message: taken over without those rows.
        {"of the first layout",
         [](const fs::path& db) {
             sql(db,
                 "CREATE TABLE dokumente (nachricht BLOB NOT NULL, stelle INTEGER NOT NULL, name BLOB NOT NULL,"
                 " id INTEGER, verknuepft INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (nachricht, stelle)) WITHOUT ROWID;"
                 "CREATE TABLE verweise (nachricht BLOB PRIMARY KEY) WITHOUT ROWID;"
                 "INSERT INTO dokumente VALUES (x'" + hex(Nachricht) + "', 0, 'a.pdf', 7, 0);"
                 "PRAGMA user_version = 0");
         },
         false},
        {"left by a killed program",
         [](const fs::path& db) {
             dateiJournal(db)->notiere(Nachricht, Merkmale, 0, JournalDokument{"a.pdf", Ablageschritt::Fertig, 7, 5},
                                       true);
             const pid_t kind = fork();
             if (kind == 0) {
                 // Killed in the middle of a write.
                 sqlite3* d = nullptr;
                 sqlite3_open(db.c_str(), &d);
                 sqlite3_exec(d, "BEGIN IMMEDIATE; DELETE FROM dokument;", nullptr, nullptr, nullptr);
                 raise(SIGKILL);
             }
             int status = 0;
             waitpid(kind, &status, 0);
             ASSERT_TRUE(WIFSIGNALED(status));
         },
         true},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const fs::path ordner = dir() / fall.name;
        fs::create_directories(ordner);
        fall.mache(ordner / "ablage.db");
        auto j = dateiJournal(ordner / "ablage.db", optionen());
        const auto s = j->lies(Nachricht);
        EXPECT_EQ(s.dokumente.size(), fall.mitZeile ? 1u : 0u);
        if (fall.mitZeile) {
            EXPECT_EQ(s.dokumente.at(0).id, 7);
        }
        arbeitet(*j);
        EXPECT_TRUE(meldungen.empty());
        EXPECT_TRUE(beiseitegelegt(ordner).empty());
    }
}

// Two damaged files in the same second: the second is moved aside beside the
// first, never over it.
TEST_F(JournalDatei, AnEarlierFileMovedAsideIsNeverOverwritten) {
    zt::platform::setClock(std::make_shared<zt::platform::FixedClock>(zt::platform::DateTime{2026, 1, 14, 8, 30, 0}));
    zt::test::writeFile(datei(), std::string(4096, 'A'));
    dateiJournal(datei(), optionen());
    zt::test::writeFile(datei(), std::string(4096, 'B'));
    dateiJournal(datei(), optionen());
    zt::platform::setClock(nullptr);

    const auto weg = beiseitegelegt(dir());
    ASSERT_EQ(weg.size(), 2u);
    EXPECT_EQ(weg[0].filename(), "ablage.db.beschädigt-20260114-083000");
    EXPECT_EQ(zt::test::readFile(weg[0]), std::string(4096, 'A'));
    EXPECT_EQ(weg[1].filename(), "ablage.db.beschädigt-20260114-083000-2");
    EXPECT_EQ(zt::test::readFile(weg[1]), std::string(4096, 'B'));
    EXPECT_EQ(meldungen.size(), 2u);
}

// A file of a newer program is not damaged: it is left untouched, and the
// journal is not used.
TEST_F(JournalDatei, AFileOfANewerProgramIsLeftAlone) {
    fuelle(datei(), 1);
    sql(datei(), "PRAGMA user_version = 99; CREATE TABLE neu (x)");
    const std::string vorher = zt::test::readFile(datei());
    try {
        dateiJournal(datei(), optionen());
        ADD_FAILURE() << "opened";
    } catch (const JournalNeuer& e) {
        EXPECT_NE(std::string(e.what()).find("neueren Version"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(zt::test::readFile(datei()) == vorher) << "changed";
    EXPECT_TRUE(beiseitegelegt(dir()).empty());
    EXPECT_TRUE(meldungen.empty());
}

// A lock that another program holds: what the journal knows is still read;
// the first write waits the run's time, every later one of the run fails at
// once; the next run waits once more; a lock let go is taken.
TEST_F(JournalDatei, ALockHeldByAnotherProgramCostsOneWaitPerRun) {
    auto j = dateiJournal(datei(), optionen());
    const JournalDokument a{"a.pdf", Ablageschritt::Gespeichert, 12};
    const JournalDokument b{"b.pdf", Ablageschritt::Gespeichert, 13};
    j->notiere(Nachricht, Merkmale, 0, a, true);
    {
        FremdeSperre sperre(datei());
        EXPECT_EQ(j->lies(Nachricht).dokumente.size(), 1u);
        EXPECT_THROW(j->notiere(Nachricht, Merkmale, 1, b, true), JournalGesperrt);
        EXPECT_EQ(gewartet, milliseconds(200));
        EXPECT_THROW(j->notiere(Nachricht, Merkmale, 1, b, false), JournalGesperrt);
        EXPECT_THROW(j->verknuepft(Nachricht, 0), JournalGesperrt);
        EXPECT_THROW(j->verwiesen(Nachricht, "To:a@example.org"), JournalGesperrt);
        EXPECT_THROW(j->erledigt(Nachricht), JournalGesperrt);
        EXPECT_EQ(gewartet, milliseconds(200));

        j->neuerLauf();
        EXPECT_THROW(j->notiere(Nachricht, Merkmale, 1, b, true), JournalGesperrt);
        EXPECT_EQ(gewartet, milliseconds(400));
    }
    j->neuerLauf();
    j->notiere(Nachricht, Merkmale, 1, b, true);
    EXPECT_EQ(j->lies(Nachricht).dokumente.size(), 2u);
    EXPECT_EQ(gewartet, milliseconds(400));

    // Let go during the wait: the write goes through after one short sleep.
    auto sperre = std::make_unique<FremdeSperre>(datei());
    beimWarten = [&] { sperre.reset(); };
    j->erledigt(Nachricht);
    EXPECT_TRUE(j->lies(Nachricht).leer());
    EXPECT_GT(gewartet, milliseconds(400));
    EXPECT_LT(gewartet, milliseconds(600));
    EXPECT_TRUE(meldungen.empty());
}

// Where the user is told: stderr always, a box only when someone sits in
// front of the program.
TEST_F(JournalDatei, TheReportGoesToABoxOnlyInInteractiveModes) {
    struct Fall {
        bool timer, struktur, box;
    };
    for (const Fall fall : {Fall{false, false, true}, Fall{true, false, false}, Fall{false, true, false}}) {
        TimerMode = fall.timer;
        StructMode = fall.struktur;
        auto ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        ::testing::internal::CaptureStderr();
        meldeJournal("Das Ablagejournal ist gest\xF6rt.");
        const std::string fehlerausgabe = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fehlerausgabe, "Das Ablagejournal ist gestört.\n");
        EXPECT_EQ(ui->messages().size(), fall.box ? 1u : 0u);
    }
    TimerMode = StructMode = false;
    zt::platform::setUi(nullptr);
    // Without a Ui, stderr alone.
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(meldeJournal("x"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "x\n");
}

}  // namespace
}  // namespace zt::engine::test
