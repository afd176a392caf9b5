#pragma once
// The server's client library, of which the system uses one function: it
// exports a mail item as an .eml file and tells where it wrote it. No library
// is loaded by name; the server component installs the function here. While
// none is installed, every .eml export fails, silently.
#include <filesystem>
#include <functional>
#include <optional>

#include "zettory/platform/automation.h"

namespace zt::common {

// The path of the .eml file written for the mail item, or nullopt when the
// export failed.
using EmlFromMailItem =
    std::function<std::optional<std::filesystem::path>(const zt::automation::ObjectPtr& mailItem)>;

// Installs the function (an empty function removes it).
void setzeEmlFromMailItem(EmlFromMailItem fn);
// True while a function is installed.
bool hatEmlFromMailItem();

}  // namespace zt::common
