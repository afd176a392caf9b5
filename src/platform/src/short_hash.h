#pragma once
// A short, stable name for a longer text (a machine's identity, a folder's
// path), where a name must tell them apart but need not keep them secret.
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::platform::detail {

// A number as 16 lower-case hex digits.
inline std::string hex16(std::uint64_t v) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = Digits[v & 0xF];
    return out;
}

// FNV-1a over the bytes, as 16 lower-case hex digits.
inline std::string shortHash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return hex16(h);
}

}  // namespace zt::platform::detail
