#pragma once
// The communication server's stand-in, reached like the real one:
// zt::automation::createObject("BSOBJAPILib.QuorvexAPI"). Programs and tests
// call registerServerStandin() once at start.
#include <filesystem>
#include <optional>
#include <string_view>

#include "zettory/platform/automation.h"

namespace zt::standin {

inline constexpr std::string_view kServerProgId = "BSOBJAPILib.QuorvexAPI";

// Registers the server's ProgID and, unless the stand-in's state says the
// client library is missing, installs its .eml export in the client-library
// seam of the common layer.
void registerServerStandin();

// The client library's export: writes an RFC 5322 message of the mail item
// into this program's private folder below the server stand-in's export
// folder and answers its path; nullopt when the library is switched off, a
// fault rule refuses it, or the item is no mail. registerServerStandin()
// removes the private folders that killed programs left there.
std::optional<std::filesystem::path> emlFromMailItem(const automation::ObjectPtr& mailItem);

}  // namespace zt::standin
