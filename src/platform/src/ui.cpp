// The Ui the layers below the GUI talk to.
#include "zettory/platform/ui.h"

#include <mutex>
#include <stdexcept>

#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Ui>& current() {
    static std::shared_ptr<Ui> ui;
    return ui;
}

}  // namespace

Ui& ui() {
    std::lock_guard lock(currentMutex());
    // A stand-in user who answers for the real one would confirm whatever a
    // program that forgot its set-up asks; better it stops at the first box.
    if (!current())
        throw std::logic_error("Keine Benutzeroberfläche eingerichtet: zt::platform::setUi wurde nicht aufgerufen."_w);
    return *current();
}

void setUi(std::shared_ptr<Ui> ui) {
    std::lock_guard lock(currentMutex());
    current() = std::move(ui);
}

}  // namespace zt::platform
