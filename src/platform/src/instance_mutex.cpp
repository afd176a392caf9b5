// Named mutexes as lock files in the lock folder. The kernel drops a
// flock when its holder ends, also when it crashes, as a mutex is given up
// when its owner ends; so a lock file left behind never blocks anyone.
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "instance_folder.h"
#include "zettory/platform/instance.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

// One safe file name for any mutex name: letters, digits, '.', '-' and '_'
// stay, every other byte becomes %XX, so distinct names never share a file.
std::string lockFileName(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "mutex-";
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out + ".lock";
}

}  // namespace

NamedMutex::NamedMutex(std::string_view name) {
    auto folder = instance_detail::RuntimeFolder::forLocks();
    const std::string file = lockFileName(name);
    fd_ = openOwnFile(folder.fd(), file.c_str(), O_RDWR | O_CREAT);
    if (!fd_.valid())
        throw std::runtime_error("Die Sperrdatei "_w + text::fromUtf8Lossy(folder.path() + "/" + file) +
                                 " kann nicht geöffnet werden: "_w + std::strerror(errno));
    int r;
    do r = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        owned_ = true;
    } else if (errno != EWOULDBLOCK) {
        int err = errno;
        fd_.reset();
        throw std::runtime_error("Die Sperrdatei "_w + text::fromUtf8Lossy(folder.path() + "/" + file) +
                                 " kann nicht gesperrt werden: "_w + std::strerror(err));
    }
}

}  // namespace zt::platform
