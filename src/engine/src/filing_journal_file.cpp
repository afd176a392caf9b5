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
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "zettory/engine/filing_journal.h"
#include "zettory/engine/journal_database.h"

namespace zt::engine {

namespace {

// The version of Schema, kept in the file's "PRAGMA user_version"; raised
// with every change of it (2: each step of a document, the message's
// features, one reference per recipient).
constexpr int SchemaVersion = 2;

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

platform::Schema schema() {
    platform::Schema s;
    s.version = SchemaVersion;
    s.text = Schema;
    // Rows of the first layout cannot be trusted: without the message's
    // features a row may belong to a deleted message whose path a new one
    // has taken, and marking that one on its word would mark it without its
    // documents. They go; what they named is filed afresh.
    s.upgrade = [](platform::Database& db, int alteVersion) {
        if (alteVersion != 0 && alteVersion != 1) return false;
        db.exec("DROP TABLE IF EXISTS dokumente; DROP TABLE IF EXISTS verweise");
        return true;
    };
    return s;
}

// The row of one document as this program writes it, and its place; nothing
// for a row that holds what the archive could never have told: a place, id
// or target that is no 32-bit number from 0 on, a step that does not exist,
// a switch that is neither 0 nor 1. Such a row is not trusted: its document
// is asked of the archive or filed afresh, as if the row were not there.
std::optional<std::pair<std::int32_t, JournalDokument>> alsDokument(const platform::Statement& d) {
    // A number of the row, when it is one and lies within the bounds.
    const auto zahl = [&d](int spalte, std::int64_t von, std::int64_t bis) -> std::optional<std::int64_t> {
        if (!d.isInteger(spalte) || d.integer(spalte) < von || d.integer(spalte) > bis) return std::nullopt;
        return d.integer(spalte);
    };
    constexpr std::int64_t Groesste = std::numeric_limits<std::int32_t>::max();
    const auto stelle = zahl(0, Hauptdokument, Groesste);
    const auto schritt = zahl(2, 0, static_cast<std::int64_t>(elo::Ablageschritt::Fertig));
    const auto id = zahl(3, 0, Groesste);
    const auto ziel = zahl(4, 0, Groesste);
    const auto ersetzt = zahl(5, 0, 1);
    const auto verknuepft = zahl(6, 0, 1);
    if (!stelle || !schritt || !id || !ziel || !ersetzt || !verknuepft) return std::nullopt;
    JournalDokument dok{d.bytes(1),
                        static_cast<elo::Ablageschritt>(*schritt),
                        static_cast<std::int32_t>(*id),
                        static_cast<std::int32_t>(*ziel),
                        *ersetzt != 0,
                        *verknuepft != 0};
    // The archive may leave a document's id untold at its store and at its
    // move (it is then looked up where it went), and for good in the
    // postbox; a document whose steps at its folder were done has its id.
    if (dok.id == 0 && dok.schritt > elo::Ablageschritt::AmZiel && dok.ziel != 0) return std::nullopt;
    return std::pair{static_cast<std::int32_t>(*stelle), std::move(dok)};
}

class DateiJournal : public Ablagejournal {
public:
    DateiJournal(const std::filesystem::path& datei, JournalOptionen optionen)
        : db_(datei, schema(), std::move(optionen)) {}

    void neuerLauf() override { db_.neuerLauf(); }

    JournalStand lies(const std::string& nachricht) override {
        return db_.lies([&](platform::Database& db) {
            JournalStand stand;
            {
                auto n = db.cached("SELECT kennung, archiv FROM nachricht WHERE nachricht = ?");
                n->bind(1, nachricht);
                if (n->step()) stand.merkmale = {n->bytes(0), n->bytes(1)};
            }
            {
                auto d = db.cached(
                    "SELECT stelle, name, schritt, id, ziel, ersetzt, verknuepft FROM dokument WHERE nachricht = ?");
                d->bind(1, nachricht);
                while (d->step())
                    if (auto zeile = alsDokument(*d)) stand.dokumente.insert(std::move(*zeile));
            }
            {
                auto v = db.cached("SELECT empfaenger FROM verweis WHERE nachricht = ?");
                v->bind(1, nachricht);
                while (v->step()) stand.verweise.insert(v->bytes(0));
            }
            // Links and references point at the main document: without a
            // main document the journal trusts, none of them is trusted.
            if (!stand.dokumente.count(Hauptdokument)) {
                for (auto& [stelle, dok] : stand.dokumente) dok.verknuepft = false;
                stand.verweise.clear();
            }
            return stand;
        });
    }

    void notiere(const std::string& nachricht, const Nachrichtmerkmale& merkmale, std::int32_t stelle,
                 const JournalDokument& dok, bool dauerhaft) override {
        db_.schreibe(dauerhaft, [&](platform::Database& db) {
            db.run("INSERT OR REPLACE INTO nachricht (nachricht, kennung, archiv) VALUES (?, ?, ?)", nachricht,
                   merkmale.kennung, merkmale.archiv);
            db.run("INSERT OR REPLACE INTO dokument (nachricht, stelle, name, schritt, id, ziel, ersetzt, verknuepft) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   nachricht, stelle, dok.name, static_cast<std::int64_t>(dok.schritt), dok.id, dok.ziel,
                   dok.ersetzt ? 1 : 0, dok.verknuepft ? 1 : 0);
        });
    }

    void verknuepft(const std::string& nachricht, std::int32_t stelle) override {
        db_.schreibe(false, [&](platform::Database& db) {
            db.run("UPDATE dokument SET verknuepft = 1 WHERE nachricht = ? AND stelle = ?", nachricht, stelle);
        });
    }

    void verwiesen(const std::string& nachricht, std::string_view empfaenger) override {
        db_.schreibe(false, [&](platform::Database& db) {
            db.run("INSERT OR IGNORE INTO verweis (nachricht, empfaenger) VALUES (?, ?)", nachricht, empfaenger);
        });
    }

    void vergiss(const std::string& nachricht, std::int32_t stelle) override {
        db_.schreibe(false, [&](platform::Database& db) {
            db.run("DELETE FROM dokument WHERE nachricht = ? AND stelle = ?", nachricht, stelle);
            if (stelle == Hauptdokument) {
                // Links and references pointed at the document that is gone.
                db.run("UPDATE dokument SET verknuepft = 0 WHERE nachricht = ?", nachricht);
                db.run("DELETE FROM verweis WHERE nachricht = ?", nachricht);
            }
        });
    }

    void erledigt(const std::string& nachricht) override {
        db_.schreibe(false, [&](platform::Database& db) {
            for (const char* sql : {"DELETE FROM nachricht WHERE nachricht = ?", "DELETE FROM dokument WHERE nachricht = ?",
                                    "DELETE FROM verweis WHERE nachricht = ?"})
                db.run(sql, nachricht);
        });
    }

private:
    Journaldatenbank db_;
};

}  // namespace

std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei, JournalOptionen optionen) {
    return std::make_shared<DateiJournal>(datei, std::move(optionen));
}

std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei) { return dateiJournal(datei, {}); }

}  // namespace zt::engine
