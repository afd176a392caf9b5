#include "zettory/engine/run_lock.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "zettory/platform/termination.h"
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

Uebernahmesperre::Uebernahmesperre(Art art, std::optional<std::chrono::milliseconds> hoechstens) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        try {
            mutex_ = std::make_unique<zt::platform::NamedMutex>(sperrName());
        } catch (const std::runtime_error&) {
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
        if (hoechstens && std::chrono::steady_clock::now() - start >= *hoechstens) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void warteAufEndendeUebernahme() {
    Uebernahmesperre abwarten(Uebernahmesperre::Art::Warten, zt::platform::EndGrace + std::chrono::seconds(5));
}

}  // namespace zt::engine
