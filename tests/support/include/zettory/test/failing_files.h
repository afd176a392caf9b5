#pragma once
// Fault injection for tests: a Files that wraps another and fails chosen
// calls, so that every file error path can be tried. It keeps the port's
// namespace, as the wrapper of that port.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zettory/platform/files.h"

namespace zt::platform {

enum class FileOp { Create, Write, Read, Copy, Rename, Remove, CreateFolders };

struct FileFault {
    FileOp op = FileOp::Create;
    // Fail the nth call of op, counted from 1 over the wrapper's life; 0: any.
    int nth = 0;
    // Fail only calls one of whose paths contains this text (UTF-8); empty: any.
    std::string pathContains;
    // How often the fault fires; -1: every time it matches.
    int times = 1;
    std::errc error = std::errc::io_error;
};

class FailingFiles : public Files {
public:
    explicit FailingFiles(std::shared_ptr<Files> inner = localFiles());

    void addFault(FileFault fault);
    void clearFaults();
    // How many calls of op the wrapper has seen (failed ones included).
    int calls(FileOp op) const;

    std::error_code createNew(const std::filesystem::path& file, std::string_view content = {}) override;
    std::error_code writeFile(const std::filesystem::path& file, std::string_view content) override;
    std::error_code writeFileInPieces(const std::filesystem::path& file, const Pieces& pieces) override;
    // A Create fault refuses the file; a Write fault fails the piece it
    // meets (each piece counts as one write).
    std::error_code createNewInPieces(const std::filesystem::path& file, const Writer& write) override;
    std::error_code readFile(const std::filesystem::path& file, std::string& content) override;
    // Each piece counts as one read.
    std::error_code readFilePiece(const std::filesystem::path& file, std::uint64_t offset, std::size_t length,
                                  std::string& piece) override;
    std::error_code copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    std::error_code remove(const std::filesystem::path& file) override;
    std::error_code createFolders(const std::filesystem::path& folder) override;
    bool exists(const std::filesystem::path& path) override;
    bool isFile(const std::filesystem::path& path) override;

private:
    std::optional<std::error_code> fault(FileOp op, const std::filesystem::path& a,
                                         const std::filesystem::path& b = {});

    std::shared_ptr<Files> inner_;
    std::vector<FileFault> faults_;
    int calls_[7] = {};
};

}  // namespace zt::platform
