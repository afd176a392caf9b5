#pragma once
// An open POSIX file descriptor owned by one object, and the writes that must
// reach the disk before a file is trusted: for the platform's own files and
// the stand-ins' stored files.
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/types.h>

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
// is found after a crash: the file's own sync does not do that everywhere.
// Callers for whom it is best effort pass over the error.
std::error_code syncFolder(const std::filesystem::path& folder) noexcept;

// Opens a file of the program's own (a mark, a lock file, a stored file) in
// an open folder, or by its path with AT_FDCWD. Anyone who can write to the
// folder may have put something else under its name, so it is opened never
// through a symbolic link, never waiting (a fifo without a writer would hold
// the program for good), and kept only when it is a plain file: a fifo or a
// device is neither read nor written. flags as for open(2), to which
// O_NOFOLLOW, O_NONBLOCK, O_NOCTTY and O_CLOEXEC are added; the descriptor
// handed out blocks again as usual. An invalid descriptor and errno on
// failure (EINVAL for what is no plain file).
FileDescriptor openOwnFile(int folderFd, const char* name, int flags, mode_t mode = 0600) noexcept;
// The same for a file of the user's that the program reads (the registry
// file, a settings file picked in a dialog): a symbolic link the user made
// to it is followed, but never waited on, and only a plain file is kept.
FileDescriptor openPlainFile(const char* path, int flags) noexcept;

}  // namespace zt::platform
