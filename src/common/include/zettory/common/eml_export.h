#pragma once
// The .eml export of a mail item through the server's client library
// (installed with setzeEmlFromMailItem, client_library.h).
#include <filesystem>

#include "zettory/platform/automation.h"

namespace zt::common {

// True when the .eml of the mail item stands under target afterwards. A file
// already under target is deleted first. Without the client library: false,
// silently.
bool speichereEml(const zt::automation::ObjectPtr& mailItem, const std::filesystem::path& target);

}  // namespace zt::common
