#include "zettory/gui/handler_guard.h"

#include <string>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::gui::detail {

using namespace zt::text::literals;

void zeigeFehler(const char* what) noexcept {
    try {
        // The system's own failures carry Windows-1252 texts.
        zt::platform::ui().message(what && *what ? std::string(what)
                                                 : "Ein unerwarteter Fehler ist aufgetreten."_w);
    } catch (...) {
        // Nothing is left to tell the user with; the loop must go on.
    }
}

}  // namespace zt::gui::detail
