#include "zettory/engine/filing_state.h"

#include <utility>

namespace zt::engine {

Ablagestand::Ablagestand(std::string nachricht, bool markiert) : nachricht_(std::move(nachricht)) {
    try {
        stand_ = journal().lies(nachricht_);
        if (markiert && !stand_.leer()) {
            stand_ = {};
            journal().erledigt(nachricht_);
        }
    } catch (const JournalFehler&) {
        // Without the journal the message is filed as a whole.
        stand_ = {};
    }
}

bool Ablagestand::vorhanden(std::int32_t stelle, std::string_view name) const {
    auto it = stand_.dokumente.find(stelle);
    return it != stand_.dokumente.end() && it->second.name == name;
}

bool Ablagestand::lege(std::int32_t stelle, std::string_view name, std::int32_t& id,
                       const std::function<bool(std::int32_t&)>& ablegen) {
    if (vorhanden(stelle, name)) {
        id = stand_.dokumente[stelle].id;
        return true;
    }
    try {
        journal().beginne(nachricht_, stelle, name);
    } catch (const JournalFehler&) {
        // Without the journal the document is filed all the same; only a
        // second filing after a crash is no longer guarded against.
    }
    if (!ablegen(id)) return false;
    try {
        journal().abgelegt(nachricht_, stelle, id);
    } catch (const JournalFehler&) {
        // As above: the document is filed, this run still knows it.
    }
    stand_.dokumente[stelle] = JournalDokument{std::string(name), id, false};
    return true;
}

bool Ablagestand::verknuepft(std::int32_t stelle) const {
    auto it = stand_.dokumente.find(stelle);
    return it != stand_.dokumente.end() && it->second.verknuepft;
}

void Ablagestand::notiereVerknuepft(const std::vector<std::int32_t>& stellen, bool verwiesen) {
    if (stellen.empty() && !verwiesen) return;
    for (std::int32_t s : stellen) stand_.dokumente[s].verknuepft = true;
    if (verwiesen) stand_.verwiesen = true;
    try {
        journal().verknuepft(nachricht_, stellen, verwiesen);
    } catch (const JournalFehler&) {
        // The links are made; this run still knows it.
    }
}

void vergesseNachricht(const std::string& nachricht) noexcept {
    try {
        journal().erledigt(nachricht);
    } catch (const JournalFehler&) {
        // Rows that stay behind are recognised by the mark at the next attempt.
    }
}

}  // namespace zt::engine
