// The registry of this machine: one text file, read whole when it changed and
// replaced whole at every write (or batch of writes). Writers serialise on a
// lock file that is never replaced (the registry file itself is, so a lock on
// it would be lost with the old inode), re-read under the lock and rename a
// finished copy over the file: a reader sees either the old or the new file,
// never half.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "registry_format.h"
#include "registry_tree.h"
#include "zettory/platform/file_descriptor.h"
#include "zettory/platform/home.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;
using registry_detail::Node;

namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& file) { return zt::text::fromUtf8Lossy(file.string()); }

[[noreturn]] void failOn(const fs::path& file, std::string_view what, int err) {
    throw RegistryError("Die Registrierungsdatei "_w + shown(file) + " kann nicht "_w + std::string(what) +
                        " werden: "_w + zt::text::fromUtf8Lossy(std::strerror(err)));
}

// What tells one version of the file from another. Every save makes a new
// file (a new inode); an edit in place changes the time stamps or the size.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
               a.mtime.tv_nsec == b.mtime.tv_nsec && a.ctime.tv_sec == b.ctime.tv_sec &&
               a.ctime.tv_nsec == b.ctime.tv_nsec;
    }
};

// Time stamps advance in steps of the file system's clock (up to two seconds
// on some file systems), so two edits in place within one step, of the same
// size, would look alike. A file changed that recently is not trusted to be
// the one read; it is read and compared again until it has aged.
bool changedTooRecently(const FileIdentity& id) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (static_cast<long long>(now.tv_sec) - id.mtime.tv_sec) * 1000000000LL +
                          (now.tv_nsec - id.mtime.tv_nsec);
    return age < 2100000000LL;
}

std::string readAll(int fd, const fs::path& file) {
    std::string text;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            failOn(file, "gelesen"_w, errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

const std::shared_ptr<const Node>& emptyTree() {
    static const std::shared_ptr<const Node> empty = std::make_shared<const Node>();
    return empty;
}

// The file's tree as last read (or written) by this program, with the
// identity and the bytes of the file it came from: the main program reads a
// message type's settings for every message, and the file is parsed again
// only when it changed. While its identity cannot be trusted yet, the file is
// read and compared, which costs far less than parsing it. A file that was
// refused stays refused until it changes.
class ParsedFile {
public:
    std::shared_ptr<const Node> read(const fs::path& file) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) {
            if (errno == ENOENT) return emptyTree();
            failOn(file, "gelesen"_w, errno);
        }
        {
            std::lock_guard lock(mutex_);
            if (file_ == file && trusted_ && id_ == FileIdentity::of(st)) return answer();
        }
        // Without waiting: a fifo put in the file's place would hold the
        // program for good. A link the user made to the file is followed.
        FileDescriptor fd = openPlainFile(file.c_str(), O_RDONLY);
        if (fd.get() < 0) {
            if (errno == ENOENT) return emptyTree();
            failOn(file, "gelesen"_w, errno);
        }
        // The identity of the file actually read, not of the one looked at.
        if (::fstat(fd.get(), &st) != 0) failOn(file, "gelesen"_w, errno);
        const FileIdentity id = FileIdentity::of(st);
        std::string text = readAll(fd.get(), file);
        {
            std::lock_guard lock(mutex_);
            if (file_ == file && text == text_) {
                remember(file, id, std::move(text), tree_, refusal_);
                return answer();
            }
        }
        std::shared_ptr<const Node> tree;
        std::string refusal;
        try {
            tree = text.empty() ? emptyTree()
                                : std::make_shared<const Node>(registry_detail::parseRegistry(text, shown(file)));
        } catch (const RegistryError& e) {
            refusal = e.what();
        }
        std::lock_guard lock(mutex_);
        remember(file, id, std::move(text), std::move(tree), std::move(refusal));
        return answer();
    }

    // The tree just written, as text, into the file of that identity.
    void wrote(const fs::path& file, const FileIdentity& id, std::string text, std::shared_ptr<const Node> tree) {
        std::lock_guard lock(mutex_);
        remember(file, id, std::move(text), std::move(tree), {});
    }

private:
    void remember(const fs::path& file, const FileIdentity& id, std::string text, std::shared_ptr<const Node> tree,
                  std::string refusal) {
        file_ = file;
        id_ = id;
        trusted_ = !changedTooRecently(id);
        text_ = std::move(text);
        tree_ = std::move(tree);
        refusal_ = std::move(refusal);
    }

    std::shared_ptr<const Node> answer() const {
        if (!refusal_.empty()) throw RegistryError(refusal_);
        return tree_;
    }

    std::mutex mutex_;
    fs::path file_;
    FileIdentity id_;
    bool trusted_ = false;
    std::string text_;
    std::shared_ptr<const Node> tree_;
    std::string refusal_;
};

FileIdentity writeTree(const fs::path& file, const std::string& text) {
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600: the settings are the user's alone
    if (!fd.valid()) failOn(file, "geschrieben"_w, errno);
    std::error_code ec = writeAllDurably(fd.get(), text);
    if (auto closed = fd.close(); !ec) ec = closed;
    bool ok = !ec;
    int err = ec.value();
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        failOn(file, "geschrieben"_w, err);
    }
    // Taken after the rename, which may touch the file's own time stamps; the
    // writers' lock keeps every other writer away meanwhile. Without it, the
    // next read compares the file instead.
    struct stat st {};
    FileIdentity id;
    if (::stat(file.c_str(), &st) == 0) id = FileIdentity::of(st);
    // The rename itself must reach the disk, or a crash could bring back the old file.
    syncFolder(folder);
    return id;
}

// The lock files this thread holds. A flock belongs to an open file, not to
// the process, so a second lock on the same file by the same thread (another
// registry object written to inside a batch) would wait for itself for ever.
thread_local std::vector<std::string> heldLocks;

// Holds an exclusive flock on "<file>.lock" for its lifetime.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file)
        : path_(notHeldYet(file)), fd_(openOwnFile(AT_FDCWD, path_.c_str(), O_RDWR | O_CREAT)) {
        if (fd_.get() < 0) failOn(file, "gesperrt"_w, errno);
        while (::flock(fd_.get(), LOCK_EX) != 0)
            if (errno != EINTR) failOn(file, "gesperrt"_w, errno);
        heldLocks.push_back(path_);
    }
    ~WriteLock() { std::erase(heldLocks, path_); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    static std::string notHeldYet(const fs::path& file) {
        std::string path = file.string() + ".lock";
        if (std::find(heldLocks.begin(), heldLocks.end(), path) != heldLocks.end())
            failOn(file, "gesperrt"_w, EDEADLK);
        return path;
    }

    std::string path_;
    FileDescriptor fd_;
};

class FileRegistry : public registry_detail::TreeRegistry {
public:
    explicit FileRegistry(fs::path file) : fixed_(std::move(file)) {}

protected:
    std::shared_ptr<const Node> stored() override { return parsed_.read(file(false)); }

    std::unique_ptr<Change> beginChange() override { return std::make_unique<FileChange>(*this, file(true)); }

private:
    class FileChange : public Change {
    public:
        FileChange(FileRegistry& owner, fs::path file) : owner_(owner), file_(std::move(file)), lock_(file_) {
            // Read again under the lock: another program may have saved
            // between our last look and taking the lock.
            tree = std::make_shared<Node>(*owner_.parsed_.read(file_));
        }
        std::shared_ptr<const Node> store() override {
            std::shared_ptr<const Node> done = tree;
            std::string text = registry_detail::formatRegistry(*done);
            const FileIdentity id = writeTree(file_, text);
            owner_.parsed_.wrote(file_, id, std::move(text), done);
            return done;
        }

    private:
        FileRegistry& owner_;
        fs::path file_;
        WriteLock lock_;
    };

    // Without a fixed path the file follows the home, which tests move; its
    // folder is made only for a write.
    fs::path file(bool forWriting) const {
        if (!fixed_.empty()) return fixed_;
        try {
            return (forWriting ? homeSubfolder("registry") : homeSubfolderPath("registry")) / "user.reg";
        } catch (const std::runtime_error& e) {
            throw RegistryError("Der Ordner der Registrierungsdatei fehlt: "_w + zt::text::fromUtf8Lossy(e.what()));
        }
    }

    fs::path fixed_;
    ParsedFile parsed_;
};

}  // namespace

std::shared_ptr<Registry> fileRegistry(std::string path) {
    return std::make_shared<FileRegistry>(fs::path(std::move(path)));
}

}  // namespace zt::platform
