#include "zettory/common/eml_export.h"

#include <system_error>
#include <utility>

#include "zettory/common/client_library.h"
#include "zettory/common/temp_files.h"
#include "zettory/platform/files.h"

namespace zt::common {

namespace fs = std::filesystem;

namespace {
EmlFromMailItem& emlFunktion() {
    static EmlFromMailItem fn;
    return fn;
}
}  // namespace

void setzeEmlFromMailItem(EmlFromMailItem fn) { emlFunktion() = std::move(fn); }

bool hatEmlFromMailItem() { return static_cast<bool>(emlFunktion()); }

bool speichereEml(const zt::automation::ObjectPtr& mailItem, const fs::path& target) {
    if (target.empty()) return false;
    try {
        auto& files = zt::platform::files();
        if (files.exists(target) && !loescheDatei(target)) return false;
        const auto& fn = emlFunktion();
        if (!fn) return false;
        auto written = fn(mailItem);
        if (!written || written->empty()) return false;
        // Only a plain file is moved; a link would carry someone else's file
        // into the archive.
        std::error_code ec;
        if (!fs::is_regular_file(fs::symlink_status(*written, ec)) || ec) return false;
        return !files.move(*written, target);
    } catch (const zt::automation::Failure&) {
        // The library reads the mail item through the server's objects.
        return false;
    }
}

}  // namespace zt::common
