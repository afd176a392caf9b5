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
#include <string>
#include <utility>

#include "zettory/engine/filing_journal.h"
#include "zettory/engine/journal_database.h"

namespace zt::engine {

namespace {

// The version of Schema, kept in the file; raised with every change of it.
constexpr int SchemaVersion = 1;

constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS dokumente ("
    " nachricht BLOB NOT NULL,"
    " stelle INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " id INTEGER,"  // NULL while the document is on its way
    " verknuepft INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (nachricht, stelle)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS verweise (nachricht BLOB PRIMARY KEY) WITHOUT ROWID;";

JournalSchema schema() {
    JournalSchema s;
    s.version = SchemaVersion;
    s.text = Schema;
    // The first journals kept no version; they hold this very schema,
    // which the opening checks after this.
    s.aufwerten = [](Journaldatenbank&, int alteVersion) { return alteVersion == 0; };
    return s;
}

using Anweisung = Journaldatenbank::Anweisung;

class DateiJournal : public Ablagejournal {
public:
    DateiJournal(const std::filesystem::path& datei, JournalOptionen optionen)
        : db_(datei, schema(), std::move(optionen)) {}

    void neuerLauf() override { db_.neuerLauf(); }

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
    class Schreiben : public Journaldatenbank::Schreibvorgang {
    public:
        Schreiben(DateiJournal& j, bool dauerhaft) : Schreibvorgang(j.db_, dauerhaft) {}
    };

    Journaldatenbank db_;
};

}  // namespace

std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei, JournalOptionen optionen) {
    return std::make_shared<DateiJournal>(datei, std::move(optionen));
}

std::shared_ptr<Ablagejournal> dateiJournal(const std::filesystem::path& datei) { return dateiJournal(datei, {}); }

}  // namespace zt::engine
