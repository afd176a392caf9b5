#pragma once
// Local files as this system needs them. The temporary folder may lie in a
// folder that other users can write to, and file names come from messages
// that strangers send, so:
//  - a new file is created exclusively and never through a symbolic link in
//    its last component (a name that is taken, also by a dangling link,
//    fails with file_exists);
//  - a rename never replaces an existing file;
//  - a move copies and deletes where a rename would cross file systems;
//  - a copy fails when its target exists.
// New files get mode 0600: they hold message texts and attachments.
//
// Every operation reports through a std::error_code (empty on success) and
// never throws. All operations go through the Files interface, so a test can
// put a failing wrapper in front of the real backend and break any of them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zettory/platform/file_descriptor.h"

namespace zt::platform {

class Files {
public:
    virtual ~Files() = default;

    // Creates a new file and writes content into it. Fails with file_exists
    // when anything (a file, a folder, a link) stands under that name.
    virtual std::error_code createNew(const std::filesystem::path& file, std::string_view content = {}) = 0;
    // Writes content into a file, replacing what it held; creates it when
    // missing. Refuses a symbolic link as the last component.
    virtual std::error_code writeFile(const std::filesystem::path& file, std::string_view content) = 0;
    // Hands out the next piece of a content; an empty piece ends it.
    using Pieces = std::function<std::string_view()>;
    // As writeFile, with the content taken piece by piece as it is written,
    // so that a large one is never in memory at once. What pieces throws
    // leaves through; the file then holds what was written so far.
    virtual std::error_code writeFileInPieces(const std::filesystem::path& file, const Pieces& pieces) = 0;
    // Takes the next piece of a content that is written as it is made.
    using Sink = std::function<std::error_code(std::string_view piece)>;
    // Makes a content, handing each piece to the sink as it goes; its result
    // (or the sink's first failure, which it passes on) is the writing's.
    using Writer = std::function<std::error_code(const Sink& sink)>;
    // As createNew, with the content handed over piece by piece by write
    // while it is made (a web archive as it is encoded), never whole. When
    // write fails or throws, the file is removed again; what it throws
    // leaves through.
    virtual std::error_code createNewInPieces(const std::filesystem::path& file, const Writer& write) = 0;
    virtual std::error_code readFile(const std::filesystem::path& file, std::string& content) = 0;
    // Reads at most length bytes from offset on into piece (fewer at the end
    // of the file, none past it): a large file read piece by piece, with
    // nothing held open between the pieces.
    virtual std::error_code readFilePiece(const std::filesystem::path& file, std::uint64_t offset, std::size_t length,
                                          std::string& piece) = 0;
    // Copies a file to a new file; fails with file_exists when the target is
    // taken. A partly written target is removed again.
    virtual std::error_code copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Renames within one file system without replacing: file_exists when the
    // target is taken, cross_device_link when it lies on another file system.
    virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Deletes a file (not a folder). no_such_file_or_directory when missing.
    virtual std::error_code remove(const std::filesystem::path& file) = 0;
    // Creates a folder and its missing parents (mode 0700 for new ones).
    virtual std::error_code createFolders(const std::filesystem::path& folder) = 0;
    // Anything under that name: a file, a folder, also a dangling link.
    virtual bool exists(const std::filesystem::path& path) = 0;
    // A regular file (a link is followed).
    virtual bool isFile(const std::filesystem::path& path) = 0;

    // A rename without replacing that also crosses file systems: there the
    // file is copied and the original deleted; when the original cannot be
    // deleted the copy is removed again, so the file stands in one place.
    std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to);
};

// The files of this machine.
std::shared_ptr<Files> localFiles();

// The Files the program uses: localFiles() unless replaced (tests).
Files& files();
void setFiles(std::shared_ptr<Files> files);

// A folder of this program's own, made with mkdtemp (mode 0700) below a
// given folder ("zettory-<pid>-XXXXXX"), marked as this program's by a lock
// file inside it ("zettory-folder.lock", of a fixed content) that is locked
// (flock) while it lives, and removed with everything in it when the object
// goes.
class PrivateTempFolder {
public:
    // The mark's name: the one file in the folder that is not the program's work.
    static constexpr const char* Mark = "zettory-folder.lock";

    // Throws std::system_error when the folder cannot be made or marked.
    explicit PrivateTempFolder(const std::filesystem::path& parent);
    ~PrivateTempFolder();
    PrivateTempFolder(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder& operator=(PrivateTempFolder&& other) noexcept;
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes the folder with its content now (also done by the destructor).
    void remove() noexcept;

private:
    std::filesystem::path path_;
    long owner_ = 0;       // the process that made it; a forked child leaves it alone
    FileDescriptor lock_;  // the mark, locked
};

// Removes the private folders below parent that programs left behind when
// they were ended without a chance to remove them (a kill): a folder named
// as PrivateTempFolder names them, of this user, that carries the mark,
// whose process no longer lives and whose lock nobody holds. Nothing else is
// touched: not a folder that merely matches the name, nor a link to one.
void removeStaleTempFolders(const std::filesystem::path& parent) noexcept;

// The program's private folder below parent: made at the first call for
// that parent (after the folders that killed programs left there were
// removed), the same folder at every later call, and removed with its
// content when the program ends (registered with atexit), or earlier by
// removeProgramTempFolders(). nullopt (and ec set) when it cannot be made.
std::optional<std::filesystem::path> programTempFolder(const std::filesystem::path& parent, std::error_code& ec);
void removeProgramTempFolders() noexcept;

// A file name that comes from a message (an attachment, an inline picture)
// has two forms: the name the message gives, kept unchanged for the archive
// document, the notes and the MIME parts; and the name on disk.
struct DiskName {
    std::string display;          // Windows-1252, unchanged
    std::filesystem::path disk;   // one safe component, unique in its folder
};

// Reduces a display name to one safe file-name component: only what follows
// the last "/" or "\" counts; NUL, control characters and the like become
// "_"; "", "." and ".." become "unbenannt"; the extension is kept; at most
// 200 bytes of UTF-8. Ordinary names come back unchanged (as UTF-8).
std::filesystem::path safeFileName(std::string_view display);

// Claims a name for display in folder: the safe name, or "name (2).ext",
// "name (3).ext", ... when it is taken, by creating an empty file under it
// exclusively. The caller then writes the content into that file (replacing
// it). nullopt (and ec set) when no name could be claimed.
std::optional<DiskName> claimDiskName(Files& files, const std::filesystem::path& folder,
                                      std::string_view display, std::error_code& ec);

// The first number k from 1 for which isFree(k) holds, in about twice log k
// calls, when the taken numbers run from 1 without a gap (as the variants of
// one name do while a message's parts are copied); some free number
// otherwise. A message with thousands of parts of one name so does not try
// every taken variant again for each part.
unsigned firstFreeVariant(const std::function<bool(unsigned)>& isFree);

}  // namespace zt::platform
