/*
 * Copies mail content to local files. speichereAnhang saves an attachment under a disk name it
 * claims in the target folder. kopiereInTemp looks for a stored file under one of two server paths
 * and copies it into a folder under a numbered "klmsg" name. Both hand back a result only once the
 * file is in place, and speichereAnhang removes its file again when the copy fails.
 */
#include "zettory/common/stored_files.h"

#include <optional>
#include <string>
#include <system_error>

#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"

namespace zt::common {

namespace fs = std::filesystem;

bool speichereAnhang(const zt::automation::ObjectPtr& attachment, const fs::path& folder,
                     std::string_view fileName, zt::platform::DiskName& saved) {
    auto& files = zt::platform::files();
    std::error_code ec;
    auto claimed = zt::platform::claimDiskName(files, folder, fileName, ec);
    // The name is claimed before the attachment is copied; when the claim fails, ec is not
    // consulted and nothing is written.
    if (!claimed) return false;
    try {
        if (!attachment) throw zt::automation::AutomationError("Kein Anhang");
        // Both travel as local paths: the disk name is a file name of this
        // machine, not a Windows-1252 text.
        attachment->call("CopyOut", {zt::automation::LocalPath{folder}, zt::automation::LocalPath{claimed->disk}});
    } catch (const zt::automation::Failure&) {
        // Removing the claimed name means a failed copy leaves no file behind under it.
        files.remove(zt::platform::localJoin(folder, claimed->disk));
        return false;
    }
    // saved changes only on success, so the caller's earlier value survives any failure.
    saved = std::move(*claimed);
    return true;
}

fs::path kopiereInTemp(std::string_view firstPath, std::string_view secondPath, std::string_view storedExtension,
                       std::string_view copyExtension, const fs::path& folder) {
    auto& files = zt::platform::files();
    try {
        auto lokal = [&](std::string_view serverPath) -> std::optional<fs::path> {
            if (serverPath.empty()) return std::nullopt;
            auto local = zt::platform::serverPathToLocal(std::string(serverPath) + std::string(storedExtension));
            if (local && files.isFile(*local)) return local;
            return std::nullopt;
        };
        auto source = lokal(firstPath);
        // secondPath is tried only when firstPath is empty, has no local form, or names no file
        // there.
        if (!source) source = lokal(secondPath);
        if (!source) return {};
        const std::string ext = zt::text::toUtf8(copyExtension);
        for (unsigned n = 1;; ++n) {
            fs::path target = zt::platform::localJoin(folder, "klmsg" + std::to_string(n) + "." + ext);
            if (target.empty()) return {};
            // If klmsg1 with the extension already exists, the copy reports file_exists and klmsg2
            // is tried next. Any other copy error ends with an empty path.
            std::error_code ec = files.copy(*source, target);
            if (!ec) return target;
            if (ec != std::errc::file_exists) return {};
        }
    } catch (const std::filesystem::filesystem_error&) {
        // The stand-in world's path table cannot be had: no stored file either.
        return {};
    }
}

}  // namespace zt::common
