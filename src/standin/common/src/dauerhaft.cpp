/*
 * Writes and copies files so that their content reaches the disk, and moves a provisional file to
 * its final name. Each writer opens the target with O_NOFOLLOW and truncation, then syncs the
 * data. On any failure it unlinks the partial file and throws a DatabaseError carrying the
 * system's message. gibEndgueltigenNamen renames, making the final folder on demand and copying
 * across file systems; raeumeEingangAuf moves or deletes, inside one write transaction, what an
 * intake folder still holds. A process-wide observer receives named steps.
 */
#include "zettory/standin/dauerhaft.h"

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

[[noreturn]] void scheitere(const std::string& was, const fs::path& p, int fehler) {
    throw DatabaseError(was + " " + name(p) + ": " + text::fromUtf8Lossy(std::generic_category().message(fehler)));
}

// Opens the target for a new content; a leftover of a dead program under
// that name is replaced, a symbolic link is not followed.
int oeffneZiel(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) scheitere("Die Datei kann nicht angelegt werden:"_w, file, errno);
    return fd;
}

void schliesseDauerhaft(FileDescriptor& fd, const fs::path& file) {
    // Only a successful fdatasync and close count as written; a file that fails either is removed,
    // so no partial content stays under its name.
    if (::fdatasync(fd.get()) != 0) {
        int e = errno;
        ::unlink(file.c_str());
        scheitere("Die Datei kann nicht gesichert werden:"_w, file, e);
    }
    if (auto fehler = fd.close()) {
        ::unlink(file.c_str());
        scheitere("Die Datei kann nicht geschrieben werden:"_w, file, fehler.value());
    }
}

// One observer per process, made on first use; setzeSchrittbeobachter replaces it and meldeSchritt
// calls it only when it holds a target.
Schrittbeobachter& beobachter() {
    static Schrittbeobachter b;
    return b;
}

}  // namespace

void schreibeDauerhaft(const fs::path& file, std::string_view bytes) {
    FileDescriptor fd(oeffneZiel(file));
    if (auto fehler = platform::writeAll(fd.get(), bytes)) {
        ::unlink(file.c_str());
        scheitere("Die Datei kann nicht geschrieben werden:"_w, file, fehler.value());
    }
    schliesseDauerhaft(fd, file);
}

void kopiereDauerhaft(const fs::path& from, const fs::path& to) {
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) scheitere("Die Datei kann nicht gelesen werden:"_w, from, errno);
    FileDescriptor out(oeffneZiel(to));
    if (auto fehler = platform::copyAll(in.get(), out.get())) {
        ::unlink(to.c_str());
        if (fehler.whileReading) scheitere("Die Datei kann nicht gelesen werden:"_w, from, fehler.code.value());
        scheitere("Die Datei kann nicht geschrieben werden:"_w, to, fehler.code.value());
    }
    schliesseDauerhaft(out, to);
}

void gibEndgueltigenNamen(const fs::path& vorlaeufig, const fs::path& endgueltig) {
    std::error_code ec;
    if (::rename(vorlaeufig.c_str(), endgueltig.c_str()) == 0) return;
    int e = errno;
    // The final folder is made when it is missing, not asked for every file.
    if (e == ENOENT && fs::exists(vorlaeufig, ec)) {
        platform::files().createFolders(endgueltig.parent_path());
        if (::rename(vorlaeufig.c_str(), endgueltig.c_str()) == 0) return;
        e = errno;
    }
    // ENOENT while the final file exists is taken as the move already done, so nothing is left to
    // do.
    if (e == ENOENT && fs::exists(endgueltig, ec)) return;
    // EXDEV means the two names lie on different file systems, so the content is copied durably
    // and the provisional file unlinked.
    if (e != EXDEV) scheitere("Die Datei kann nicht abgelegt werden:"_w, endgueltig, e);
    kopiereDauerhaft(vorlaeufig, endgueltig);
    ::unlink(vorlaeufig.c_str());
}

void legeNachCommitAb(Database& db, const fs::path& vorlaeufig, const fs::path& endgueltig) {
    meldeSchritt("gespeichert");
    db.nachCommit(
        [vorlaeufig, endgueltig] {
            meldeSchritt("festgeschrieben");
            gibEndgueltigenNamen(vorlaeufig, endgueltig);
        },
        [vorlaeufig] {
            std::error_code fehler;
            fs::remove(vorlaeufig, fehler);
        });
}

bool raeumeEingangAuf(Database& db, const fs::path& eingang,
                      const std::function<std::optional<fs::path>(const std::string& name)>& endgueltigerName) {
    std::error_code ec;
    if (!fs::exists(eingang, ec)) return false;
    // An empty folder, or one whose emptiness cannot be checked, counts as cleared without
    // touching the database.
    if (fs::is_empty(eingang, ec) || ec) return true;
    WriteTransaction t(db);
    for (const auto& e : fs::directory_iterator(eingang, ec)) {
        // An entry whose final name is known and still free is moved there; every other entry,
        // including one the callback maps to nothing, is removed.
        auto endgueltig = endgueltigerName(e.path().filename().string());
        std::error_code ec2;
        if (endgueltig && !fs::exists(*endgueltig, ec2)) {
            gibEndgueltigenNamen(e.path(), *endgueltig);
            continue;
        }
        fs::remove(e.path(), ec2);
    }
    t.commit();
    return true;
}

void setzeSchrittbeobachter(Schrittbeobachter b) { beobachter() = std::move(b); }

void meldeSchritt(std::string_view schritt) {
    if (beobachter()) beobachter()(schritt);
}

}  // namespace zt::standin
