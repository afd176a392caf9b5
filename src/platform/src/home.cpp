#include "zettory/platform/home.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "zettory/platform/env.h"

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> setPath(const char* name) {
    auto value = currentEnvironment()->localPath(name);
    if (!value || value->empty()) return std::nullopt;
    return *value;
}

fs::path userHome() {
    if (auto home = setPath("HOME")) return *home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    throw fs::filesystem_error("Der Benutzerordner ist unbekannt", std::make_error_code(std::errc::no_such_file_or_directory));
}

// Creates every missing folder of the path with mode 0700: the stand-in world
// holds the user's settings and messages and is no one else's business.
// Existing folders are left as they are.
const fs::path& ensureFolder(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("Ordner kann nicht angelegt werden", partial,
                                       std::error_code(errno, std::generic_category()));
    }
    if (!fs::is_directory(folder))
        throw fs::filesystem_error("Ordner kann nicht angelegt werden", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    return folder;
}

fs::path homeWithoutCreating() {
    if (auto home = setPath("ZETTORY_HOME")) return fs::absolute(*home);
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
    if (auto data = setPath("XDG_DATA_HOME"); data && data->is_absolute()) return *data / "zettory";
    return userHome() / ".local" / "share" / "zettory";
}

}  // namespace

fs::path homeFolder() {
    fs::path home = homeWithoutCreating();
    ensureFolder(home);
    return home;
}

fs::path runtimeFolder() {
    auto chosen = setPath("ZETTORY_RUNTIME");
    fs::path runtime = chosen ? fs::absolute(*chosen) : homeFolder() / "run";
    ensureFolder(runtime);
    return runtime;
}

fs::path homeSubfolderPath(const char* name) { return homeWithoutCreating() / name; }

fs::path homeSubfolder(const char* name) {
    fs::path folder = homeFolder() / name;
    ensureFolder(folder);
    return folder;
}

}  // namespace zt::platform
