#pragma once
// The stop tool: sends the instance message that every main program
// registers to all of the user's running programs, with wParam 0 (no sender
// window), so each main program in timer mode ends after the message it is
// filing. Shows nothing, reads no settings, starts nothing.
#include "zettory/platform/instance.h"

namespace zt::stoptool {

// The name of the instance message, the same the main program registers.
inline constexpr const char* BroadcastName = "zettory broadcast message";

// Registers the message and sends it. A program that does not take in its
// messages within the bus's time-out is passed over (it still acts on the
// message once it does). Never throws.
zt::platform::BroadcastResult sendeStopp() noexcept;

}  // namespace zt::stoptool
