#include "zettory/standin/durable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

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
// that name is replaced, a symbolic link is not followed.
int openTarget(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throwFileError("Die Datei kann nicht angelegt werden:"_w, file, errno);
    return fd;
}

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
    FileDescriptor fd(openTarget(file));
    if (auto error = platform::writeAll(fd.get(), bytes)) {
        ::unlink(file.c_str());
        throwFileError("Die Datei kann nicht geschrieben werden:"_w, file, error.value());
    }
    syncAndClose(fd, file);
}

void copyDurably(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) throwFileError("Die Datei kann nicht gelesen werden:"_w, from, errno);
    FileDescriptor out(openTarget(to));
    if (auto error = platform::copyAll(in.get(), out.get())) {
        ::unlink(to.c_str());
        if (error.whileReading) throwFileError("Die Datei kann nicht gelesen werden:"_w, from, error.code.value());
        throwFileError("Die Datei kann nicht geschrieben werden:"_w, to, error.code.value());
    }
    syncAndClose(out, to);
}

void giveFinalName(const fs::path& intakeFile, const fs::path& finalFile) {
    std::error_code ec;
    if (::rename(intakeFile.c_str(), finalFile.c_str()) == 0) return;
    int e = errno;
    // The final folder is made when it is missing, not asked for every file.
    if (e == ENOENT && fs::exists(intakeFile, ec)) {
        platform::files().createFolders(finalFile.parent_path());
        if (::rename(intakeFile.c_str(), finalFile.c_str()) == 0) return;
        e = errno;
    }
    if (e == ENOENT && fs::exists(finalFile, ec)) return;
    if (e != EXDEV) throwFileError("Die Datei kann nicht abgelegt werden:"_w, finalFile, e);
    copyDurably(intakeFile, finalFile);
    ::unlink(intakeFile.c_str());
}

void placeAfterCommit(Database& db, const fs::path& intakeFile, const fs::path& finalFile) {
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
