#pragma once
// Filing a message whose content is a stored media file: fax (.tif), voice
// and audio (.wav), video (.avi). The stored file is copied into the
// temporary folder under its document extension and filed as one ELO
// document; the message's text becomes the additional text of video and
// audio messages.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zettory/common/types.h"
#include "zettory/engine/dispatch.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// Where a media type's stored file lies and what its document is called.
struct MedienArt {
    std::string_view dokumentTyp;    // the ELO document type text
    std::string_view quellEndung;    // extension of the stored file
    std::string_view zielEndung;     // extension of the copy filed
    bool mitZusatztext;              // the message text becomes the additional text
};

// The media description of a type (3, 5, 9, 10); nullptr for other types.
const MedienArt* gibMedienArt(std::uint8_t typ);

// Files one media message whose entry the dispatcher opened, as the
// caller's order says; results as for uebernehmeNachricht. The user name
// comes from the run context's account. A document that an earlier attempt
// filed (the filing journal) is not filed again.
bool uebernehmeFax(zt::automation::ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                   Ablagefolgen& folgen);

}  // namespace zt::engine
