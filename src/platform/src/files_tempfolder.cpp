// The program's own temporary folder. The folder the user or the
// environment names may be shared with others; below it, a folder that only
// this user can enter holds the message texts and attachments while a
// message is filed, and goes when the program ends.
#include "zettory/platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <map>
#include <mutex>

namespace zt::platform {
namespace fs = std::filesystem;

PrivateTempFolder::PrivateTempFolder(const fs::path& parent) {
    std::string pattern = (parent / "zettory-XXXXXX").native();
    if (parent.empty() || ::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(parent.empty() ? ENOENT : errno, std::generic_category(),
                                "mkdtemp " + pattern);
    path_ = pattern;
    owner_ = static_cast<long>(::getpid());
}

PrivateTempFolder::~PrivateTempFolder() { remove(); }

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)), owner_(other.owner_) {
    other.path_.clear();
}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        owner_ = other.owner_;
        other.path_.clear();
    }
    return *this;
}

void PrivateTempFolder::remove() noexcept {
    if (path_.empty() || owner_ != static_cast<long>(::getpid())) return;
    std::error_code ec;
    fs::remove_all(path_, ec);  // removes links themselves, never what they point to
    path_.clear();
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
