#pragma once
// Each stand-in keeps its world in a folder of its own below the stand-in
// home (zt::platform::homeFolder()): its database and its ordinary files.
#include <filesystem>

namespace zt::standin {

// "<home>/<name>", created (mode 0700) when missing.
std::filesystem::path standinFolder(const char* name);
// The database file of a stand-in: "<home>/<name>/state.db".
std::filesystem::path stateFile(const char* name);

}  // namespace zt::standin
