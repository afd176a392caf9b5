#include "zettory/stoptool/stop_tool.h"

#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::stoptool {

zt::platform::BroadcastResult sendeStopp() noexcept {
    try {
        // A failed registration gives 0, which reaches nobody.
        const std::uint32_t nachricht = zt::platform::registerWindowMessage(BroadcastName);
        return zt::platform::broadcastMessage(nachricht, 0, 0);
    } catch (...) {
        // The tool has no window: what went wrong shows as nobody reached.
        return {};
    }
}

std::string bericht(const zt::platform::BroadcastResult& ergebnis) {
    // A program that did not answer in time still has the message.
    if (ergebnis.delivered + ergebnis.hung > 0) return {};
    const std::string keiner = "Es wurde kein laufendes zettory erreicht."_w;
    return ergebnis.problem.empty() ? keiner : keiner + " " + ergebnis.problem;
}

}  // namespace zt::stoptool
