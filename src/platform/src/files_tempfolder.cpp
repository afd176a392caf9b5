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
//
// A machine that loses its power may bring back a folder whose mark has
// lost its content, or part of it: the mark is not synced, which would cost
// every start of the program a wait for the disk. A mark that holds the
// beginning of the fixed content, down to nothing, still marks a folder of
// ours when the name, the dead process and the free lock say so too.
// Someone may also put a fifo or a link under the mark's name: the mark is
// only ever opened as a plain file of its own, without waiting.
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

constexpr std::string_view NamePrefix = "zettory-";
constexpr std::size_t RandomLength = 6;  // what mkdtemp puts in place of XXXXXX
constexpr std::string_view MarkContent = "zettory private temporary folder\n";

bool lockNow(int fd) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

int openFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Writes the mark into a folder just made and locks it; the descriptor holds
// the lock. Throws std::system_error when it cannot be written.
FileDescriptor writeMark(const fs::path& folder) {
    const FileDescriptor folderFd(openFolder(folder));
    FileDescriptor mark = folderFd.valid() ? openOwnFile(folderFd.get(), PrivateTempFolder::Mark, O_RDWR | O_CREAT | O_EXCL)
                                           : FileDescriptor();
    if (!mark.valid()) throw std::system_error(errno, std::generic_category(), "mark " + folder.native());
    if (auto error = writeAll(mark.get(), MarkContent))
        throw std::system_error(error, "mark " + folder.native());
    // Nobody else takes this folder for left behind while its process
    // lives; the lock keeps it for a forked child too, where locks work.
    lockNow(mark.get());
    return mark;
}

// The mark of a folder of this program, opened and locked; an invalid
// descriptor when the folder carries none (or another content under its
// name, a link, a fifo), or when its lock is held.
FileDescriptor freeMark(int folderFd) {
    FileDescriptor mark = openOwnFile(folderFd, PrivateTempFolder::Mark, O_RDONLY);
    struct stat st {};
    if (!mark.valid() || ::fstat(mark.get(), &st) != 0 || st.st_uid != ::geteuid() || st.st_size < 0 ||
        st.st_size > static_cast<off_t>(MarkContent.size()))
        return {};
    // All of the content, or the beginning of it that a power cut left.
    const auto size = static_cast<std::size_t>(st.st_size);
    char content[64] = {};
    static_assert(sizeof content > MarkContent.size());
    if (::pread(mark.get(), content, sizeof content, 0) != static_cast<ssize_t>(size) ||
        std::string_view(content, size) != MarkContent.substr(0, size))
        return {};
    // Held while the folder goes: a process that still uses it keeps its lock.
    if (!lockNow(mark.get())) return {};
    return mark;
}

// The process id in a name "zettory-<pid>-XXXXXX"; nullopt for any other name.
std::optional<pid_t> processInName(std::string_view name) {
    if (!name.starts_with(NamePrefix)) return std::nullopt;
    name.remove_prefix(NamePrefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return std::nullopt;
    if (name.size() - dash - 1 != RandomLength) return std::nullopt;
    long pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dash + 1))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
    if (pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool isAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

PrivateTempFolder::PrivateTempFolder(const fs::path& parent) {
    std::string pattern =
        (parent / (std::string(NamePrefix) + std::to_string(::getpid()) + "-" + std::string(RandomLength, 'X')))
            .native();
    if (parent.empty() || ::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(parent.empty() ? ENOENT : errno, std::generic_category(),
                                "mkdtemp " + pattern);
    path_ = pattern;
    owner_ = static_cast<long>(::getpid());
    try {
        lock_ = writeMark(path_);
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
        const auto pid = processInName(folder.filename().native());
        if (!pid || *pid == ::getpid() || isAlive(*pid)) continue;
        const FileDescriptor fd(openFolder(folder));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (const FileDescriptor mark = freeMark(fd.get()); mark.valid()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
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
