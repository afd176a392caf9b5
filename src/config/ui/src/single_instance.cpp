#include "zettory/config/ui/single_instance.h"

#include <stdexcept>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::config {

using namespace zt::text::literals;

std::unique_ptr<zt::platform::NamedMutex> pruefeEinzigeInstanz() {
    std::unique_ptr<zt::platform::NamedMutex> KonfigMutex;
    try {
        KonfigMutex = std::make_unique<zt::platform::NamedMutex>("zettory Konfiguration");
    } catch (const std::runtime_error& e) {
        // Without the mutex a second instance could not be kept out; the
        // reason comes from the platform in German.
        zt::platform::ui().message(e.what());
        return nullptr;
    }
    if (KonfigMutex->alreadyExisted()) {
        zt::platform::ui().message(
            "Diese Anwendung läuft bereits!\n\rUm Konflikte zu vermeiden, lässt sich nur eine Instanz zur Zeit ausführen."_w);
        return nullptr;
    }
    return KonfigMutex;
}

}  // namespace zt::config
