// The program's own temporary folder. The folder the user or the
// environment names may be shared with others; below it, a folder that only
// this user can enter holds the message texts and attachments while a
// message is filed, and goes when the program ends.
//
// A program that is killed cannot remove its folder, which may hold the
// message it was filing. Its name carries the process id, and inside it lies
// a mark that only this code writes: a lock file of a fixed name and content,
// locked while its program lives. The next program removes a folder only
// when it carries that mark, its process is gone and nobody holds the lock
// (a forked child keeps the lock of its parent's folder). A folder of the
// user that merely matches the name carries no mark and is never touched;
// nor is a folder in the moment between its making and its marking.
#include "zettory/platform/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zt::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view Vorsilbe = "zettory-";
constexpr std::size_t Zufallslaenge = 6;  // what mkdtemp puts in place of XXXXXX
constexpr std::string_view MarkenInhalt = "zettory private temporary folder\n";

bool sperre(int fd) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

int oeffneOrdner(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes the mark into a folder just made and locks it; the descriptor holds
// the lock. Throws std::system_error when it cannot be written.
FileDescriptor markiere(const fs::path& folder) {
    const FileDescriptor ordner(oeffneOrdner(folder));
    FileDescriptor marke(ordner.valid() ? ::openat(ordner.get(), PrivateTempFolder::Mark,
                                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                                        : -1);
    if (!marke.valid()) throw std::system_error(errno, std::generic_category(), "mark " + folder.native());
    if (auto fehler = writeAll(marke.get(), MarkenInhalt))
        throw std::system_error(fehler, "mark " + folder.native());
    // Nobody else takes this folder for left behind while its process
    // lives; the lock keeps it for a forked child too, where locks work.
    sperre(marke.get());
    return marke;
}

// The mark of a folder of this program, opened and locked; an invalid
// descriptor when the folder carries none (or another content under its
// name, or a link), or when its lock is held.
FileDescriptor freieMarke(int ordner) {
    FileDescriptor marke(::openat(ordner, PrivateTempFolder::Mark, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!marke.valid() || ::fstat(marke.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size != static_cast<off_t>(MarkenInhalt.size()))
        return {};
    char inhalt[64] = {};
    if (::pread(marke.get(), inhalt, sizeof inhalt, 0) != static_cast<ssize_t>(MarkenInhalt.size()) ||
        std::string_view(inhalt, MarkenInhalt.size()) != MarkenInhalt)
        return {};
    // Held while the folder goes: a process that still uses it keeps its lock.
    if (!sperre(marke.get())) return {};
    return marke;
}

// The process id in a name "zettory-<pid>-XXXXXX"; nullopt for any other name.
std::optional<pid_t> prozessImNamen(std::string_view name) {
    if (!name.starts_with(Vorsilbe)) return std::nullopt;
    name.remove_prefix(Vorsilbe.size());
    const auto strich = name.find('-');
    if (strich == 0 || strich == std::string_view::npos || strich > 9) return std::nullopt;
    if (name.size() - strich - 1 != Zufallslaenge) return std::nullopt;
    long pid = 0;
    for (char c : name.substr(0, strich)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(strich + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    if (pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool lebt(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

PrivateTempFolder::PrivateTempFolder(const fs::path& parent) {
    std::string pattern =
        (parent / (std::string(Vorsilbe) + std::to_string(::getpid()) + "-" + std::string(Zufallslaenge, 'X')))
            .native();
    if (parent.empty() || ::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(parent.empty() ? ENOENT : errno, std::generic_category(),
                                "mkdtemp " + pattern);
    path_ = pattern;
    owner_ = static_cast<long>(::getpid());
    try {
        lock_ = markiere(path_);
    } catch (const std::system_error&) {
        // A folder that cannot hold its mark cannot hold a message either.
        remove();
        throw;
    }
}

PrivateTempFolder::~PrivateTempFolder() { remove(); }

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)), owner_(other.owner_), lock_(std::move(other.lock_)) {
    other.path_.clear();
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        owner_ = other.owner_;
        lock_ = std::move(other.lock_);
        other.path_.clear();
    }
    return *this;
}

void PrivateTempFolder::remove() noexcept {
    if (path_.empty() || owner_ != static_cast<long>(::getpid())) return;
    std::error_code ec;
    fs::remove_all(path_, ec);  // removes links themselves, never what they point to
    path_.clear();
    lock_.reset();
}

void removeStaleTempFolders(const fs::path& parent) noexcept {
    std::error_code ec;
    fs::directory_iterator it(parent, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::path folder = it->path();
        const auto pid = prozessImNamen(folder.filename().native());
        if (!pid || *pid == ::getpid() || lebt(*pid)) continue;
        const FileDescriptor fd(oeffneOrdner(folder));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (const FileDescriptor marke = freieMarke(fd.get()); marke.valid()) {
            std::error_code weg;
            fs::remove_all(folder, weg);
        }
    }
}

namespace {

// Leaked on purpose: the atexit handler may run after static destructors.
struct ProgramFolders {
    std::mutex mutex;
    std::map<fs::path, PrivateTempFolder> byParent;
};

ProgramFolders& programFolders() {
    static auto* folders = new ProgramFolders;
    return *folders;
}

}  // namespace

std::optional<fs::path> programTempFolder(const fs::path& parent, std::error_code& ec) {
    ec.clear();
    auto& folders = programFolders();
    std::lock_guard lock(folders.mutex);
    // "/tmp/" and "/tmp" are one folder.
    fs::path key = (parent.lexically_normal() / "x").parent_path();
    if (auto it = folders.byParent.find(key); it != folders.byParent.end()) {
        // A cleaner of the shared folder may have taken it away meanwhile.
        std::error_code gone;
        if (fs::is_directory(fs::symlink_status(it->second.path(), gone))) return it->second.path();
        folders.byParent.erase(it);
    }
    try {
        removeStaleTempFolders(parent);
        PrivateTempFolder folder(parent);
        static const bool registered = (std::atexit([] { removeProgramTempFolders(); }), true);
        (void)registered;
        return folders.byParent.emplace(key, std::move(folder)).first->second.path();
    } catch (const std::system_error& e) {
        ec = e.code();
        return std::nullopt;
    }
}

void removeProgramTempFolders() noexcept {
    auto& folders = programFolders();
    std::lock_guard lock(folders.mutex);
    folders.byParent.clear();
}

}  // namespace zt::platform
