#pragma once
// Reading a signed 32-bit decimal number the way the settings and ELO's lines
// are written: an optional sign and digits, nothing else, within range.
#include <charconv>
#include <cstdint>
#include <string_view>

namespace zt::common::detail {

inline bool liesGanzzahl(std::string_view s, std::int32_t& out) {
    // One sign at most: from_chars takes "-" itself, so "+-5" must be
    // refused here.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;
    }
    if (s.empty() || s.front() == '+') return false;
    std::int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = v;
    return true;
}

}  // namespace zt::common::detail
