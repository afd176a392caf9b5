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

JournalSchema schema() {
    JournalSchema s;
    s.version = SchemaVersion;
    s.text = Schema;
    // Rows of the first layout cannot be trusted: without the message's
    // features a row may belong to a deleted message whose path a new one
    // has taken, and marking that one on its word would mark it without its
    // documents. They go; what they named is filed afresh.
    s.aufwerten = [](Journaldatenbank& db, int alteVersion) {
        if (alteVersion != 0 && alteVersion != 1) return false;
        db.fuehreAus("DROP TABLE IF EXISTS dokumente");
        db.fuehreAus("DROP TABLE IF EXISTS verweise");
        return true;
    };
    return s;
}

using Anweisung = Journaldatenbank::Anweisung;
// One write transaction; durable ones wait for the disk.
using Schreibvorgang = Journaldatenbank::Schreibvorgang;

// A step as the file keeps it; a number beyond the last step counts as done.
zt::elo::Ablageschritt alsSchritt(std::int64_t zahl) {
    const auto letzter = static_cast<std::int64_t>(zt::elo::Ablageschritt::Fertig);
    return static_cast<zt::elo::Ablageschritt>(std::clamp<std::int64_t>(zahl, 0, letzter));
}

class DateiJournal : public Ablagejournal {
public:
    DateiJournal(const std::filesystem::path& datei, JournalOptionen optionen)
        : db_(datei, schema(), std::move(optionen)) {}

    void neuerLauf() override { db_.neuerLauf(); }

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
        Schreibvorgang s(db_, dauerhaft);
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
        Schreibvorgang s(db_, false);
        Anweisung(db_, "UPDATE dokument SET verknuepft = 1 WHERE nachricht = ? AND stelle = ?")
            .text(1, nachricht)
            .zahl(2, stelle)
            .fuehreAus();
        s.fertig();
    }

    void verwiesen(const std::string& nachricht, std::string_view empfaenger) override {
        Schreibvorgang s(db_, false);
        Anweisung(db_, "INSERT OR IGNORE INTO verweis (nachricht, empfaenger) VALUES (?, ?)")
            .text(1, nachricht)
            .text(2, empfaenger)
            .fuehreAus();
        s.fertig();
    }

    void vergiss(const std::string& nachricht, std::int32_t stelle) override {
        Schreibvorgang s(db_, false);
        Anweisung(db_, "DELETE FROM dokument WHERE nachricht = ? AND stelle = ?").text(1, nachricht).zahl(2, stelle).fuehreAus();
        if (stelle == Hauptdokument) {
            // Links and references pointed at the document that is gone.
            Anweisung(db_, "UPDATE dokument SET verknuepft = 0 WHERE nachricht = ?").text(1, nachricht).fuehreAus();
            Anweisung(db_, "DELETE FROM verweis WHERE nachricht = ?").text(1, nachricht).fuehreAus();
        }
        s.fertig();
    }

    void erledigt(const std::string& nachricht) override {
        Schreibvorgang s(db_, false);
        for (const char* sql : {"DELETE FROM nachricht WHERE nachricht = ?", "DELETE FROM dokument WHERE nachricht = ?",
                                "DELETE FROM verweis WHERE nachricht = ?"})
            Anweisung(db_, sql).text(1, nachricht).fuehreAus();
        s.fertig();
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
