// The files of this machine, through POSIX calls that say exactly what they
// may do: exclusive creation without following a link, renames that never
// replace.
#include "zettory/platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "zettory/platform/file_descriptor.h"

namespace zt::platform {
namespace fs = std::filesystem;

namespace {

// errno is read directly after the failing call, before anything else can change it.
std::error_code lastError() { return {errno, std::generic_category()}; }

// An empty path is refused before any system call, with the same code a missing file gives.
std::error_code emptyPath() { return std::make_error_code(std::errc::no_such_file_or_directory); }

// O_EXCL already refuses a link in the last component; O_NOFOLLOW says so
// once more for readers of this line.
constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Each method opens by path and works on a FileDescriptor that closes itself. Failures come back
// as error codes. New files get mode 0600 and are never opened through a link.
class LocalFiles final : public Files {
public:
    // With O_EXCL, an existing name fails with file_exists, so nothing is overwritten.
    std::error_code createNew(const fs::path& file, std::string_view content) override {
        if (file.empty()) return emptyPath();
        FileDescriptor fd(::open(file.c_str(), kNewFile, 0600));
        if (!fd.valid()) return lastError();
        return finishWrite(file, fd, content);
    }

    // The pieces source returns the content on its first call and an empty view after that,
    // because std::exchange returns the old false only once. Empty content ends the loop at once
    // and leaves an empty file.
    std::error_code writeFile(const fs::path& file, std::string_view content) override {
        bool given = false;
        return writeFileInPieces(file, [&] { return std::exchange(given, true) ? std::string_view() : content; });
    }

    // An existing file is truncated and rewritten. O_NOFOLLOW refuses a link as the last
    // component. Writing stops at the first empty piece. The final close is checked, since it can
    // report a failed write.
    std::error_code writeFileInPieces(const fs::path& file, const Pieces& pieces) override {
        if (file.empty()) return emptyPath();
        FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) return lastError();
        for (std::string_view piece = pieces(); !piece.empty(); piece = pieces())
            if (auto ec = writeAll(fd.get(), piece)) return ec;
        return fd.close();
    }

    // The sink keeps the first write error, ignores later pieces and returns that error so the
    // writer can stop. The writer's own error comes before the sink's, and any error unlinks the
    // new file. When the writer throws, the file is unlinked and the exception passes on, while fd
    // closes in its destructor.
    std::error_code createNewInPieces(const fs::path& file, const Writer& write) override {
        if (file.empty()) return emptyPath();
        FileDescriptor fd(::open(file.c_str(), kNewFile, 0600));
        if (!fd.valid()) return lastError();
        std::error_code failed;
        const Sink sink = [&](std::string_view piece) {
            if (!failed) failed = writeAll(fd.get(), piece);
            return failed;
        };
        std::error_code ec;
        try {
            ec = write(sink);
        } catch (...) {
            ::unlink(file.c_str());
            throw;
        }
        if (!ec) ec = failed;
        if (!ec) ec = fd.close();
        if (ec) ::unlink(file.c_str());
        return ec;
    }

    // Reads with pread at the given offset, retries on EINTR and goes on after short reads. It
    // stops at the end of the file, so a 100-byte file read at offset 90 for 20 bytes gives a
    // 10-byte piece, and an offset past the end gives an empty piece with no error.
    std::error_code readFilePiece(const fs::path& file, std::uint64_t offset, std::size_t length,
                                  std::string& piece) override {
        piece.clear();
        if (file.empty()) return emptyPath();
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) return lastError();
        piece.resize(length);
        std::size_t got = 0;
        while (got < length) {
            ssize_t n = ::pread(fd.get(), piece.data() + got, length - got, static_cast<off_t>(offset + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                auto ec = lastError();
                piece.clear();
                return ec;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        piece.resize(got);
        return {};
    }

    // Reads until read returns 0. On an error the content is cleared, so the caller never gets
    // part of a file.
    std::error_code readFile(const fs::path& file, std::string& content) override {
        content.clear();
        if (file.empty()) return emptyPath();
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) return lastError();
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                auto ec = lastError();
                content.clear();
                return ec;
            }
            if (n == 0) return {};
            content.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // fstat checks the file that was actually opened, not whatever the path names later. The
    // target is created exclusively, and on any failure the partly written target is unlinked.
    std::error_code copy(const fs::path& from, const fs::path& to) override {
        if (from.empty() || to.empty()) return emptyPath();
        FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in.valid()) return lastError();
        struct stat st {};
        if (::fstat(in.get(), &st) != 0) return lastError();
        if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        FileDescriptor out(::open(to.c_str(), kNewFile, 0600));
        if (!out.valid()) return lastError();
        auto ec = copyAll(in.get(), out.get()).code;
        if (!ec) ec = out.close();
        if (ec) ::unlink(to.c_str());
        return ec;
    }

    // Never replaces the target. RENAME_NOREPLACE is tried first. EINVAL or ENOSYS means the
    // kernel or file system lacks the flag, and only then is the link-and-unlink path used.
    std::error_code rename(const fs::path& from, const fs::path& to) override {
        if (from.empty() || to.empty()) return emptyPath();
        if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS) return lastError();
        // File systems without RENAME_NOREPLACE: a hard link claims the
        // target without replacing it; then the old name goes.
        if (::link(from.c_str(), to.c_str()) != 0) return lastError();
        // If the old name cannot be removed, the new link is taken away, so the file keeps only
        // its old name.
        if (::unlink(from.c_str()) != 0) {
            auto ec = lastError();
            ::unlink(to.c_str());
            return ec;
        }
        return {};
    }

    std::error_code remove(const fs::path& file) override {
        if (file.empty()) return emptyPath();
        return ::unlink(file.c_str()) == 0 ? std::error_code{} : lastError();
    }

    // Makes the path one component at a time and accepts EEXIST at each step. For "a/b" it runs
    // mkdir "a", then "a/b". A component that already exists as a file gets through the loop, and
    // the final stat catches it by requiring the whole path to be a directory.
    std::error_code createFolders(const fs::path& folder) override {
        if (folder.empty()) return emptyPath();
        fs::path sofar;
        for (const auto& part : folder) {
            sofar /= part;
            if (::mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
        }
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return lastError();
        if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
        return {};
    }

    // lstat counts a dangling link as existing. isFile uses stat, which follows links.
    bool exists(const fs::path& path) override {
        struct stat st {};
        return !path.empty() && ::lstat(path.c_str(), &st) == 0;
    }

    bool isFile(const fs::path& path) override {
        struct stat st {};
        return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

private:
    // A failed write leaves no half-written file behind.
    static std::error_code finishWrite(const fs::path& file, FileDescriptor& fd, std::string_view content) {
        auto ec = writeAll(fd.get(), content);
        if (!ec) ec = fd.close();
        if (ec) ::unlink(file.c_str());
        return ec;
    }
};

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

// Starts as the shared local files on first use.
std::shared_ptr<Files>& current() {
    static std::shared_ptr<Files> files = localFiles();
    return files;
}

}  // namespace

// Falls back to copy and remove only when rename reports a cross-device link. If the source cannot
// be removed, the copy is removed again, so one file remains.
std::error_code Files::move(const fs::path& from, const fs::path& to) {
    auto ec = rename(from, to);
    if (ec != std::errc::cross_device_link) return ec;
    if ((ec = copy(from, to))) return ec;
    if ((ec = remove(from))) {
        remove(to);
        return ec;
    }
    return {};
}

// Every caller gets the same LocalFiles instance.
std::shared_ptr<Files> localFiles() {
    static std::shared_ptr<Files> local = std::make_shared<LocalFiles>();
    return local;
}

Files& files() {
    std::lock_guard lock(currentMutex());
    return *current();
}

void setFiles(std::shared_ptr<Files> files) {
    std::lock_guard lock(currentMutex());
    // A null argument brings back the local files, so current() never holds null.
    current() = files ? std::move(files) : localFiles();
}

}  // namespace zt::platform
