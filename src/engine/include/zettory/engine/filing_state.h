#pragma once
// The journal as one step of filing a message: what earlier attempts filed
// of it is taken from the journal, and what this attempt files goes into it
// before and after each filing call. A journal that fails is passed over:
// the message is then filed as it would be without one.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/engine/filing_journal.h"

namespace zt::engine {

class Ablagestand {
public:
    // markiert: the entry carries the archived mark already (a structure
    // transfer that takes marked messages again, a single message filed once
    // more). Whatever the journal still holds of it belongs to a filing that
    // was completed and marked; it is dropped and the message filed afresh.
    Ablagestand(std::string nachricht, bool markiert);

    // Whether an earlier attempt filed the document at this place under this name.
    bool vorhanden(std::int32_t stelle, std::string_view name) const;

    // The document at this place: filed through ablegen (the filing call,
    // which sets id and tells whether the document was filed) unless an
    // earlier attempt filed it. True when the document is in the archive;
    // id is then its id (0 for a document in the postbox).
    bool lege(std::int32_t stelle, std::string_view name, std::int32_t& id,
              const std::function<bool(std::int32_t&)>& ablegen);

    // Whether the attachment at this place is linked to the main document.
    bool verknuepft(std::int32_t stelle) const;
    // Whether the references for the further recipients are made.
    bool verwiesen() const { return stand_.verwiesen; }
    // The links of these places and, with verwiesen, the references were made now.
    void notiereVerknuepft(const std::vector<std::int32_t>& stellen, bool verwiesen);

private:
    std::string nachricht_;
    JournalStand stand_;
};

// The message is marked archived: the journal drops what it kept of it.
void vergesseNachricht(const std::string& nachricht) noexcept;

}  // namespace zt::engine
