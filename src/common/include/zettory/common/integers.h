#pragma once
// Whole numbers read from texts the way the settings, ELO's answers and its
// list lines write them: all of the text, an optional sign and digits,
// nothing else, within 32 bits.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zt::common {

// Decimal digits, within the signed 32-bit range; nullopt for anything else.
std::optional<std::int32_t> alsGanzzahl(std::string_view text);
// As alsGanzzahl, or hexadecimal behind "$" or "0x" (after the sign), which
// covers all 32 bits: "$FFFFFFFF" is -1. The settings file may hold either.
std::optional<std::int32_t> alsGanzzahlOderHex(std::string_view text);

}  // namespace zt::common
