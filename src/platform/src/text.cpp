/*
 * Converts between a single-byte text form and UTF-8, and maps case for ASCII letters only. Bytes
 * 0x80–0x9F go through the 32-entry kHigh table, and every other byte stands for the code point of
 * the same value. fromUnicode inverts this with a range check or a linear search of kHigh. toUtf8
 * encodes byte by byte with appendUtf8, while fromUtf8 and fromUtf8Lossy walk the input with
 * decodeOne and differ only on failure: the first gives up, the second writes '?'.
 */
#include "zettory/platform/text.h"

namespace zt::text {

namespace {

constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one, two or three bytes and has no four-byte form, so cp must be below 0x10000. For 0xE9
// the bytes are 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns -1 for malformed input
// (overlong forms and surrogates included).
long decodeOne(std::string_view s, std::size_t& i) {
    auto at = [&](std::size_t k) -> int {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : -1;
    };
    int c = at(i);
    // len 0 marks a byte that cannot start a sequence: a continuation byte (10xxxxxx) or 0xF8 and
    // above.
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) { ++i; return -1; }
    long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        int cc = at(i + k);
        // A missing or wrong continuation byte consumes only the bytes before it, so that byte is
        // read again as the start of the next sequence.
        if (cc < 0 || (cc & 0xC0) != 0x80) { i += k; return -1; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    static constexpr long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // i has already moved past the whole sequence, so a well-formed but rejected one is skipped at
    // once; C0 80 decodes to 0, below kMin[2] = 0x80, and is refused as overlong.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

int fromUnicode(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return -1;
}

std::string toUtf8(std::string_view w1252) {
    std::string out;
    out.reserve(w1252.size() + w1252.size() / 4);
    for (char c : w1252) appendUtf8(out, toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        long cp = decodeOne(utf8, i);
        int b = cp < 0 ? -1 : fromUnicode(static_cast<char32_t>(cp));
        // One bad or unmappable sequence fails the whole conversion, and no partial text is
        // returned.
        if (b < 0) return std::nullopt;
        out += static_cast<char>(b);
    }
    return out;
}

std::string fromUtf8Lossy(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        long cp = decodeOne(utf8, i);
        int b = cp < 0 ? -1 : fromUnicode(static_cast<char32_t>(cp));
        // Each failed decodeOne call gives one '?', so 'A' followed by the byte 0xFF becomes "A?".
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

// Only A–Z and a–z change; bytes at and above 0x80 stay as they are.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiUpper(c);
    return out;
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace zt::text
