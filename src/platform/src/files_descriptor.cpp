// Descriptors that close themselves, and writes that reach the disk.
#include "zettory/platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zt::platform {

// Takes over the other descriptor and closes the one held before. A self-move leaves the object as
// it was.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

// Hands over ownership without closing.
int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

// Releases before closing, so the descriptor is never closed twice. On Linux a descriptor is gone
// even when close fails, so close must not be retried.
std::error_code FileDescriptor::close() noexcept {
    const int fd = release();
    if (fd < 0) return {};
    return ::close(fd) == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

// write may take fewer bytes than asked, so the loop drops what was written and goes on. EINTR is
// retried.
std::error_code writeAll(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return {errno, std::generic_category()};
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The bool in CopyError is true when the read failed and false when the write failed. The end of
// the input gives an empty result.
CopyError copyAll(int in, int out) noexcept {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {{errno, std::generic_category()}, true};
        }
        if (n == 0) return {};
        if (auto ec = writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return {ec, false};
    }
}

// fsync makes the bytes reach the disk before success is reported.
std::error_code writeAllDurably(int fd, std::string_view bytes) noexcept {
    if (auto ec = writeAll(fd, bytes)) return ec;
    return ::fsync(fd) == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

// Syncing the folder makes entries that were created or renamed in it last through a power loss.
// An empty path means the current folder.
std::error_code syncFolder(const std::filesystem::path& folder) noexcept {
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0) return {errno, std::generic_category()};
    return {};
}

namespace {

// O_NONBLOCK keeps the open from waiting on a fifo with no writer. Anything but a regular file is
// then refused with EINVAL, and O_NONBLOCK is cleared so reads and writes behave normally.
FileDescriptor openPlain(int folderFd, const char* name, int flags, mode_t mode) noexcept {
    FileDescriptor fd(::openat(folderFd, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!fd.valid()) return fd;
    // errno is set after reset closes the descriptor, so the caller sees the reason for the
    // refusal and not a close error.
    auto refuse = [&fd](int error) {
        fd.reset();
        errno = error;
        return FileDescriptor();
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refuse(errno);
    if (!S_ISREG(st.st_mode)) return refuse(EINVAL);
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status == -1 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return refuse(errno);
    return fd;
}

}  // namespace

// O_NOFOLLOW refuses a link as the last component of name within folderFd.
FileDescriptor openOwnFile(int folderFd, const char* name, int flags, mode_t mode) noexcept {
    return openPlain(folderFd, name, flags | O_NOFOLLOW, mode);
}

FileDescriptor openPlainFile(const char* path, int flags) noexcept { return openPlain(AT_FDCWD, path, flags, 0); }

}  // namespace zt::platform
