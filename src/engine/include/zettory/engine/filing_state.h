#pragma once
// The journal as one step of filing a message: what earlier attempts did
// with it is taken from the journal, confirmed with the archive, and the
// filing goes on from there; each step of this attempt goes into the journal
// as it is done. A journal that fails is passed over: the message is then
// filed as it would be without one.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zettory/elo/elo.h"
#include "zettory/engine/filing_journal.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// What tells a message from another one that the server later gives the same
// path: its subject and its time stamp.
std::string nachrichtKennung(std::string_view betreff, std::string_view datum, std::string_view uhrzeit);

class Ablagestand {
public:
    // markiert: the entry carries the archived mark already (a structure
    // transfer that takes marked messages again, a single message filed once
    // more). Whatever the journal still holds of it belongs to a filing that
    // was completed and marked; it is dropped and the message filed afresh.
    // So are rows written for another message under the same path (another
    // kennung) or into another archive than the one the client shows now.
    // A journal that another program keeps from being read defers the
    // message: nothing of it is filed in this attempt.
    Ablagestand(zt::automation::ObjectPtr elo, std::string nachricht, bool markiert, std::string kennung);

    // Whether the archive holds the document at this place under this name
    // already and has told its id, so that its file is not needed any more;
    // also when the archive cannot be asked now (lege then fails).
    bool gespeichert(std::int32_t stelle, std::string_view name);

    // The document at this place, under this name: filed through ablegen
    // (the filing call, told where to go on from, which sets id and tells
    // whether every step was done), going on where an earlier attempt left
    // it; a document the archive confirms as done is not touched. True when
    // it is in the archive with every step done; id is then its id (0 for a
    // document in the postbox). While the archive cannot be asked about any
    // document the journal names, no document of the message is filed.
    bool lege(std::int32_t stelle, std::string_view name, std::int32_t& id,
              const std::function<bool(zt::elo::Dokumentfortschritt&, std::int32_t&)>& ablegen);

    // Whether the attachment at this place is linked to the main document.
    bool verknuepft(std::int32_t stelle) const;
    void notiereVerknuepft(std::int32_t stelle);
    // Whether the reference for this recipient is made.
    bool verwiesen(std::string_view empfaenger) const;
    void notiereVerwiesen(std::string_view empfaenger);

private:
    // The document at this place as the archive confirms it: the step to go
    // on from (Keiner when it was never stored, or is gone); nothing when the
    // archive cannot be asked.
    const std::optional<zt::elo::Dokumentfortschritt>& bestaetigt(std::int32_t stelle, std::string_view name);
    // Whether the archive confirmed or denied every document the journal
    // names; asked once, before anything of the message is filed.
    bool archivGibtAuskunft();
    // What a look-up of the document at this place must know of the
    // message's other documents (Dokumentfortschritt::vergeben, gesucht).
    void andereDokumente(std::int32_t stelle, std::string_view name, zt::elo::Dokumentfortschritt& f) const;
    void vergiss(std::int32_t stelle);
    void schreibe(std::int32_t stelle, bool dauerhaft);

    zt::automation::ObjectPtr elo_;
    std::string nachricht_;
    Nachrichtmerkmale merkmale_;
    JournalStand stand_;
    std::map<std::int32_t, std::optional<zt::elo::Dokumentfortschritt>> bestaetigt_;
    // The journal could not be read: nothing of the message is filed now.
    bool aufgeschoben_ = false;
    std::optional<bool> auskunft_;
};

// A new run asks the client for its archive's name again: the user may have
// switched it to another archive since.
void vergesseArchivname();

// The message is marked archived: the journal drops what it kept of it.
void vergesseNachricht(const std::string& nachricht) noexcept;

}  // namespace zt::engine
