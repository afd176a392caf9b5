/*
 * Parses text into a signed 32-bit integer, either as decimal only or, through the second entry
 * point, also as hexadecimal with a "$" or "0x" prefix. Both public functions hand the text to one
 * shared parser. It reads an optional sign, picks the base, adds up the magnitude in 64 bits and
 * returns an empty optional for any non-digit or out-of-range value.
 */
#include "zettory/common/integers.h"

#include <limits>

namespace zt::common {

namespace {

int ziffer(char c, int basis) {
    if (c >= '0' && c <= '9') return c - '0';
    if (basis == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (basis == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> lies(std::string_view s, bool hexErlaubt) {
    bool negativ = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negativ = s.front() == '-';
        s.remove_prefix(1);
    }
    int basis = 10;
    if (hexErlaubt && s.starts_with('$')) {
        basis = 16;
        s.remove_prefix(1);
    } else if (hexErlaubt && (s.starts_with("0x") || s.starts_with("0X"))) {
        basis = 16;
        s.remove_prefix(2);
    }
    // A lone sign or prefix such as "-", "$" or "0x" leaves nothing to read and is rejected.
    if (s.empty()) return std::nullopt;
    // Hexadecimal covers all 32 bits; decimal only the signed range.
    const std::int64_t grenze = basis == 16 ? 0xFFFFFFFFLL : (negativ ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t betrag = 0;
    for (char c : s) {
        const int z = ziffer(c, basis);
        if (z < 0) return std::nullopt;
        betrag = betrag * basis + z;
        // Checking inside the loop keeps betrag at most one digit past the limit, so the 64-bit
        // value can never overflow.
        if (betrag > grenze) return std::nullopt;
    }
    std::int64_t wert = betrag;
    // Hex text is taken as a bit pattern: "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" then becomes 1.
    if (basis == 16) wert = static_cast<std::int32_t>(static_cast<std::uint32_t>(betrag));
    if (negativ) wert = -wert;
    if (wert < std::numeric_limits<std::int32_t>::min() || wert > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(wert);
}

}  // namespace

std::optional<std::int32_t> alsGanzzahl(std::string_view text) { return lies(text, false); }

std::optional<std::int32_t> alsGanzzahlOderHex(std::string_view text) { return lies(text, true); }

}  // namespace zt::common
