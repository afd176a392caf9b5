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
#include <algorithm>
#include <cstdint>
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

// A step as the file keeps it; a number beyond the last step counts as done.
zt::elo::Ablageschritt alsSchritt(std::int64_t zahl) {
    const auto letzter = static_cast<std::int64_t>(zt::elo::Ablageschritt::Fertig);
    return static_cast<zt::elo::Ablageschritt>(std::clamp<std::int64_t>(zahl, 0, letzter));
}

// The row of one document and its place.
std::pair<std::int32_t, JournalDokument> alsDokument(const platform::Statement& d) {
    JournalDokument dok;
    dok.name = d.bytes(1);
    dok.schritt = alsSchritt(d.integer(2));
    dok.id = static_cast<std::int32_t>(d.integer(3));
    dok.ziel = static_cast<std::int32_t>(d.integer(4));
    dok.ersetzt = d.integer(5) != 0;
    dok.verknuepft = d.integer(6) != 0;
    return {static_cast<std::int32_t>(d.integer(0)), std::move(dok)};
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
                while (d->step()) {
                    auto [stelle, dok] = alsDokument(*d);
                    stand.dokumente[stelle] = std::move(dok);
                }
            }
            {
                auto v = db.cached("SELECT empfaenger FROM verweis WHERE nachricht = ?");
                v->bind(1, nachricht);
                while (v->step()) stand.verweise.insert(v->bytes(0));
            }
            return stand;
        });
    }

    void notiere(const std::string& nachricht, const Nachrichtmerkmale& merkmale, std::int32_t stelle,
                 const JournalDokument& dok, bool dauerhaft) override {
        db_.schreibe([&](platform::Database& db) {
            platform::WriteTransaction t(db, dauerhaft);
            db.run("INSERT OR REPLACE INTO nachricht (nachricht, kennung, archiv) VALUES (?, ?, ?)", nachricht,
                   merkmale.kennung, merkmale.archiv);
            db.run("INSERT OR REPLACE INTO dokument (nachricht, stelle, name, schritt, id, ziel, ersetzt, verknuepft) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   nachricht, stelle, dok.name, static_cast<std::int64_t>(dok.schritt), dok.id, dok.ziel,
                   dok.ersetzt ? 1 : 0, dok.verknuepft ? 1 : 0);
            t.commit();
        });
    }

    void verknuepft(const std::string& nachricht, std::int32_t stelle) override {
        db_.schreibe([&](platform::Database& db) {
            platform::WriteTransaction t(db, false);
            db.run("UPDATE dokument SET verknuepft = 1 WHERE nachricht = ? AND stelle = ?", nachricht, stelle);
            t.commit();
        });
    }

    void verwiesen(const std::string& nachricht, std::string_view empfaenger) override {
        db_.schreibe([&](platform::Database& db) {
            platform::WriteTransaction t(db, false);
            db.run("INSERT OR IGNORE INTO verweis (nachricht, empfaenger) VALUES (?, ?)", nachricht, empfaenger);
            t.commit();
        });
    }

    void vergiss(const std::string& nachricht, std::int32_t stelle) override {
        db_.schreibe([&](platform::Database& db) {
            platform::WriteTransaction t(db, false);
            db.run("DELETE FROM dokument WHERE nachricht = ? AND stelle = ?", nachricht, stelle);
            if (stelle == Hauptdokument) {
                // Links and references pointed at the document that is gone.
                db.run("UPDATE dokument SET verknuepft = 0 WHERE nachricht = ?", nachricht);
                db.run("DELETE FROM verweis WHERE nachricht = ?", nachricht);
            }
            t.commit();
        });
    }

    void erledigt(const std::string& nachricht) override {
        db_.schreibe([&](platform::Database& db) {
            platform::WriteTransaction t(db, false);
            for (const char* sql : {"DELETE FROM nachricht WHERE nachricht = ?", "DELETE FROM dokument WHERE nachricht = ?",
                                    "DELETE FROM verweis WHERE nachricht = ?"})
                db.run(sql, nachricht);
            t.commit();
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
