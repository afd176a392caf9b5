/*
 * Renames a picture file whose name ends in "$" plus two characters that read as a number. The new
 * extension depends on the file's content: jpg for JPEG, png for a bitmap, gif otherwise. The new
 * name is the part before the "$nn" followed by that extension, with a number in front of the
 * extension when the plain name is taken. The caller's name and the optional display name change
 * only after a rename succeeds.
 */
#include "zettory/common/picture_names.h"

#include <system_error>

#include "zettory/common/integers.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/picture.h"

namespace zt::common {

namespace fs = std::filesystem;

namespace {

// A name whose last three characters are "$" and two characters that read
// as a number.
bool hatBildEndung(std::string_view name) {
    if (name.size() < 3 || name[name.size() - 3] != '$') return false;
    // alsGanzzahl also accepts a sign, so a tail such as "$-1" or "$+5" passes this test as well.
    return alsGanzzahl(name.substr(name.size() - 2)).has_value();
}

}  // namespace

void korrigiereBildname(fs::path& name, const fs::path& folder, std::string* displayName) {
    const std::string old = name.native();
    if (!hatBildEndung(old)) return;
    const fs::path file = zt::platform::localJoin(folder, name);
    if (file.empty()) return;
    const char* ext = zt::platform::isJpegFile(file)     ? "jpg"
                      : zt::platform::isBitmapFile(file) ? "png"
                                                         : "gif";
    const std::string base = old.substr(0, old.size() - 3);
    auto& files = zt::platform::files();
    // image001.jpg first, then image001.2.jpg, image001.3.jpg, ...
    const auto endung = [&](unsigned k) { return k == 1 ? std::string(ext) : std::to_string(k) + "." + ext; };
    const auto kandidat = [&](unsigned k) { return zt::platform::localJoin(folder, base + endung(k)); };
    const auto frei = [&](unsigned k) {
        const fs::path candidate = kandidat(k);
        return candidate.empty() || !files.exists(candidate);
    };
    // Starts at the number firstFreeVariant picks with the frei test. The loop still checks each
    // candidate, since a name can be taken between that search and the rename.
    for (unsigned k = zt::platform::firstFreeVariant(frei);; ++k) {
        const std::string suffix = endung(k);
        const fs::path candidate = kandidat(k);
        if (candidate.empty()) return;
        if (files.exists(candidate)) continue;
        std::error_code ec = files.rename(file, candidate);
        // file_exists means another file took the name meanwhile, so the next number is tried. Any
        // other error leaves name and file as they were.
        if (ec == std::errc::file_exists) continue;
        if (ec) return;
        name = base + suffix;
        // Since base keeps everything before "$nn", "image001.$01" becomes "image001.jpg", or
        // "image001.2.jpg" for k = 2. The display name gets the same suffix.
        if (displayName && hatBildEndung(*displayName))
            *displayName = displayName->substr(0, displayName->size() - 3) + suffix;
        return;
    }
}

}  // namespace zt::common
