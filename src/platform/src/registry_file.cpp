// The registry of this machine: one text file, read whole at every open and
// replaced whole at every write. Writers serialise on a lock file that is
// never replaced (the registry file itself is, so a lock on it would be lost
// with the old inode), re-read under the lock and rename a finished copy
// over the file: a reader sees either the old or the new file, never half.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "registry_format.h"
#include "registry_tree.h"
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

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { int fd = fd_; fd_ = -1; return fd; }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

Node readTree(const fs::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return Node{};
        failOn(file, "gelesen"_w, errno);
    }
    std::string text;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            failOn(file, "gelesen"_w, errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (text.empty()) return Node{};
    return registry_detail::parseRegistry(text, shown(file));
}

void writeTree(const fs::path& file, const Node& root) {
    std::string text = registry_detail::formatRegistry(root);
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // mode 0600: the settings are the user's alone
    if (fd.get() < 0) failOn(file, "geschrieben"_w, errno);
    bool ok = writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    int err = errno;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        failOn(file, "geschrieben"_w, err);
    }
    // The rename itself must reach the disk, or a crash could bring back the old file.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// Holds an exclusive flock on "<file>.lock" for its lifetime.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) : fd_(::open((file.string() + ".lock").c_str(),
                                                          O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_.get() < 0) failOn(file, "gesperrt"_w, errno);
        while (::flock(fd_.get(), LOCK_EX) != 0)
            if (errno != EINTR) failOn(file, "gesperrt"_w, errno);
    }

private:
    Fd fd_;
};

class FileRegistry : public registry_detail::TreeRegistry {
public:
    explicit FileRegistry(fs::path file) : fixed_(std::move(file)) {}

    Node load() override { return readTree(file()); }

    Node modify(const std::function<bool(Node&)>& change) override {
        fs::path f = file();
        WriteLock lock(f);
        Node tree = readTree(f);
        if (change(tree)) writeTree(f, tree);
        return tree;
    }

private:
    // Without a fixed path the file follows the home, which tests move.
    fs::path file() const {
        if (!fixed_.empty()) return fixed_;
        try {
            return homeSubfolder("registry") / "user.reg";
        } catch (const std::exception& e) {
            throw RegistryError("Der Ordner der Registrierungsdatei fehlt: "_w + zt::text::fromUtf8Lossy(e.what()));
        }
    }

    fs::path fixed_;
};

}  // namespace

std::shared_ptr<Registry> fileRegistry(std::string path) {
    return std::make_shared<FileRegistry>(fs::path(path));
}

}  // namespace zt::platform
