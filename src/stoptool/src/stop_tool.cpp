#include "zettory/stoptool/stop_tool.h"

namespace zt::stoptool {

zt::platform::BroadcastResult sendeStopp() noexcept {
    try {
        // A failed registration gives 0, which reaches nobody.
        const std::uint32_t nachricht = zt::platform::registerWindowMessage(BroadcastName);
        return zt::platform::broadcastMessage(nachricht, 0, 0);
    } catch (...) {
        // Nothing is reported: the tool has no window and no console.
        return {};
    }
}

}  // namespace zt::stoptool
