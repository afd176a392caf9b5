/*
 * Opens the runtime folder as a directory handle and refuses it unless it passes the ownership
 * checks. The public constructor takes its path from runtimeFolder, which creates the folder, or
 * from runtimeFolderLocation, which does not; forLocks takes it from lockFolder. address turns an
 * entry name into a socket address, going through the process's handle when the plain path is too
 * long.
 */
#include "instance_folder.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zettory/platform/home.h"
#include "zettory/platform/text.h"

namespace zt::platform::instance_detail {

using namespace zt::text::literals;

RuntimeFolder::RuntimeFolder(Missing missing)
    : RuntimeFolder((missing == Missing::Create ? runtimeFolder() : runtimeFolderLocation()).string()) {}

RuntimeFolder RuntimeFolder::forLocks() { return RuntimeFolder(lockFolder().string()); }

RuntimeFolder::RuntimeFolder(std::string path) : path_(std::move(path)) {
    fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_.valid()) {
        const std::string message =
            "Der Laufzeitordner "_w + text::fromUtf8Lossy(path_) + " kann nicht geöffnet werden."_w;
        if (errno == ENOENT) throw MissingRuntimeFolder(message);
        throw std::runtime_error(message);
    }
    struct stat st {};
    // Checked on the open handle rather than on the path, so the folder judged is the one that
    // fd() reaches.
    if (::fstat(fd_.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        fd_.reset();
        throw std::runtime_error("Der Laufzeitordner "_w + text::fromUtf8Lossy(path_) +
                                 " gehört nicht allein diesem Benutzer."_w);
    }
}

sockaddr_un RuntimeFolder::address(std::string_view entry) const {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string full = path_ + "/" + std::string(entry);
    // The path and its closing zero must both fit into sun_path, hence >=.
    if (full.size() >= sizeof(addr.sun_path)) full = "/proc/self/fd/" + std::to_string(fd_.get()) + "/" + std::string(entry);
    std::memcpy(addr.sun_path, full.c_str(), full.size() + 1);
    return addr;
}

}  // namespace zt::platform::instance_detail
