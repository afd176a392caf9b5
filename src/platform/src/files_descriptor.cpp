// Descriptors that close themselves, and writes that reach the disk.
#include "zettory/platform/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zt::platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int FileDescriptor::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

std::error_code FileDescriptor::close() noexcept {
    const int fd = release();
    if (fd < 0) return {};
    return ::close(fd) == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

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

std::error_code writeAllDurably(int fd, std::string_view bytes) noexcept {
    if (auto ec = writeAll(fd, bytes)) return ec;
    return ::fsync(fd) == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

void syncFolder(const std::filesystem::path& folder) noexcept {
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
}

}  // namespace zt::platform
