#pragma once
// Texts inside the system are Windows-1252 bytes in std::string: every length,
// byte constant and stored file depends on that. Unicode (UTF-8) exists only at
// the edges, and every edge converts through the functions below.
//
// The converter is a bijection on all 256 bytes: the five bytes Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same number, as Windows does, so any byte string survives a round trip.
#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zt::text {

// The Unicode code point of one Windows-1252 byte.
char32_t toUnicode(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when it has none.
int fromUnicode(char32_t codePoint);

// Windows-1252 -> UTF-8. Never fails.
std::string toUtf8(std::string_view w1252);
// UTF-8 -> Windows-1252. nullopt when the input is not valid UTF-8 or holds a
// character that Windows-1252 cannot represent.
std::optional<std::string> fromUtf8(std::string_view utf8);
// Like fromUtf8, for places where the caller has nothing better to do than
// show something: undecodable bytes and unrepresentable characters become '?'.
std::string fromUtf8Lossy(std::string_view utf8);

// ASCII-only case folding: only the letters a to z and A to Z change, so the
// German letters and every other byte stay as they are.
char asciiLower(char c);
char asciiUpper(char c);
std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);

namespace detail {

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

consteval int w1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    constexpr char32_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == cp) return 0x80 + i;
    throw "character has no Windows-1252 form";
}

// Decodes the UTF-8 sequence starting at s[i]; advances i.
consteval char32_t decodeUtf8(const char* s, std::size_t& i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) { ++i; return c; }
    if ((c & 0xE0) == 0xC0) { char32_t cp = ((c & 0x1F) << 6) | (b(i + 1) & 0x3F); i += 2; return cp; }
    if ((c & 0xF0) == 0xE0) {
        char32_t cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
        i += 3;
        return cp;
    }
    throw "invalid UTF-8 in literal";
}

template <Utf8Literal L>
consteval std::size_t w1252Length() {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < sizeof(L.bytes);) { decodeUtf8(L.bytes, i); ++n; }
    return n;
}

template <Utf8Literal L>
consteval std::array<char, w1252Length<L>()> toW1252() {
    std::array<char, w1252Length<L>()> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < sizeof(L.bytes);)
        out[n++] = static_cast<char>(w1252Byte(decodeUtf8(L.bytes, i)));
    return out;
}

}  // namespace detail

namespace literals {
// "Bestätigung"_w: a readable UTF-8 literal, turned into Windows-1252 bytes
// at compile time. A character without a Windows-1252 form does not compile.
template <detail::Utf8Literal L>
std::string operator""_w() {
    static constexpr auto bytes = detail::toW1252<L>();
    return std::string(bytes.data(), bytes.size());
}
}  // namespace literals

}  // namespace zt::text
