#include "zettory/engine/filing_state.h"

#include <memory>
#include <utility>
#include <vector>

namespace zt::engine {

using elo::Ablageschritt;
using elo::Dokumentfortschritt;

namespace {

// The archive's name, asked of the client object once per run.
struct Archivname {
    std::weak_ptr<automation::Object> elo;
    std::string name;
};

Archivname& gemerkterArchivname() {
    static Archivname a;
    return a;
}

std::string archivName(const automation::ObjectPtr& elo) {
    Archivname& a = gemerkterArchivname();
    if (!elo) return {};
    if (!a.elo.expired() && a.elo.lock() == elo) return a.name;
    try {
        a.name = elo->get("GetArcName").asText();
        a.elo = elo;
        return a.name;
    } catch (const automation::Failure&) {
        // Unknown now: the documents are still confirmed one by one.
        return {};
    }
}

// Rows of this message, written for this archive; an archive that either
// side does not know makes no difference.
bool selbeNachricht(const Nachrichtmerkmale& journal, const Nachrichtmerkmale& jetzt) {
    return journal.kennung == jetzt.kennung &&
           (journal.archiv.empty() || jetzt.archiv.empty() || journal.archiv == jetzt.archiv);
}

}  // namespace

std::string nachrichtKennung(std::string_view betreff, std::string_view datum, std::string_view uhrzeit) {
    std::string kennung(betreff);
    kennung += '\x1F';
    kennung += datum;
    kennung += ' ';
    kennung += uhrzeit;
    return kennung;
}

Ablagestand::Ablagestand(automation::ObjectPtr elo, std::string nachricht, bool markiert, std::string kennung)
    : elo_(std::move(elo)), nachricht_(std::move(nachricht)), merkmale_{std::move(kennung), archivName(elo_)} {
    try {
        stand_ = journal().lies(nachricht_);
    } catch (const JournalGesperrt&) {
        // Another program keeps the journal from being read: what it knows
        // of the message is unknown, and filing it now could file again what
        // an earlier attempt filed. The message waits for a later run.
        aufgeschoben_ = true;
        return;
    } catch (const JournalFehler&) {
        // Without the journal the message is filed as a whole.
        return;
    }
    try {
        if (!stand_.leer() && (markiert || !selbeNachricht(stand_.merkmale, merkmale_))) {
            stand_ = {};
            journal().erledigt(nachricht_);
        }
    } catch (const JournalFehler&) {
        // The rows that stay are dropped again at the next attempt.
    }
}

const std::optional<Dokumentfortschritt>& Ablagestand::bestaetigt(std::int32_t stelle, std::string_view name) {
    static const std::optional<Dokumentfortschritt> nichtsAbgelegt = Dokumentfortschritt{};
    auto it = stand_.dokumente.find(stelle);
    // Nothing on record, or the row of another attachment at this place.
    if (it == stand_.dokumente.end() || it->second.name != name) return nichtsAbgelegt;
    if (auto schon = bestaetigt_.find(stelle); schon != bestaetigt_.end()) return schon->second;
    std::optional<Dokumentfortschritt>& ergebnis = bestaetigt_[stelle];
    ergebnis = Dokumentfortschritt{};
    JournalDokument& d = it->second;
    if (d.schritt >= Ablageschritt::Gespeichert && d.id > 0) {
        std::int32_t ordner = 0;
        const auto da = elo::dokumentVorhanden(elo_, d.id, d.schritt == Ablageschritt::Gespeichert ? &ordner : nullptr);
        if (!da) {
            ergebnis.reset();
            return ergebnis;
        }
        if (!*da) {
            // Removed from the archive since: filed again.
            vergiss(stelle);
            return ergebnis;
        }
        if (d.schritt == Ablageschritt::Gespeichert && ordner > 0) {
            // Filed from the postbox meanwhile, by the user or by a move whose
            // record a power failure took: it goes on from its folder.
            d.schritt = Ablageschritt::AmZiel;
            d.ziel = ordner;
            schreibe(stelle, false);
        }
    }
    ergebnis->schritt = d.schritt;
    ergebnis->id = d.id;
    ergebnis->ziel = d.ziel;
    return ergebnis;
}

bool Ablagestand::archivGibtAuskunft() {
    // Deferred: what the journal knows of the message is unknown, so
    // nothing of it can be confirmed, and nothing is filed.
    if (aufgeschoben_) return false;
    if (auskunft_) return *auskunft_;
    std::vector<std::pair<std::int32_t, std::string>> zeilen;
    for (const auto& [stelle, d] : stand_.dokumente) zeilen.emplace_back(stelle, d.name);
    auskunft_ = true;
    for (const auto& [stelle, name] : zeilen) {
        if (!bestaetigt(stelle, name)) {
            auskunft_ = false;
            break;
        }
    }
    return *auskunft_;
}

void Ablagestand::andereDokumente(std::int32_t stelle, std::string_view name, Dokumentfortschritt& f) const {
    for (const auto& [s, d] : stand_.dokumente) {
        if (s == stelle) continue;
        if (d.id > 0)
            f.vergeben.push_back(d.id);
        else if (d.schritt >= Ablageschritt::Gespeichert && d.name == name)
            ++f.gesucht;
    }
}

bool Ablagestand::gespeichert(std::int32_t stelle, std::string_view name) {
    // Without an answer nothing is filed (lege), and nothing needs the file.
    if (!archivGibtAuskunft()) return true;
    const auto& bekannt = bestaetigt(stelle, name);
    // A stored document whose id the archive never told may have to be
    // stored once more.
    return !bekannt || (bekannt->schritt >= Ablageschritt::Gespeichert && bekannt->id > 0);
}

bool Ablagestand::lege(std::int32_t stelle, std::string_view name, std::int32_t& id,
                       const std::function<bool(Dokumentfortschritt&, std::int32_t&)>& ablegen) {
    // An archive that cannot be asked about a document the journal names
    // confirms nothing, and nothing of the message is filed beside what it
    // may hold.
    if (!archivGibtAuskunft()) return false;
    const auto& bekannt = bestaetigt(stelle, name);
    if (!bekannt) return false;
    if (bekannt->schritt == Ablageschritt::Fertig) {
        id = bekannt->ziel != 0 ? bekannt->id : 0;
        return true;
    }
    Dokumentfortschritt f = *bekannt;
    JournalDokument& d = stand_.dokumente[stelle];
    if (f.schritt == Ablageschritt::Keiner && d.name != name) d = JournalDokument{std::string(name)};
    andereDokumente(stelle, name, f);
    f.notiere = [this, stelle, &d](const Dokumentfortschritt& s) {
        d.schritt = s.schritt;
        d.id = s.id;
        d.ziel = s.ziel;
        // The store is recorded at once, which a kill or a stop does not
        // take back; it and the id told right after are on disk before the
        // archive is asked for the move.
        schreibe(stelle, s.festschreiben);
    };
    if (ablegen(f, id)) return true;
    if (!f.unauffindbar || d.ersetzt || !elo::nenntDokumentIds(elo_)) return false;

    // The archive holds a copy whose id it never told, and the copy is not
    // found where it was filed: one more copy takes its place, once, and only
    // while the archive tells ids again.
    d = JournalDokument{std::string(name)};
    d.ersetzt = true;
    schreibe(stelle, true);
    Dokumentfortschritt neu;
    andereDokumente(stelle, name, neu);
    neu.notiere = f.notiere;
    return ablegen(neu, id);
}

void Ablagestand::vergiss(std::int32_t stelle) {
    stand_.dokumente.erase(stelle);
    if (stelle == Hauptdokument) {
        for (auto& [s, d] : stand_.dokumente) d.verknuepft = false;
        stand_.verweise.clear();
    }
    try {
        journal().vergiss(nachricht_, stelle);
    } catch (const JournalFehler&) {
        // This attempt files it again all the same.
    }
}

void Ablagestand::schreibe(std::int32_t stelle, bool dauerhaft) {
    try {
        journal().notiere(nachricht_, merkmale_, stelle, stand_.dokumente.at(stelle), dauerhaft);
    } catch (const JournalFehler&) {
        // Without the journal the document is filed all the same; only a
        // later attempt may no longer know how far it got.
    }
}

bool Ablagestand::verknuepft(std::int32_t stelle) const {
    auto it = stand_.dokumente.find(stelle);
    return it != stand_.dokumente.end() && it->second.verknuepft;
}

void Ablagestand::notiereVerknuepft(std::int32_t stelle) {
    stand_.dokumente[stelle].verknuepft = true;
    try {
        journal().verknuepft(nachricht_, stelle);
    } catch (const JournalFehler&) {
        // The link is made; this run still knows it.
    }
}

bool Ablagestand::verwiesen(std::string_view empfaenger) const {
    return stand_.verweise.contains(std::string(empfaenger));
}

void Ablagestand::notiereVerwiesen(std::string_view empfaenger) {
    stand_.verweise.emplace(empfaenger);
    try {
        journal().verwiesen(nachricht_, empfaenger);
    } catch (const JournalFehler&) {
        // The reference is made; this run still knows it.
    }
}

void vergesseArchivname() { gemerkterArchivname() = {}; }

void vergesseNachricht(const std::string& nachricht) noexcept {
    try {
        journal().erledigt(nachricht);
    } catch (const JournalFehler&) {
        // Rows that stay behind are recognised by the mark at the next attempt.
    }
}

}  // namespace zt::engine
