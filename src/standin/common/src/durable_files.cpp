#include "zettory/standin/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "zettory/platform/file_descriptor.h"
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"
#include "zettory/standin/database.h"

using namespace zt::text::literals;
namespace fs = std::filesystem;
using zt::platform::FileDescriptor;

namespace zt::standin {

namespace {

std::string name(const fs::path& p) { return text::fromUtf8Lossy(p.string()); }

[[noreturn]] void throwFileError(const std::string& what, const fs::path& p, int error) {
    throw DatabaseError(what + " " + name(p) + ": " + text::fromUtf8Lossy(std::generic_category().message(error)));
}

// Opens the target for a new content; a leftover of a dead program under
// that name is replaced, a link, fifo or device under it is not used.
FileDescriptor openTarget(const fs::path& file) {
    FileDescriptor fd = platform::openOwnFile(AT_FDCWD, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (!fd.valid()) throwFileError("Die Datei kann nicht angelegt werden:"_w, file, errno);
    return fd;
}

void makeNamesDurable(const fs::path& folder) {
    if (auto error = platform::syncFolder(folder))
        throwFileError("Der Ordner kann nicht gesichert werden:"_w, folder, error.value());
}

// rename(2), with its errno; 0 when it worked.
int renamed(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

void syncAndClose(FileDescriptor& fd, const fs::path& file) {
    if (::fdatasync(fd.get()) != 0) {
        int e = errno;
        ::unlink(file.c_str());
        throwFileError("Die Datei kann nicht gesichert werden:"_w, file, e);
    }
    if (auto error = fd.close()) {
        ::unlink(file.c_str());
        throwFileError("Die Datei kann nicht geschrieben werden:"_w, file, error.value());
    }
}

StepObserver& stepObserver() {
    static StepObserver b;
    return b;
}

}  // namespace

void writeDurably(const fs::path& file, std::string_view bytes) {
    FileDescriptor fd = openTarget(file);
    if (auto error = platform::writeAll(fd.get(), bytes)) {
        ::unlink(file.c_str());
        throwFileError("Die Datei kann nicht geschrieben werden:"_w, file, error.value());
    }
    syncAndClose(fd, file);
}

void copyDurably(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) throwFileError("Die Datei kann nicht gelesen werden:"_w, from, errno);
    FileDescriptor out = openTarget(to);
    if (auto error = platform::copyAll(in.get(), out.get())) {
        ::unlink(to.c_str());
        if (error.whileReading) throwFileError("Die Datei kann nicht gelesen werden:"_w, from, error.code.value());
        throwFileError("Die Datei kann nicht geschrieben werden:"_w, to, error.code.value());
    }
    syncAndClose(out, to);
}

void makeFolderDurably(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (auto error = platform::files().createFolders(folder))
        throwFileError("Der Ordner kann nicht angelegt werden:"_w, folder, error.value());
    for (const auto& made : missing) makeNamesDurable(made.parent_path());
}

void giveFinalName(const fs::path& intakeFile, const fs::path& finalFile) {
    const fs::path finalFolder = finalFile.parent_path();
    std::error_code ec;
    int e = renamed(intakeFile, finalFile);
    // The final folder is made when it is missing, not asked for every file.
    if (e == ENOENT && fs::exists(intakeFile, ec)) {
        makeFolderDurably(finalFolder);
        e = renamed(intakeFile, finalFile);
    }
    if (e == 0) {
        // Whoever looks for the file from now on relies on this name.
        makeNamesDurable(finalFolder);
        return;
    }
    if (e == ENOENT && fs::exists(finalFile, ec)) return;
    if (e != EXDEV) throwFileError("Die Datei kann nicht abgelegt werden:"_w, finalFile, e);
    copyDurably(intakeFile, finalFile);
    makeNamesDurable(finalFolder);
    ::unlink(intakeFile.c_str());
}

void placeAfterCommit(Database& db, const fs::path& intakeFile, const fs::path& finalFile) {
    // The row about to be committed names the file: its name must be found
    // after a power cut wherever the row is.
    try {
        makeNamesDurable(intakeFile.parent_path());
    } catch (const DatabaseError&) {
        std::error_code ignored;
        fs::remove(intakeFile, ignored);
        throw;
    }
    reportStep("stored");
    db.afterCommit(
        [intakeFile, finalFile] {
            reportStep("committed");
            giveFinalName(intakeFile, finalFile);
        },
        [intakeFile] {
            std::error_code error;
            fs::remove(intakeFile, error);
        });
}

bool clearIntakeFolder(Database& db, const fs::path& intake,
                       const std::function<std::optional<fs::path>(const std::string& name)>& finalNameOf) {
    std::error_code ec;
    if (!fs::exists(intake, ec)) return false;
    if (fs::is_empty(intake, ec) || ec) return true;
    WriteTransaction t(db);
    for (const auto& e : fs::directory_iterator(intake, ec)) {
        auto finalFile = finalNameOf(e.path().filename().string());
        std::error_code ec2;
        if (finalFile && !fs::exists(*finalFile, ec2)) {
            giveFinalName(e.path(), *finalFile);
            continue;
        }
        // A program that ended right after giving the final name may not
        // have synced its folder: the copy in the intake goes only once the
        // final name is sure to stay.
        if (finalFile) makeNamesDurable(finalFile->parent_path());
        fs::remove(e.path(), ec2);
    }
    t.commit();
    return true;
}

void setStepObserver(StepObserver b) { stepObserver() = std::move(b); }

void reportStep(std::string_view step) {
    if (stepObserver()) stepObserver()(step);
}

}  // namespace zt::standin
