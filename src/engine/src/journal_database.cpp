// The journal's SQLite file: opened without following links, checked before
// the first write, moved aside when damaged, its statements kept, its waits
// and statements bounded.
#include "zettory/engine/journal_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "zettory/engine/state.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

using namespace zt::text::literals;

namespace zt::engine {

namespace fs = std::filesystem;

namespace {

// The files SQLite keeps beside the database; they go where it goes.
constexpr std::array<const char*, 4> Begleiter = {"", "-wal", "-shm", "-journal"};

// Every so many steps of its program a statement looks at its deadline.
constexpr int Pruefschritte = 1000;
// A wait for a lock sleeps in short steps, so that a lock let go is taken soon.
constexpr std::chrono::milliseconds Warteschritt{20};

fs::path mitEndung(const fs::path& datei, std::string_view endung) { return {datei.string() + std::string(endung)}; }

bool steht(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string genannt(const fs::path& p) { return "„"_w + zt::text::fromUtf8Lossy(p.string()) + "“"_w; }

// What sqlite_master lists: one line per object (type, name, table and the
// statement that made it). The statistics some tools add belong to no schema.
using Objekte = std::set<std::string>;
constexpr const char* ObjekteAbfrage =
    "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%'";

std::string objektZeile(const std::function<std::string(int)>& spalte) {
    return spalte(0) + '\x1f' + spalte(1) + '\x1f' + spalte(2) + '\x1f' + spalte(3);
}

Objekte objekte(Journaldatenbank& db) {
    Objekte o;
    Journaldatenbank::Anweisung a(db, ObjekteAbfrage);
    while (a.schritt()) o.insert(objektZeile([&](int i) { return a.textSpalte(i); }));
    return o;
}

bool istArt(const std::string& objekt, std::string_view art) { return objekt.rfind(std::string(art) + '\x1f', 0) == 0; }

bool hatArt(const Objekte& o, std::string_view art) {
    return std::any_of(o.begin(), o.end(), [&](const std::string& z) { return istArt(z, art); });
}

// A damaged file, found while the opening checks it, and why.
struct Beschaedigt {
    std::string grund;
};

// The errors by which SQLite says that a file is not a database it can use.
bool sagtBeschaedigt(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
            return true;
        default:
            return rc == SQLITE_IOERR_SHORT_READ;
    }
}

std::string grundFuer(int rc, const std::string& meldung) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB: return "keine Datenbank"_w;
        case SQLITE_CORRUPT: return "Datenbank beschädigt"_w;
        case SQLITE_READONLY: return "nicht beschreibbar"_w;
        default: return zt::text::fromUtf8Lossy(meldung);
    }
}

std::string ohneJournal() { return " Die Nachrichten werden ohne das Ablagejournal abgelegt."_w; }

std::string unbrauchbar(const fs::path& datei, const std::string& grund, const char* welches = "Das Ablagejournal ") {
    return welches + genannt(datei) + " ist unbrauchbar ("_w + grund + ")"_w;
}

// "20260114-083000": when the file was moved aside, by the program's clock.
std::string zeitstempel() {
    const auto t = zt::platform::clock().now();
    std::array<char, 32> s{};
    std::snprintf(s.data(), s.size(), "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s.data();
}

// The objects a schema text makes, as an empty database of its own shows them.
Objekte objekteDes(const std::string& schema) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string grund = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::logic_error("journal schema: " + grund);
    }
    Objekte o;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ObjekteAbfrage, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        o.insert(objektZeile([&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); }));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return o;
}

}  // namespace

void meldeJournal(const std::string& text) {
    std::cerr << zt::text::toUtf8(text) << std::endl;
    if (TimerMode || StructMode) return;
    try {
        zt::platform::ui().message(text);
    } catch (const std::logic_error&) {
        // No Ui installed: nobody to show a box to; stderr has it.
    }
}

// --- opening ---------------------------------------------------------------

Journaldatenbank::Journaldatenbank(fs::path datei, JournalSchema schema, JournalOptionen optionen)
    : datei_(std::move(datei)), schema_(std::move(schema)), optionen_(std::move(optionen)) {
    if (!optionen_.warte) optionen_.warte = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    if (!optionen_.melde) optionen_.melde = meldeJournal;
    const auto grund = oeffneGeprueft();
    if (!grund) return;
    if (!optionen_.beiseitelegen)
        throw JournalFehler(unbrauchbar(datei_, *grund) + " und wurde in diesem Lauf schon einmal ersetzt."_w +
                            ohneJournal());
    const fs::path beiseite = legeBeiseite(*grund);
    optionen_.melde(unbrauchbar(datei_, *grund) + ". Es wurde als "_w + genannt(beiseite.filename()) +
                    " beiseitegelegt und neu angelegt. Was es über teilweise abgelegte Nachrichten wusste, "
                    "fehlt damit: deren schon abgelegte Dokumente können ein zweites Mal abgelegt werden."_w);
    // Made anew once; a new file that is no better is not moved aside again.
    if (const auto nochmal = oeffneGeprueft())
        throw JournalFehler(unbrauchbar(datei_, *nochmal, "Das neu angelegte Ablagejournal ") + "."_w + ohneJournal());
}

Journaldatenbank::~Journaldatenbank() { schliesse(); }

std::optional<std::string> Journaldatenbank::oeffneGeprueft() {
    // SQLite refuses a link as the database, but its companions are
    // checked here as well: none of them is ever written through a link.
    for (const char* endung : Begleiter) {
        const fs::path p = mitEndung(datei_, endung);
        std::error_code ec;
        const auto art = fs::symlink_status(p, ec).type();
        if (ec || art == fs::file_type::not_found || art == fs::file_type::regular) continue;
        return genannt(p.filename()) +
               (art == fs::file_type::symlink ? " ist eine symbolische Verknüpfung"_w : " ist keine Datei"_w);
    }
    const bool vorhanden = steht(datei_);
    const int rc = sqlite3_open_v2(datei_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string meldung = db_ ? sqlite3_errmsg(db_) : "out of memory";
        schliesse();
        if (vorhanden && (rc & 0xff) == SQLITE_CANTOPEN) return "nicht zu öffnen"_w;
        throw JournalFehler("Das Ablagejournal "_w + genannt(datei_) + " kann nicht geöffnet werden: "_w +
                            zt::text::fromUtf8Lossy(meldung));
    }
    oeffnet_ = true;
    try {
        pruefe();
    } catch (const Beschaedigt& b) {
        schliesse();
        return b.grund;
    } catch (...) {
        schliesse();
        throw;
    }
    oeffnet_ = false;
    return std::nullopt;
}

void Journaldatenbank::richteEin(bool trigger, bool sichten) {
    sqlite3_extended_result_codes(db_, 1);
    // Nothing in the file may run code of its own or change the schema
    // behind SQLite's back; a trigger that never ends must never run.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, trigger ? 1 : 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, sichten ? 1 : 0, nullptr);
    sqlite3_busy_handler(
        db_, [](void* p, int) { return static_cast<Journaldatenbank*>(p)->warteAufSperre() ? 1 : 0; }, this);
    sqlite3_progress_handler(
        db_, Pruefschritte,
        [](void* p) {
            const auto& db = *static_cast<Journaldatenbank*>(p);
            return std::chrono::steady_clock::now() - db.beginn_ > db.optionen_.frist ? 1 : 0;
        },
        this);
}

void Journaldatenbank::pruefe() {
    const Objekte erwartet = objekteDes(schema_.text);
    richteEin(hatArt(erwartet, "trigger"), hatArt(erwartet, "view"));
    if (sqlite3_db_readonly(db_, "main") == 1) throw Beschaedigt{"nicht beschreibbar"_w};

    // Everything is read before anything is written.
    fuehreAus("BEGIN");
    int version = 0;
    {
        Anweisung v(*this, "PRAGMA user_version");
        if (v.schritt()) version = static_cast<int>(v.zahlSpalte(0));
    }
    if (version > schema_.version)
        throw JournalNeuer("Das Ablagejournal "_w + genannt(datei_) + " stammt von einer neueren Version des "_w +
                           "Programms (Version "_w + std::to_string(version) + ", diese kennt bis Version "_w +
                           std::to_string(schema_.version) + "). Es bleibt unverändert."_w + ohneJournal());
    {
        Anweisung pruefung(*this, "PRAGMA quick_check");
        const std::string ergebnis = pruefung.schritt() ? pruefung.textSpalte(0) : std::string();
        if (ergebnis != "ok") throw Beschaedigt{"Prüfung: "_w + zt::text::fromUtf8Lossy(ergebnis)};
    }
    const Objekte vorhanden = objekte(*this);
    fuehreAus("COMMIT");

    for (const auto& o : vorhanden)
        if ((istArt(o, "trigger") || istArt(o, "view")) && !erwartet.count(o))
            throw Beschaedigt{"fremde Trigger oder Sichten"_w};
    if (!vorhanden.empty() && version == schema_.version && vorhanden != erwartet)
        throw Beschaedigt{"unbekannter Aufbau"_w};

    // A file that turns out damaged on its way up is rolled back unchanged.
    if (vorhanden.empty()) {
        legeAn();
    } else if (version < schema_.version) {
        hebeAn(version);
    }
    // Every program of the user reads it while one writes, and a program
    // that is killed leaves it whole.
    fuehreAus("PRAGMA journal_mode=WAL");
    fuehreAus("PRAGMA synchronous=FULL");
    dauerhaft_ = true;
}

void Journaldatenbank::legeAn() {
    Schreibvorgang w(*this, true);
    // Another program of the user may have made it since it was read.
    const Objekte jetzt = objekte(*this);
    if (!jetzt.empty()) {
        if (jetzt != objekteDes(schema_.text)) throw Beschaedigt{"unbekannter Aufbau"_w};
        return;
    }
    legeSchemaAn();
    setzeVersion();
    w.fertig();
}

void Journaldatenbank::legeSchemaAn() {
    starte();
    char* meldung = nullptr;
    const int rc = sqlite3_exec(db_, schema_.text.c_str(), nullptr, nullptr, &meldung);
    if (rc != SQLITE_OK) {
        const std::string m = meldung ? meldung : sqlite3_errmsg(db_);
        sqlite3_free(meldung);
        fehler(rc, m);
    }
}

void Journaldatenbank::hebeAn(int version) {
    Schreibvorgang w(*this, true);
    if (!schema_.aufwerten || !schema_.aufwerten(*this, version))
        throw Beschaedigt{"ältere Version "_w + std::to_string(version)};
    // What the upgrade left out of the schema is made now; a text that
    // makes only what is missing changes nothing else.
    legeSchemaAn();
    if (objekte(*this) != objekteDes(schema_.text)) throw Beschaedigt{"unbekannter Aufbau"_w};
    setzeVersion();
    w.fertig();
}

void Journaldatenbank::setzeVersion() {
    // A pragma takes no parameter; the version is the program's own number.
    fuehreAus(("PRAGMA user_version = " + std::to_string(schema_.version)).c_str());
}

fs::path Journaldatenbank::legeBeiseite(const std::string& grund) {
    const std::string name = datei_.string() + ".beschädigt-" + zeitstempel();
    for (int n = 1;; ++n) {
        fs::path ziel(n == 1 ? name : name + "-" + std::to_string(n));
        // An earlier one is never overwritten, nor one of its companions.
        if (std::any_of(Begleiter.begin(), Begleiter.end(), [&](const char* e) { return steht(mitEndung(ziel, e)); }))
            continue;
        for (const char* endung : Begleiter) {
            const fs::path von = mitEndung(datei_, endung);
            if (!steht(von)) continue;
            const auto ec = zt::platform::files().rename(von, mitEndung(ziel, endung));
            if (ec == std::errc::file_exists && *endung == '\0') break;  // taken since: the next name
            if (ec)
                throw JournalFehler(unbrauchbar(datei_, grund) + " und kann nicht beiseitegelegt werden: "_w +
                                    zt::text::fromUtf8Lossy(ec.message()) + "."_w + ohneJournal());
        }
        if (!steht(datei_)) return ziel;
    }
}

void Journaldatenbank::schliesse() noexcept {
    for (auto& [sql, g] : anweisungen_) sqlite3_finalize(g.s);
    anweisungen_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    oeffnet_ = false;
}

// --- waiting and deadlines -------------------------------------------------

void Journaldatenbank::neuerLauf() { gewartet_ = std::chrono::milliseconds{0}; }

void Journaldatenbank::starte() { beginn_ = std::chrono::steady_clock::now(); }

bool Journaldatenbank::warteAufSperre() {
    if (gewartet_ >= optionen_.wartezeit) return false;
    const auto schritt = std::min(Warteschritt, optionen_.wartezeit - gewartet_);
    optionen_.warte(schritt);
    gewartet_ += schritt;
    // A statement's deadline counts its work, not its wait.
    starte();
    return true;
}

void Journaldatenbank::fehler(int rc, const std::string& meldung) {
    const int art = rc & 0xff;
    if (art == SQLITE_BUSY || art == SQLITE_LOCKED)
        throw JournalGesperrt("Das Ablagejournal "_w + genannt(datei_) +
                              " ist von einem anderen Programm gesperrt. Die Nachrichten dieses Laufs werden ohne "
                              "das Ablagejournal abgelegt; der nächste Lauf versucht es wieder."_w);
    if (oeffnet_ && sagtBeschaedigt(rc)) throw Beschaedigt{grundFuer(rc, meldung)};
    throw JournalFehler("Das Ablagejournal ist gestört: "_w + zt::text::fromUtf8Lossy(meldung));
}

// --- statements ------------------------------------------------------------

void Journaldatenbank::fuehreAus(const char* sql) { Anweisung(*this, sql).fuehreAus(); }

Journaldatenbank::Anweisung::Anweisung(Journaldatenbank& db, const char* sql) : db_(db) {
    // Preparing reads the schema, under the same deadline.
    db_.starte();
    auto [it, neu] = db_.anweisungen_.try_emplace(sql);
    // A statement used twice at once gets a second one of its own.
    const bool eigen = !neu && it->second.belegt;
    if (neu || eigen) {
        const int rc = sqlite3_prepare_v3(db_.db_, sql, -1, eigen ? 0 : SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
        if (rc != SQLITE_OK) {
            const std::string meldung = sqlite3_errmsg(db_.db_);
            sqlite3_finalize(s_);
            if (neu) db_.anweisungen_.erase(it);
            db_.fehler(rc, meldung);
        }
        if (eigen) return;
        it->second.s = s_;
    }
    s_ = it->second.s;
    it->second.belegt = true;
    gehalten_ = &it->second;
}

Journaldatenbank::Anweisung::~Anweisung() {
    if (!gehalten_) {
        sqlite3_finalize(s_);
        return;
    }
    // Reset, it holds no read transaction open that would keep other
    // programs' writes from being checkpointed.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    gehalten_->belegt = false;
}

Journaldatenbank::Anweisung& Journaldatenbank::Anweisung::text(int i, std::string_view t) {
    sqlite3_bind_blob(s_, i, t.empty() ? "" : t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    return *this;
}

Journaldatenbank::Anweisung& Journaldatenbank::Anweisung::zahl(int i, std::int64_t z) {
    sqlite3_bind_int64(s_, i, z);
    return *this;
}

bool Journaldatenbank::Anweisung::schritt() {
    db_.starte();
    const int r = sqlite3_step(s_);
    if (r == SQLITE_ROW) return true;
    if (r == SQLITE_DONE) return false;
    const std::string meldung = sqlite3_errmsg(db_.db_);
    sqlite3_reset(s_);
    db_.fehler(r, meldung);
}

void Journaldatenbank::Anweisung::fuehreAus() {
    while (schritt()) {
    }
    sqlite3_reset(s_);
}

std::int64_t Journaldatenbank::Anweisung::zahlSpalte(int i) const { return sqlite3_column_int64(s_, i); }

std::string Journaldatenbank::Anweisung::textSpalte(int i) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
}

// --- write transactions ----------------------------------------------------

Journaldatenbank::Schreibvorgang::Schreibvorgang(Journaldatenbank& db, bool dauerhaft) : db_(db) {
    if (dauerhaft != db_.dauerhaft_) {
        db_.fuehreAus(dauerhaft ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        db_.dauerhaft_ = dauerhaft;
    }
    db_.fuehreAus("BEGIN IMMEDIATE");
}

Journaldatenbank::Schreibvorgang::~Schreibvorgang() {
    // SQLite has rolled back already after some errors.
    if (!fertig_ && sqlite3_get_autocommit(db_.db_) == 0) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Journaldatenbank::Schreibvorgang::fertig() {
    db_.fuehreAus("COMMIT");
    fertig_ = true;
}

}  // namespace zt::engine
