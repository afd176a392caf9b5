/*
 * Wraps another Files object and checks each create, write, read, copy, rename, remove and folder
 * call against a list of faults before passing it on. A matching fault returns its error and the
 * inner object is never called. Each such call is counted per operation first. Faults are tried in
 * the order they were added; the first match wins and uses up one of its times. exists and isFile
 * pass straight through, uncounted and never failed.
 */
#include "zettory/test/failing_files.h"

#include <utility>

namespace zt::platform {
namespace fs = std::filesystem;

FailingFiles::FailingFiles(std::shared_ptr<Files> inner) : inner_(std::move(inner)) {}

void FailingFiles::addFault(FileFault fault) { faults_.push_back(std::move(fault)); }

void FailingFiles::clearFaults() { faults_.clear(); }

// calls_ is indexed by the enum's value; its seven slots match the seven FileOp members.
int FailingFiles::calls(FileOp op) const { return calls_[static_cast<int>(op)]; }

std::optional<std::error_code> FailingFiles::fault(FileOp op, const fs::path& a, const fs::path& b) {
    // The count rises before any fault is checked, so failed calls count too. nth is therefore the
    // 1-based number among all calls of op over the wrapper's life: nth 2 on Write fails the
    // second write, whatever its path.
    int call = ++calls_[static_cast<int>(op)];
    for (auto& f : faults_) {
        // A fault with times 0 is used up and skipped. A negative times is never decremented to 0,
        // so -1 fires on every match.
        if (f.op != op || f.times == 0) continue;
        if (f.nth != 0 && f.nth != call) continue;
        // For copy and rename it is enough that either path contains the text; native() compares
        // the raw path bytes.
        if (!f.pathContains.empty() && a.native().find(f.pathContains) == std::string::npos &&
            b.native().find(f.pathContains) == std::string::npos)
            continue;
        if (f.times > 0) --f.times;
        return std::make_error_code(f.error);
    }
    return std::nullopt;
}

std::error_code FailingFiles::createNew(const fs::path& file, std::string_view content) {
    if (auto ec = fault(FileOp::Create, file)) return *ec;
    return inner_->createNew(file, content);
}

std::error_code FailingFiles::writeFile(const fs::path& file, std::string_view content) {
    if (auto ec = fault(FileOp::Write, file)) return *ec;
    return inner_->writeFile(file, content);
}

std::error_code FailingFiles::writeFileInPieces(const fs::path& file, const Pieces& pieces) {
    if (auto ec = fault(FileOp::Write, file)) return *ec;
    return inner_->writeFileInPieces(file, pieces);
}

std::error_code FailingFiles::createNewInPieces(const fs::path& file, const Writer& write) {
    if (auto ec = fault(FileOp::Create, file)) return *ec;
    // A failed piece fails the rest too, as a real failed write would.
    std::error_code failed;
    // Each piece costs one Write check until one fails. Later pieces then return that same error
    // without reaching sink or being counted. The failure is also returned when the writer ignores
    // it. With nth 2 on Write, the first piece is written and the second and all after it fail.
    return inner_->createNewInPieces(file, [&](const Sink& sink) {
        std::error_code ec = write([&](std::string_view piece) {
            if (!failed)
                if (auto f = fault(FileOp::Write, file)) failed = *f;
            return failed ? failed : sink(piece);
        });
        return ec ? ec : failed;
    });
}

std::error_code FailingFiles::readFilePiece(const fs::path& file, std::uint64_t offset, std::size_t length,
                                            std::string& piece) {
    if (auto ec = fault(FileOp::Read, file)) {
        // The output is cleared so that a caller never sees stale bytes next to the injected
        // error.
        piece.clear();
        return *ec;
    }
    return inner_->readFilePiece(file, offset, length, piece);
}

std::error_code FailingFiles::readFile(const fs::path& file, std::string& content) {
    if (auto ec = fault(FileOp::Read, file)) {
        content.clear();
        return *ec;
    }
    return inner_->readFile(file, content);
}

std::error_code FailingFiles::copy(const fs::path& from, const fs::path& to) {
    if (auto ec = fault(FileOp::Copy, from, to)) return *ec;
    return inner_->copy(from, to);
}

std::error_code FailingFiles::rename(const fs::path& from, const fs::path& to) {
    if (auto ec = fault(FileOp::Rename, from, to)) return *ec;
    return inner_->rename(from, to);
}

std::error_code FailingFiles::remove(const fs::path& file) {
    if (auto ec = fault(FileOp::Remove, file)) return *ec;
    return inner_->remove(file);
}

std::error_code FailingFiles::createFolders(const fs::path& folder) {
    if (auto ec = fault(FileOp::CreateFolders, folder)) return *ec;
    return inner_->createFolders(folder);
}

bool FailingFiles::exists(const fs::path& path) { return inner_->exists(path); }

bool FailingFiles::isFile(const fs::path& path) { return inner_->isFile(path); }

}  // namespace zt::platform
