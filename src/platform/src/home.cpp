#include "zettory/platform/home.h"

#include <cerrno>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "short_hash.h"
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

bool isPrivateFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The session's runtime folder when it is one the programs may trust: an
// absolute path to a folder of this user that no one else may enter. It is
// local to the machine, so everything in it belongs to a program that runs
// here. Every home of the user shares it (a demo world beside the real
// one): the programs of one home meet in a subfolder named after the home,
// so that a stop for one never reaches the programs of another. A subfolder
// that is there already but cannot be used (another owner, open to others,
// a link, a file) is passed over as a missing session folder is.
std::optional<fs::path> sessionRuntimeFolder() {
    auto xdg = setPath("XDG_RUNTIME_DIR");
    if (!xdg || !xdg->is_absolute()) return std::nullopt;
    struct stat st {};
    if (::stat(xdg->c_str(), &st) != 0 || !isPrivateFolder(st)) return std::nullopt;
    // The home by its canonical path: a link to it is the same home.
    std::error_code ec;
    fs::path home = fs::weakly_canonical(homeWithoutCreating(), ec);
    if (ec) home = homeWithoutCreating();
    const fs::path folder = *xdg / ("zettory-" + detail::shortHash(home.native()));
    if (::lstat(folder.c_str(), &st) == 0 && !isPrivateFolder(st)) return std::nullopt;
    return folder;
}

}  // namespace

fs::path homeFolder() {
    fs::path home = homeWithoutCreating();
    ensureFolder(home);
    return home;
}

fs::path runtimeFolderLocation() {
    if (auto chosen = setPath("ZETTORY_RUNTIME")) return fs::absolute(*chosen);
    if (auto session = sessionRuntimeFolder()) return *session;
    return homeWithoutCreating() / "run";
}

fs::path runtimeFolder() {
    fs::path runtime = runtimeFolderLocation();
    ensureFolder(runtime);
    return runtime;
}

fs::path lockFolder() {
    auto chosen = setPath("ZETTORY_RUNTIME");
    fs::path locks = chosen ? fs::absolute(*chosen) : homeWithoutCreating() / "run";
    ensureFolder(locks);
    return locks;
}

fs::path homeSubfolderPath(const char* name) { return homeWithoutCreating() / name; }

fs::path homeSubfolder(const char* name) {
    fs::path folder = homeFolder() / name;
    ensureFolder(folder);
    return folder;
}

}  // namespace zt::platform
