#pragma once
// The filing journal's SQLite file, opened so that the journal keeps its
// promise or says so.
//
// The file lies in the user's home, and anything may have happened to it:
// cut short by a full disk, overwritten, replaced by a link, given tables
// and triggers by some tool, written by a newer version of the program,
// locked by a program that does not let go. So it is never opened through a
// symbolic link, and before anything is written its version
// (PRAGMA user_version), its objects and its pages are checked. A file that
// cannot be opened or read is moved aside under a telling name, never
// deleted, and made anew, once; a file of a newer version is left as it is.
// Triggers and views run only when the schema has some, no statement runs
// past a deadline, and a lock that another program holds is waited for a
// bounded time per run, not per statement.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zettory/engine/filing_journal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zt::engine {

// Another program holds the journal's lock, and the run's wait for it is spent.
class JournalGesperrt : public JournalFehler {
public:
    using JournalFehler::JournalFehler;
};

// The file belongs to a newer version of the program; it is left untouched.
class JournalNeuer : public JournalFehler {
public:
    using JournalFehler::JournalFehler;
};

class Journaldatenbank;

// What the file must hold.
struct JournalSchema {
    // Its version, kept in PRAGMA user_version.
    int version = 1;
    // The statements that make it.
    std::string text;
    // Brings a file of an older version (0: written before versions were
    // kept) to this one, inside the opening's write transaction; false when
    // it cannot. Then text runs (its statements must make only what is
    // missing), and the file must hold exactly what text makes; otherwise it
    // is moved aside as damaged.
    std::function<bool(Journaldatenbank&, int alteVersion)> aufwerten;
};

struct JournalOptionen {
    // How long a lock that another program holds is waited for, in all, per run.
    std::chrono::milliseconds wartezeit{3000};
    // How long one statement may run before it is interrupted.
    std::chrono::milliseconds frist{2000};
    // How a wait for the lock sleeps; the thread sleeps unless set (tests count).
    std::function<void(std::chrono::milliseconds)> warte;
    // Told the user's text when a file was moved aside; meldeJournal unless set.
    std::function<void(const std::string&)> melde;
    // Whether a damaged file may be moved aside; when not, the opening fails.
    bool beiseitelegen = true;
};

// Tells the user about the journal: on stderr always, in a box as well when
// someone sits in front of the program (neither timer nor structure mode).
void meldeJournal(const std::string& text);

// The journal in its file, opened as above. Throws JournalNeuer, or
// JournalGesperrt when a lock held the opening for the whole wait, or
// JournalFehler when no usable file can be had.
std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei, JournalOptionen optionen);

// The journal beside the registry file, opened at the first operation that
// needs it and again after a failed one. Each failure is told the user once
// (meldeJournal, or optionen.melde); while it lasts from run to run it is
// not told again. When the file cannot be opened in a run, the run's
// operations fail without trying again; the next run tries.
std::shared_ptr<Ablagejournal> standardJournal(JournalOptionen optionen = {});

class Journaldatenbank {
    // A kept statement and whether a handle has it now.
    struct Gehalten {
        sqlite3_stmt* s = nullptr;
        bool belegt = false;
    };

public:
    // Opens the file, checks it, and moves it aside and makes it anew when
    // it is damaged. Throws as dateiJournal.
    Journaldatenbank(std::filesystem::path datei, JournalSchema schema, JournalOptionen optionen = {});
    ~Journaldatenbank();
    Journaldatenbank(const Journaldatenbank&) = delete;
    Journaldatenbank& operator=(const Journaldatenbank&) = delete;

    // A new run: a lock is waited for again.
    void neuerLauf();

    // Runs one statement to its end.
    void fuehreAus(const char* sql);

    // One statement, prepared at its first use on this connection and kept;
    // the handle gives it back reset when it goes. Errors throw JournalFehler
    // (JournalGesperrt for a lock).
    class Anweisung {
    public:
        Anweisung(Journaldatenbank& db, const char* sql);
        ~Anweisung();
        Anweisung(const Anweisung&) = delete;
        Anweisung& operator=(const Anweisung&) = delete;

        // An empty text is an empty blob, never NULL.
        Anweisung& text(int i, std::string_view t);
        Anweisung& zahl(int i, std::int64_t z);
        // true while a row is there.
        bool schritt();
        // Runs to the end and makes the statement ready for the next values.
        void fuehreAus();
        std::int64_t zahlSpalte(int i) const;
        std::string textSpalte(int i) const;

    private:
        Journaldatenbank& db_;
        sqlite3_stmt* s_ = nullptr;
        Gehalten* gehalten_ = nullptr;  // null when prepared for this handle alone: the kept one is in use
    };

    // One write transaction, rolled back unless fertig() was called. A
    // durable one waits for the disk at its commit.
    class Schreibvorgang {
    public:
        Schreibvorgang(Journaldatenbank& db, bool dauerhaft);
        ~Schreibvorgang();
        Schreibvorgang(const Schreibvorgang&) = delete;
        Schreibvorgang& operator=(const Schreibvorgang&) = delete;
        void fertig();

    private:
        Journaldatenbank& db_;
        bool fertig_ = false;
    };

private:
    std::optional<std::string> oeffneGeprueft();
    void richteEin(bool trigger, bool sichten);
    void pruefe();
    void legeAn();
    void legeSchemaAn();
    void hebeAn(int version);
    void setzeVersion();
    std::filesystem::path legeBeiseite(const std::string& grund);
    void schliesse() noexcept;
    void starte();
    bool warteAufSperre();
    [[noreturn]] void fehler(int rc, const std::string& meldung);

    std::filesystem::path datei_;
    JournalSchema schema_;
    JournalOptionen optionen_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Gehalten> anweisungen_;
    bool oeffnet_ = false;  // errors tell a damaged file while the opening checks
    bool dauerhaft_ = true;
    std::chrono::milliseconds gewartet_{0};
    std::chrono::steady_clock::time_point beginn_;
};

}  // namespace zt::engine
