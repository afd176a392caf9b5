/*
 * Helpers for backslash-separated paths: the directory and extension of a name, an archive path
 * moved onto another base, and a drive path turned into a UNC form. Inputs longer than 65535
 * characters raise RangeError. The exception is loeseArchivPfad, which catches that error and
 * returns the path unchanged.
 */
#include "zettory/common/paths.h"

#include "zettory/common/strings.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"

namespace zt::common {

using namespace zt::text::literals;

namespace {

// Positions in these paths are held in 16 bits.
void pruefeLaenge(std::string_view s) {
    if (s.size() > 65535) throw zt::automation::RangeError("Fehler bei Bereichsprüfung"_w);
}

constexpr std::string_view kArchiv = "\\ARCHIVE\\";

}  // namespace

std::string gibVerzeichnis(std::string_view path) {
    pruefeLaenge(path);
    auto last = path.rfind('\\');
    // Without a backslash the whole text counts as the directory, just as gibEndung returns the
    // whole name when it has no dot.
    if (last == std::string_view::npos) return std::string(path);
    return std::string(path.substr(0, last));
}

std::string gibEndung(std::string_view fileName) {
    pruefeLaenge(fileName);
    auto last = fileName.rfind('.');
    if (last == std::string_view::npos) return std::string(fileName);
    return std::string(fileName.substr(last + 1));
}

std::string loeseArchivPfad(std::string_view path, std::string_view base) {
    try {
        const std::string upperPath = zt::text::asciiUpper(path);
        const std::string upperBase = zt::text::asciiUpper(base);
        // The server name of a UNC path is no archive root.
        const std::size_t offset = upperPath.starts_with("\\\\") ? 2 : 0;
        const std::string_view rest = std::string_view(upperPath).substr(offset);
        std::size_t chosen = rest.find(kArchiv);
        if (chosen == std::string_view::npos) return std::string(path);
        // A share or drive folder called ARCHIVE right at the root is not the
        // archive marker when another one follows.
        if (chosen == rest.find('\\')) {
            // For "C:\ARCHIVE\X\ARCHIVE\A.MSG" the first marker starts at the first backslash, so
            // the second one, at 12, is chosen.
            auto next = rest.find(kArchiv, chosen + 1);
            if (next != std::string_view::npos) chosen = next;
        }
        const std::int32_t c = letztesVorkommen(kArchiv, upperBase);
        // letztesVorkommen returns 0 both when the base lacks the marker and when the base starts
        // with it, and in either case the path stays as given.
        if (c == 0) return std::string(path);
        // Keeps the base up to its last marker and appends the path from its chosen marker in the
        // path's own case. For example, base "D:\X\ARCHIVE\" and path "C:\ARCHIVE\A.MSG" give
        // "D:\X\ARCHIVE\A.MSG".
        std::string out(base.substr(0, static_cast<std::size_t>(c)));
        out += path.substr(offset + chosen);
        return out;
    } catch (const zt::automation::RangeError&) {
        return std::string(path);
    }
}

std::string alsUncPfad(std::string_view path) {
    pruefeLaenge(path);
    if (path.starts_with("\\\\")) return {};
    auto colon = path.find(':');
    if (colon == std::string_view::npos) return {};
    std::string out = "\\\\";
    out += path;
    // Only the colon is replaced, so "C:\DATA" becomes "\\C\DATA". A path that already starts with
    // "\\", or has no colon, gives an empty string.
    out[2 + colon] = '\\';
    return out;
}

}  // namespace zt::common
