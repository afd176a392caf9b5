#include "zettory/engine/run_lock.h"

#include <chrono>
#include <exception>
#include <thread>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

using namespace zt::text::literals;

namespace zt::engine {

namespace {

const std::string& sperrName() {
    static const std::string name = "zettory Übernahme"_w;
    return name;
}

}  // namespace

Uebernahmesperre::Uebernahmesperre(Art art) {
    for (;;) {
        try {
            mutex_ = std::make_unique<zt::platform::NamedMutex>(sperrName());
        } catch (const std::exception&) {
            // Without a runtime folder there is no other program to meet
            // either: the instance messages live there too.
            mutex_.reset();
            gehalten_ = true;
            return;
        }
        gehalten_ = !mutex_->alreadyExisted();
        if (gehalten_ || art == Art::Versuchen) return;
        mutex_.reset();
        zt::platform::ui().processMessages();
        // A program told to end waits no longer: it files nothing more.
        if (zt::platform::ui().endRequested()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace zt::engine
