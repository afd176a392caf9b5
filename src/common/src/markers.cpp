#include "zettory/common/markers.h"

#include <string>

#include "zettory/common/types.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/profile.h"

namespace zt::common {

void leseMarker(std::string_view serverPath) {
    MarkerListe.clear();
    auto local = zt::platform::serverPathToLocal(serverPath);
    if (!local || !zt::platform::files().isFile(*local)) return;
    constexpr std::string_view kEnde = "ztGibtsNichtMarker";
    // Read once: a server with thousands of flags must not cost a reading of
    // the file for each of them.
    auto datei = zt::platform::fileProfile()->reader(*local);
    for (int k = 1;; ++k) {
        std::string key = k < 10 ? "Flag0" + std::to_string(k) : "Flag" + std::to_string(k);
        std::string v = datei->readString("MarkFlags", key, kEnde);
        if (v == kEnde) break;
        if (k == 1 && v == "(Ohne)") v.clear();
        MarkerListe.push_back(std::move(v));
    }
}

std::string gibMarkerName(std::int32_t number) {
    if (number >= 0 && static_cast<std::size_t>(number) < MarkerListe.size())
        return MarkerListe[static_cast<std::size_t>(number)];
    return std::to_string(number);
}

}  // namespace zt::common
