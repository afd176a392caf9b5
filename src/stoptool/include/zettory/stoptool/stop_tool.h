#pragma once
// The stop tool: sends the instance message that every main program
// registers to all of the user's running programs of its home, with wParam 0
// (no sender window), so each main program in timer mode ends after the
// message it is filing. Shows no window, reads no settings, starts nothing;
// it says on stderr only when its message reached no program.
#include <string>

#include "zettory/platform/instance.h"

namespace zt::stoptool {

// The name of the instance message, the same the main program registers.
inline constexpr const char* BroadcastName = "zettory broadcast message";

// Registers the message and sends it. A program that does not take in its
// messages within the bus's time-out is passed over (it still acts on the
// message once it does). Never throws.
zt::platform::BroadcastResult sendeStopp() noexcept;

// What the tool says after the broadcast (Windows-1252): nothing when a
// program got the message, else that none was reached, with the reason when
// the bus could not be used.
std::string bericht(const zt::platform::BroadcastResult& ergebnis);

}  // namespace zt::stoptool
