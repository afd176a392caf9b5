#include "zettory/common/temp_files.h"

#include <optional>
#include <string>
#include <system_error>

#include "zettory/platform/env.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::common {

namespace fs = std::filesystem;

namespace {

// One trailing separator goes, but the root stays the root.
fs::path ohneSchlussTrenner(const fs::path& folder) {
    std::string s = folder.native();
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return fs::path(s);
}

// A folder named in Windows-1252 (the chooser) as a local path.
fs::path alsLokalerOrdner(const std::string& w1252) {
    return ohneSchlussTrenner(fs::path(zt::text::toUtf8(w1252)));
}

// The program's own folder below parent, or empty when it cannot be made.
fs::path privaterOrdner(const fs::path& parent) {
    if (parent.empty()) return {};
    std::error_code ec;
    auto folder = zt::platform::programTempFolder(parent, ec);
    if (!folder || ec) return {};
    return *folder;
}

fs::path tempName(const fs::path& folder, unsigned n, std::string_view extension) {
    std::string name = "klmsg" + std::to_string(n) + "." + zt::text::toUtf8(extension);
    return zt::platform::localJoin(folder, name);
}

}  // namespace

fs::path gibTempOrdner(bool useEnvironment, bool automatic, const fs::path& inUse) {
    fs::path folder;
    fs::path named = inUse;
    if (useEnvironment) {
        auto env = zt::platform::currentEnvironment();
        // Taken byte for byte: a folder whose name has no Windows-1252 form
        // (or is no UTF-8 at all) must still be found.
        for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
            auto value = env->localPath(name);
            if (value && !value->empty()) {
                named = ohneSchlussTrenner(*value);
                break;
            }
        }
        if (named.empty()) named = "/tmp";
        folder = privaterOrdner(named);
    }
    if (folder.empty() && !automatic) {
        if (auto chosen = zt::platform::ui().chooseTempFolder(named); chosen && !chosen->empty())
            folder = privaterOrdner(alsLokalerOrdner(*chosen));
    }
    return folder;
}

fs::path schreibeTempDatei(std::string_view text, std::string_view extension, fs::path& folder,
                           bool automatic, bool nameOnly) {
    auto& files = zt::platform::files();
    if (nameOnly) {
        for (unsigned n = 1;; ++n) {
            fs::path name = tempName(folder, n, extension);
            if (name.empty()) return {};
            if (!files.exists(name)) return name;
        }
    }
    for (;;) {
        // The free number is found by creating exclusively: a name that
        // someone else took (or planted a link under) is passed over.
        for (unsigned n = 1;; ++n) {
            fs::path name = tempName(folder, n, extension);
            if (name.empty()) break;
            std::error_code ec = files.createNew(name, text);
            if (!ec) return name;
            if (ec == std::errc::file_exists) continue;
            // What this call created must not stay behind half written.
            files.remove(name);
            break;
        }
        // The user is shown the folder that failed: the one the private
        // folder was made in.
        folder = gibTempOrdner(false, automatic, folder.parent_path());
        if (folder.empty()) return {};
    }
}

bool loescheDatei(const fs::path& file) {
    // A deletion that fails is no error here; callers that need the file
    // gone find out when they use the name.
    try {
        zt::platform::files().remove(file);
    } catch (...) {
        return false;
    }
    return true;
}

void TempDateien::loesche(const fs::path& datei) {
    loescheDatei(datei);
    dateien_.erase(datei);
}

void TempDateien::benenneUm(const fs::path& alt, const fs::path& neu) {
    if (alt == neu) return;
    dateien_.erase(alt);
    dateien_.insert(neu);
}

}  // namespace zt::common
