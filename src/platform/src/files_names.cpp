// File names that a message brings along. The sender chooses them, so on
// disk they are cut down to one harmless component of this folder; the
// archive keeps the name as the message gives it.
#include "zettory/platform/files.h"
#include "zettory/platform/text.h"

namespace zt::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 200;   // leaves room for " (9999999)" below NAME_MAX
constexpr std::size_t kMaxExtensionBytes = 32;
constexpr unsigned kMaxVariants = 9999999;

// Bytes that have no business in a file name: C0 and C1 controls (the five
// bytes Windows-1252 leaves undefined stand for C1 controls) and DEL.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Cuts a UTF-8 text to at most max bytes without splitting a character.
std::string cutUtf8(std::string s, std::size_t max) {
    if (s.size() <= max) return s;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

struct SplitName {
    std::string stem;
    std::string extension;  // with its dot, or empty
};

SplitName split(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > kMaxExtensionBytes) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

fs::path safeFileName(std::string_view display) {
    auto sep = display.find_last_of("/\\");
    std::string_view last = sep == std::string_view::npos ? display : display.substr(sep + 1);
    std::string cleaned;
    for (char c : last) cleaned += isControl(static_cast<unsigned char>(c)) ? '_' : c;
    if (cleaned.empty() || cleaned == "." || cleaned == "..") cleaned = "unbenannt";
    auto [stem, extension] = split(text::toUtf8(cleaned));
    return cutUtf8(std::move(stem), kMaxNameBytes - extension.size()) + extension;
}

std::optional<DiskName> claimDiskName(Files& files, const fs::path& folder, std::string_view display,
                                      std::error_code& ec) {
    ec.clear();
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::nullopt;
    }
    const SplitName safe = split(safeFileName(display).native());
    const auto variant = [&](unsigned k) {
        return folder / (k == 1 ? safe.stem + safe.extension
                                : safe.stem + " (" + std::to_string(k) + ")" + safe.extension);
    };
    // Looked for first, then claimed: a name taken in between is passed over.
    const unsigned first = firstFreeVariant([&](unsigned k) { return k > kMaxVariants || !files.exists(variant(k)); });
    for (unsigned k = first; k <= kMaxVariants; ++k) {
        fs::path disk = variant(k);
        ec = files.createNew(disk);
        if (!ec) return DiskName{std::string(display), disk.filename()};
        if (ec != std::errc::file_exists) return std::nullopt;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

unsigned firstFreeVariant(const std::function<bool(unsigned)>& isFree) {
    if (isFree(1)) return 1;
    unsigned taken = 1, probe = 2;
    while (!isFree(probe)) {
        taken = probe;
        probe *= 2;
    }
    // taken is taken and probe free: the first free one lies in between.
    while (probe - taken > 1) {
        const unsigned middle = taken + (probe - taken) / 2;
        (isFree(middle) ? probe : taken) = middle;
    }
    return probe;
}

}  // namespace zt::platform
