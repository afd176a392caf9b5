// The filing journal in its SQLite file.
//
// A document's id is written with a durable commit before the next document
// of its message is filed: after a crash, even a power failure, the journal
// never forgets a document that the archive has. The other writes (the
// document on its way, the links, the dropping of a marked message) are
// committed without waiting for the disk: WAL keeps their order and the next
// durable commit takes them along, a killed program loses none of them, and
// after a power failure the worst is a link made once more, or the rows of
// a marked message, which the next attempt recognises by the mark.
#include <sqlite3.h>

#include <string>
#include <utility>

#include "zettory/engine/filing_journal.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::engine {

namespace {

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS dokumente ("
    " nachricht BLOB NOT NULL,"
    " stelle INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " id INTEGER,"  // NULL while the document is on its way
    " verknuepft INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (nachricht, stelle)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS verweise (nachricht BLOB PRIMARY KEY) WITHOUT ROWID;";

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
        Anweisung d(db_, "SELECT stelle, name, id, verknuepft FROM dokumente WHERE nachricht = ? AND id IS NOT NULL");
        d.text(1, nachricht);
        while (d.schritt()) {
            JournalDokument dok;
            dok.name = d.textSpalte(1);
            dok.id = static_cast<std::int32_t>(d.zahlSpalte(2));
            dok.verknuepft = d.zahlSpalte(3) != 0;
            stand.dokumente[static_cast<std::int32_t>(d.zahlSpalte(0))] = std::move(dok);
        }
        Anweisung v(db_, "SELECT 1 FROM verweise WHERE nachricht = ?");
        v.text(1, nachricht);
        stand.verwiesen = v.schritt();
        return stand;
    }

    void beginne(const std::string& nachricht, std::int32_t stelle, std::string_view name) override {
        Schreiben s(*this, false);
        Anweisung(db_, "INSERT OR REPLACE INTO dokumente (nachricht, stelle, name, id, verknuepft) "
                       "VALUES (?, ?, ?, NULL, 0)")
            .text(1, nachricht)
            .zahl(2, stelle)
            .text(3, name)
            .fuehreAus();
        s.fertig();
    }

    void abgelegt(const std::string& nachricht, std::int32_t stelle, std::int32_t id) override {
        Schreiben s(*this, true);
        Anweisung(db_, "UPDATE dokumente SET id = ? WHERE nachricht = ? AND stelle = ?")
            .zahl(1, id)
            .text(2, nachricht)
            .zahl(3, stelle)
            .fuehreAus();
        s.fertig();
    }

    void verknuepft(const std::string& nachricht, const std::vector<std::int32_t>& stellen,
                    bool verwiesen) override {
        Schreiben s(*this, false);
        Anweisung u(db_, "UPDATE dokumente SET verknuepft = 1 WHERE nachricht = ? AND stelle = ?");
        for (std::int32_t stelle : stellen) {
            u.text(1, nachricht).zahl(2, stelle).fuehreAus();
        }
        if (verwiesen) Anweisung(db_, "INSERT OR IGNORE INTO verweise (nachricht) VALUES (?)").text(1, nachricht).fuehreAus();
        s.fertig();
    }

    void erledigt(const std::string& nachricht) override {
        Schreiben s(*this, false);
        Anweisung(db_, "DELETE FROM dokumente WHERE nachricht = ?").text(1, nachricht).fuehreAus();
        Anweisung(db_, "DELETE FROM verweise WHERE nachricht = ?").text(1, nachricht).fuehreAus();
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
