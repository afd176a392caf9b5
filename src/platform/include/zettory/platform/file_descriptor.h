#pragma once
// An open POSIX file descriptor owned by one object, and the writes that must
// reach the disk before a file is trusted: for the platform's own files and
// the stand-ins' stored files.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zt::platform {

// Closes its descriptor when it goes out of scope; -1 holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the one held and holds fd instead.
    void reset(int fd = -1) noexcept;
    // Closes now and reports whether the last writes reached the file.
    std::error_code close() noexcept;

private:
    int fd_ = -1;
};

// Writes all bytes, going on after an interruption or a short write.
std::error_code writeAll(int fd, std::string_view bytes) noexcept;
// Where a copy failed: reading its source or writing its target, for a
// caller that names the file in its message.
struct CopyError {
    std::error_code code;
    bool whileReading = false;
    explicit operator bool() const noexcept { return static_cast<bool>(code); }
};
// Copies what is left to read from in to out, going on after an interruption
// or a short write.
CopyError copyAll(int in, int out) noexcept;
// Writes all bytes and makes them durable (fsync): a file whose name is
// trusted afterwards must not come back empty after a crash.
std::error_code writeAllDurably(int fd, std::string_view bytes) noexcept;
// Makes the names in a folder durable, so that a file made or renamed there
// is found after a crash. Best effort: a folder that cannot be opened is
// passed over.
void syncFolder(const std::filesystem::path& folder) noexcept;

}  // namespace zt::platform
