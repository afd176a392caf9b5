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

// Files one media message whose entry the dispatcher opened. Arguments as for
// uebernehmeNachricht; fields and entry are the entry's "Fields" collection
// and the entry itself. The user name comes from the run context's account.
bool uebernehmeFax(zt::automation::ObjectPtr& elo, const zt::automation::ObjectPtr& fields,
                   const zt::automation::ObjectPtr& entry, const std::filesystem::path& tempFolder,
                   const std::string& msgId, std::uint8_t typ, bool automatic, std::int32_t target,
                   std::int32_t status, bool& moveToTrash, bool& skipped, const zt::common::TBCCsList* bccList,
                   bool selFolder, const std::string& script);

}  // namespace zt::engine
