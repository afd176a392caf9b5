/*
 * Maps a name to its folder below the home directory, and to the state.db file inside that folder.
 */
#include "zettory/standin/home.h"

#include "zettory/platform/home.h"

namespace zt::standin {

std::filesystem::path standinFolder(const char* name) { return platform::homeSubfolder(name); }

std::filesystem::path stateFile(const char* name) { return standinFolder(name) / "state.db"; }

}  // namespace zt::standin
