// What the journal makes of its file: a damaged one moved aside and made
// anew, a newer one left alone, a lock waited for once per run, and the
// user told.
#include "zettory/engine/journal_database.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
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
using DatabaseError = zt::platform::DatabaseError;

namespace {

// The files SQLite keeps beside the database; they go where it goes.
constexpr std::array<const char*, 4> Begleiter = {"", "-wal", "-shm", "-journal"};

// A wait for a lock sleeps in short steps, so that a lock let go is taken soon.
constexpr std::chrono::milliseconds Warteschritt{20};

fs::path mitEndung(const fs::path& datei, std::string_view endung) { return {datei.string() + std::string(endung)}; }

bool steht(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

std::string genannt(const fs::path& p) { return "„"_w + zt::text::fromUtf8Lossy(p.string()) + "“"_w; }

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

// The failures by which the platform says that the file is not one the
// journal can use.
bool beschaedigt(DatabaseError::Kind art) {
    using Art = DatabaseError::Kind;
    switch (art) {
        case Art::Corrupt:
        case Art::NotADatabase:
        case Art::ReadOnly:
        case Art::ShortRead:
        case Art::NotPlainFile:
        case Art::Layout:
            return true;
        default:
            return false;
    }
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

Journaldatenbank::Journaldatenbank(fs::path datei, zt::platform::Schema schema, JournalOptionen optionen)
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

std::optional<std::string> Journaldatenbank::oeffneGeprueft() {
    const bool vorhanden = steht(datei_);
    zt::platform::DatabaseOptions o;
    o.distrustContent = true;
    o.waitForLock = [this] { return warteAufSperre(); };
    o.statementDeadline = optionen_.frist;
    try {
        auto db = std::make_unique<zt::platform::Database>(datei_, std::move(o));
        if (db->readOnly()) return "nicht beschreibbar"_w;
        db->adoptSchema(schema_);
        db_ = std::move(db);
        return std::nullopt;
    } catch (const zt::platform::NewerSchema& e) {
        throw JournalNeuer("Das Ablagejournal "_w + genannt(datei_) + " stammt von einer neueren Version des "_w +
                           "Programms (Version "_w + std::to_string(e.fileVersion()) + ", diese kennt bis Version "_w +
                           std::to_string(e.knownVersion()) + "). Es bleibt unverändert."_w + ohneJournal());
    } catch (const DatabaseError& e) {
        if (beschaedigt(e.kind())) return e.reason();
        // The opening reads the file first.
        if (e.kind() != DatabaseError::Kind::CannotOpen) fehler(e, true);
        if (vorhanden) return "nicht zu öffnen"_w;
        throw JournalFehler("Das Ablagejournal "_w + genannt(datei_) + " kann nicht geöffnet werden: "_w + e.reason());
    }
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

// --- waiting and failures --------------------------------------------------

bool Journaldatenbank::warteAufSperre() {
    if (gewartet_ >= optionen_.wartezeit) return false;
    const auto schritt = std::min(Warteschritt, optionen_.wartezeit - gewartet_);
    optionen_.warte(schritt);
    gewartet_ += schritt;
    return true;
}

void Journaldatenbank::fehler(const DatabaseError& e, bool lesend) const {
    if (e.kind() != DatabaseError::Kind::Busy)
        throw JournalFehler("Das Ablagejournal ist gestört: "_w + e.reason());
    // A journal that cannot be read may know of any message: none is filed
    // beside what it knows. One that cannot be written still tells what
    // earlier runs did.
    if (lesend)
        throw JournalGesperrt("Das Ablagejournal "_w + genannt(datei_) +
                              " ist von einem anderen Programm gesperrt und kann nicht gelesen werden. Die "
                              "Nachrichten werden in diesem Lauf nicht abgelegt; der nächste Lauf versucht es wieder."_w);
    throw JournalGesperrt("Das Ablagejournal "_w + genannt(datei_) +
                          " ist von einem anderen Programm gesperrt. Die Nachrichten dieses Laufs werden ohne "
                          "das Ablagejournal abgelegt; der nächste Lauf versucht es wieder."_w);
}

}  // namespace zt::engine
