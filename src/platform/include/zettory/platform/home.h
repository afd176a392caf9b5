#pragma once
// The home of the stand-in world: $ZETTORY_HOME, or "zettory" below the
// user's data folder ($XDG_DATA_HOME or ~/.local/share). The registry file,
// the runtime folder (unless $ZETTORY_RUNTIME names one) and the stand-ins'
// folders live there. Folders are created (mode 0700) on first use.
#include <filesystem>

namespace zt::platform {

std::filesystem::path homeFolder();
std::filesystem::path runtimeFolder();
// A folder below the home, created when missing ("registry", "server", "elo").
std::filesystem::path homeSubfolder(const char* name);
// The same folder's path, without creating anything: for readers, which must
// not make folders just to find that there is nothing to read.
std::filesystem::path homeSubfolderPath(const char* name);

}  // namespace zt::platform
