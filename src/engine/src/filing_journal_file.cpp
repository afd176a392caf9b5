// The filing journal in its SQLite file.
//
// The step that stores a document in the archive is written with a durable
// commit before the next call that could store another: after a crash, even
// a power failure, the journal never forgets a document that the archive
// has. The other writes (the move, the notes, the rights, the links and
// references, the dropping of a message) are committed without waiting for
// the disk: WAL keeps their order and the next durable commit takes them
// along, a killed program loses none of them, and after a power failure the
// worst is a note, link or reference made once more, or the rows of a
// marked message, which the next attempt recognises by the mark.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>

#include "zettory/engine/filing_journal.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::engine {

namespace {

// The layout of the file below, for its "PRAGMA user_version": a file of
// another version holds rows this program cannot read (2: each step of a
// document, the message's features, one reference per recipient).
[[maybe_unused]] constexpr int SchemaVersion = 2;

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS nachricht ("
    " nachricht BLOB PRIMARY KEY,"
    " kennung BLOB NOT NULL,"
    " archiv BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS dokument ("
    " nachricht BLOB NOT NULL,"
    " stelle INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " schritt INTEGER NOT NULL,"
    " id INTEGER NOT NULL,"
    " ziel INTEGER NOT NULL,"
    " ersetzt INTEGER NOT NULL,"
    " verknuepft INTEGER NOT NULL,"
    " PRIMARY KEY (nachricht, stelle)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS verweis ("
    " nachricht BLOB NOT NULL,"
    " empfaenger BLOB NOT NULL,"
    " PRIMARY KEY (nachricht, empfaenger)) WITHOUT ROWID;";

class Anweisung {
public:
    Anweisung(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) fehler();
    }
    ~Anweisung() { sqlite3_finalize(s_); }
    Anweisung(const Anweisung&) = delete;
    Anweisung& operator=(const Anweisung&) = delete;

    Anweisung& text(int i, std::string_view t) {
        // An empty text is an empty blob, never NULL.
        sqlite3_bind_blob(s_, i, t.empty() ? "" : t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Anweisung& zahl(int i, std::int64_t z) {
        sqlite3_bind_int64(s_, i, z);
        return *this;
    }
    // true while a row is there.
    bool schritt() {
        const int r = sqlite3_step(s_);
        if (r == SQLITE_ROW) return true;
        if (r != SQLITE_DONE) fehler();
        return false;
    }
    void fuehreAus() {
        while (schritt()) {
        }
        sqlite3_reset(s_);
    }
    std::int64_t zahlSpalte(int i) const { return sqlite3_column_int64(s_, i); }
    bool nullSpalte(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
    std::string textSpalte(int i) const {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
    }

private:
    [[noreturn]] void fehler() {
        throw JournalFehler("Das Ablagejournal ist gestört: "_w + zt::text::fromUtf8Lossy(sqlite3_errmsg(db_)));
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// A step as the file keeps it; a number beyond the last step counts as done.
zt::elo::Ablageschritt alsSchritt(std::int64_t zahl) {
    const auto letzter = static_cast<std::int64_t>(zt::elo::Ablageschritt::Fertig);
    return static_cast<zt::elo::Ablageschritt>(std::clamp<std::int64_t>(zahl, 0, letzter));
}

class DateiJournal : public Ablagejournal {
public:
    explicit DateiJournal(const std::filesystem::path& datei) {
        if (sqlite3_open_v2(datei.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string grund = db_ ? sqlite3_errmsg(db_) : "kein Speicher";
            sqlite3_close(db_);
            throw JournalFehler("Das Ablagejournal "_w + zt::text::fromUtf8Lossy(datei.string()) +
                                " kann nicht geöffnet werden: "_w + zt::text::fromUtf8Lossy(grund));
        }
        try {
            // Other programs of the user may be writing for a moment.
            sqlite3_busy_timeout(db_, 10000);
            fuehreAus("PRAGMA journal_mode=WAL");
            fuehreAus("PRAGMA synchronous=FULL");
            fuehreAus(Schema);
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~DateiJournal() override { sqlite3_close(db_); }

    JournalStand lies(const std::string& nachricht) override {
        JournalStand stand;
        Anweisung n(db_, "SELECT kennung, archiv FROM nachricht WHERE nachricht = ?");
        n.text(1, nachricht);
        if (n.schritt()) stand.merkmale = {n.textSpalte(0), n.textSpalte(1)};
        Anweisung d(db_, "SELECT stelle, name, schritt, id, ziel, ersetzt, verknuepft FROM dokument WHERE nachricht = ?");
        d.text(1, nachricht);
        while (d.schritt()) {
            JournalDokument dok;
            dok.name = d.textSpalte(1);
            dok.schritt = alsSchritt(d.zahlSpalte(2));
            dok.id = static_cast<std::int32_t>(d.zahlSpalte(3));
            dok.ziel = static_cast<std::int32_t>(d.zahlSpalte(4));
            dok.ersetzt = d.zahlSpalte(5) != 0;
            dok.verknuepft = d.zahlSpalte(6) != 0;
            stand.dokumente[static_cast<std::int32_t>(d.zahlSpalte(0))] = std::move(dok);
        }
        Anweisung v(db_, "SELECT empfaenger FROM verweis WHERE nachricht = ?");
        v.text(1, nachricht);
        while (v.schritt()) stand.verweise.insert(v.textSpalte(0));
        return stand;
    }

    void notiere(const std::string& nachricht, const Nachrichtmerkmale& merkmale, std::int32_t stelle,
                 const JournalDokument& dok, bool dauerhaft) override {
        Schreiben s(*this, dauerhaft);
        Anweisung(db_, "INSERT OR REPLACE INTO nachricht (nachricht, kennung, archiv) VALUES (?, ?, ?)")
            .text(1, nachricht)
            .text(2, merkmale.kennung)
            .text(3, merkmale.archiv)
            .fuehreAus();
        Anweisung(db_, "INSERT OR REPLACE INTO dokument (nachricht, stelle, name, schritt, id, ziel, ersetzt, verknuepft) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
            .text(1, nachricht)
            .zahl(2, stelle)
            .text(3, dok.name)
            .zahl(4, static_cast<std::int64_t>(dok.schritt))
            .zahl(5, dok.id)
            .zahl(6, dok.ziel)
            .zahl(7, dok.ersetzt ? 1 : 0)
            .zahl(8, dok.verknuepft ? 1 : 0)
            .fuehreAus();
        s.fertig();
    }

    void verknuepft(const std::string& nachricht, std::int32_t stelle) override {
        Schreiben s(*this, false);
        Anweisung(db_, "UPDATE dokument SET verknuepft = 1 WHERE nachricht = ? AND stelle = ?")
            .text(1, nachricht)
            .zahl(2, stelle)
            .fuehreAus();
        s.fertig();
    }

    void verwiesen(const std::string& nachricht, std::string_view empfaenger) override {
        Schreiben s(*this, false);
        Anweisung(db_, "INSERT OR IGNORE INTO verweis (nachricht, empfaenger) VALUES (?, ?)")
            .text(1, nachricht)
            .text(2, empfaenger)
            .fuehreAus();
        s.fertig();
    }

    void vergiss(const std::string& nachricht, std::int32_t stelle) override {
        Schreiben s(*this, false);
        Anweisung(db_, "DELETE FROM dokument WHERE nachricht = ? AND stelle = ?").text(1, nachricht).zahl(2, stelle).fuehreAus();
        if (stelle == Hauptdokument) {
            // Links and references pointed at the document that is gone.
            Anweisung(db_, "UPDATE dokument SET verknuepft = 0 WHERE nachricht = ?").text(1, nachricht).fuehreAus();
            Anweisung(db_, "DELETE FROM verweis WHERE nachricht = ?").text(1, nachricht).fuehreAus();
        }
        s.fertig();
    }

    void erledigt(const std::string& nachricht) override {
        Schreiben s(*this, false);
        for (const char* sql : {"DELETE FROM nachricht WHERE nachricht = ?", "DELETE FROM dokument WHERE nachricht = ?",
                                "DELETE FROM verweis WHERE nachricht = ?"})
            Anweisung(db_, sql).text(1, nachricht).fuehreAus();
        s.fertig();
    }

private:
    // One write transaction; durable ones wait for the disk.
    class Schreiben {
    public:
        Schreiben(DateiJournal& j, bool dauerhaft) : j_(j) {
            if (dauerhaft != j_.dauerhaft_) {
                j_.fuehreAus(dauerhaft ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
                j_.dauerhaft_ = dauerhaft;
            }
            j_.fuehreAus("BEGIN IMMEDIATE");
        }
        ~Schreiben() {
            if (!fertig_) sqlite3_exec(j_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        Schreiben(const Schreiben&) = delete;
        Schreiben& operator=(const Schreiben&) = delete;
        void fertig() {
            j_.fuehreAus("COMMIT");
            fertig_ = true;
        }

    private:
        DateiJournal& j_;
        bool fertig_ = false;
    };

    void fuehreAus(const char* sql) {
        char* meldung = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &meldung) != SQLITE_OK) {
            std::string grund = meldung ? meldung : sqlite3_errmsg(db_);
            sqlite3_free(meldung);
            throw JournalFehler("Das Ablagejournal ist gestört: "_w + zt::text::fromUtf8Lossy(grund));
        }
    }

    sqlite3* db_ = nullptr;
    bool dauerhaft_ = true;
};

}  // namespace

std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei) {
    return std::make_shared<DateiJournal>(datei);
}

}  // namespace zt::engine
