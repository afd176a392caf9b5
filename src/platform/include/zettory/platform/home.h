#pragma once
// The home of the stand-in world: $ZETTORY_HOME, or "zettory" below the
// user's data folder ($XDG_DATA_HOME or ~/.local/share). The registry file
// and the stand-ins' folders live there. Folders are created (mode 0700) on
// first use.
//
// The runtime folder, where the running programs of one home meet on the
// instance bus (their sockets): $ZETTORY_RUNTIME when set; else
// "zettory-<short hash of the home's path>" in the session's runtime folder
// ($XDG_RUNTIME_DIR) when that is a private folder of this user and the
// subfolder is missing or private too; else "run" in the home.
//
// The lock folder, where the lock files of named mutexes live:
// $ZETTORY_RUNTIME when set, else "run" in the home, so that a lock holds
// for every program that works on the home.
#include <filesystem>

namespace zt::platform {

std::filesystem::path homeFolder();
// Creates the runtime folder (and the home below it) when missing.
std::filesystem::path runtimeFolder();
// Where the runtime folder is, without creating anything.
std::filesystem::path runtimeFolderLocation();
// Creates the lock folder (and the home below it) when missing.
std::filesystem::path lockFolder();
// A folder below the home, created when missing ("registry", "server", "elo").
std::filesystem::path homeSubfolder(const char* name);
// The same folder's path, without creating anything: for readers, which must
// not make folders just to find that there is nothing to read.
std::filesystem::path homeSubfolderPath(const char* name);

}  // namespace zt::platform
