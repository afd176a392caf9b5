// The text form of a value: one line, readable, and read back exactly. Fault
// rules kept in a stand-in's state and the call log are written in it.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zettory/platform/automation.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"

namespace zt::automation {

using namespace zt::text::literals;

namespace {

// Writes the bytes between double quotes so that readQuoted gets them back exactly. A quote or
// backslash gets a backslash before it, and any byte below 0x20 or from 0x7F up becomes \x plus
// two upper-case hex digits, so the byte 0xE4 is written as \xE4 and the line stays printable
// ASCII.
void appendQuoted(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '"';
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    out += '"';
}

// NaN and the infinities get words of their own, which readValue and readNumber recognise. Every
// other value goes through std::to_chars, whose shortest form parses back to the same double.
std::string doubleDisplay(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    // Without a point or an exponent it would read back as an integer.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// Recursive-descent parser over one display line. pos_ is the byte offset into s_, and every
// failure throws AutomationError naming that offset and the whole input.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Blanks after the value are allowed, but nothing else is, so "1 2" fails at offset 2.
    Value readAll() {
        Value v = readValue();
        skipBlanks();
        if (pos_ != s_.size()) fail("unerwartete Zeichen am Ende");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw AutomationError("Ungültige Wertangabe ("_w + why + ") an Stelle " + std::to_string(pos_) +
                              ": " + std::string(s_));
    }

    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }

    // Only an exact, case-sensitive prefix at pos_ counts. No blanks are skipped here, so
    // readValue skips them first.
    bool takeWord(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    void expect(char c) {
        skipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != c) fail(std::string("'") + c + "' erwartet");
        ++pos_;
    }

    // After \x exactly two hex digits must follow. from_chars also takes lower case, so \xe4 reads
    // as the same byte as \xE4.
    std::string readQuoted() {
        expect('"');
        std::string out;
        while (true) {
            if (pos_ >= s_.size()) fail("Text ohne Ende");
            char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) fail("Text ohne Ende");
            char e = s_[pos_++];
            if (e == '"' || e == '\\') {
                out += e;
            } else if (e == 'x' && pos_ + 2 <= s_.size()) {
                unsigned byte = 0;
                auto [end, ec] = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 2, byte, 16);
                if (ec != std::errc() || end != s_.data() + pos_ + 2) fail("ungültiges \\x"_w);
                out += static_cast<char>(byte);
                pos_ += 2;
            } else {
                fail("ungültiges Escape"_w);
            }
        }
    }

    // Consumes the longest run of sign, digit, point and exponent characters, then lets from_chars
    // judge the token whole. A token without a point or e becomes a 64-bit integer, so "12" is Int
    // and "12.0" is Double, as doubleDisplay writes them. An integer beyond the int64 range fails.
    // A bare "-" followed by inf is the negative infinity.
    Value readNumber() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && std::string_view("+-0123456789.eE").find(s_[pos_]) != std::string_view::npos)
            ++pos_;
        std::string_view token = s_.substr(start, pos_ - start);
        if (token == "-" && takeWord("inf")) return -HUGE_VAL;
        const char* first = token.data();
        const char* last = token.data() + token.size();
        if (token.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t i = 0;
            auto [end, ec] = std::from_chars(first, last, i);
            if (ec != std::errc() || end != last) fail("ungültige Zahl"_w);
            return Value(static_cast<long long>(i));
        }
        double d = 0;
        auto [end, ec] = std::from_chars(first, last, d);
        if (ec != std::errc() || end != last) fail("ungültige Zahl"_w);
        return d;
    }

    DateTime readDate() {
        // yyyy-mm-ddThh:mm:ss, exactly.
        std::string_view t = s_.substr(pos_, 19);
        int f[6];
        const int at[6] = {0, 5, 8, 11, 14, 17}, len[6] = {4, 2, 2, 2, 2, 2};
        static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
        if (t.size() != kShape.size()) fail("ungültiges Datum"_w);
        for (std::size_t i = 0; i < kShape.size(); ++i) {
            bool digit = t[i] >= '0' && t[i] <= '9';
            if (kShape[i] == 'd' ? !digit : t[i] != kShape[i]) fail("ungültiges Datum"_w);
        }
        // The shape check has already put digits at every field, so these conversions always
        // succeed. Range checks follow on the assembled date.
        for (int i = 0; i < 6; ++i) std::from_chars(t.data() + at[i], t.data() + at[i] + len[i], f[i]);
        DateTime d{f[0], f[1], f[2], f[3], f[4], f[5]};
        if (!platform::isValidDate(d.year, d.month, d.day) || d.hour > 23 || d.minute > 59 || d.second > 59)
            fail("ungültiges Datum"_w);
        pos_ += 19;
        return d;
    }

    // Reads the form toDisplay writes, such as array(-1):[1, "a"]. The lower bound may be
    // negative, and "array(0):[]" is an empty array. Items are full values, so arrays nest.
    Value readArray() {
        expect('(');
        skipBlanks();
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        long lower = 0;
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, lower);
        if (ec != std::errc() || end != s_.data() + pos_) fail("ungültige Untergrenze"_w);
        expect(')');
        expect(':');
        expect('[');
        Array a{lower, {}};
        skipBlanks();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return a;
        }
        while (true) {
            a.items.push_back(readValue());
            skipBlanks();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            expect(']');
            return a;
        }
    }

    // Quoted text and the fixed words are tried before numbers, so inf and nan are not taken for
    // numbers, while "-inf" reaches readNumber through its minus. No blank may follow date:, but
    // path: may be followed by blanks because readQuoted skips them.
    Value readValue() {
        skipBlanks();
        if (pos_ >= s_.size()) fail("Wert erwartet");
        char c = s_[pos_];
        if (c == '"') return readQuoted();
        if (takeWord("empty")) return Value();
        if (takeWord("omitted")) return Omitted{};
        if (takeWord("true")) return true;
        if (takeWord("false")) return false;
        if (takeWord("nan")) return std::nan("");
        if (takeWord("inf")) return HUGE_VAL;
        if (takeWord("date:")) return readDate();
        if (takeWord("path:")) return LocalPath{readQuoted()};
        if (takeWord("array")) return readArray();
        if (takeWord("<object>")) fail("Objekte lassen sich nicht einlesen");
        if (c == '-' || (c >= '0' && c <= '9')) return readNumber();
        fail("unbekannte Wertart");
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

// Writes each kind in the form readValue reads back. The exception is an object, whose "<object>"
// readValue refuses.
std::string Value::toDisplay() const {
    switch (kind()) {
        case Kind::Empty: return "empty";
        case Kind::Omitted: return "omitted";
        case Kind::Bool: return std::get<bool>(v_) ? "true" : "false";
        case Kind::Int: return std::to_string(std::get<std::int64_t>(v_));
        case Kind::Double: return doubleDisplay(std::get<double>(v_));
        case Kind::Date: {
            const DateTime& t = std::get<DateTime>(v_);
            char buf[64];
            std::snprintf(buf, sizeof buf, "date:%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                          t.hour, t.minute, t.second);
            return buf;
        }
        case Kind::Text: {
            std::string out;
            appendQuoted(out, std::get<std::string>(v_));
            return out;
        }
        case Kind::Path: {
            std::string out = "path:";
            appendQuoted(out, std::get<LocalPath>(v_).path.native());
            return out;
        }
        case Kind::Array: {
            const Array& a = asArray();
            // The lower bound goes into the text so that readArray restores it.
            std::string out = "array(" + std::to_string(a.lowerBound) + "):[";
            for (std::size_t i = 0; i < a.items.size(); ++i) {
                if (i > 0) out += ", ";
                out += a.items[i].toDisplay();
            }
            return out + "]";
        }
        case Kind::Object: return "<object>";
    }
    return {};
}

// The whole text must be exactly one value, optionally followed by blanks.
Value parseValue(std::string_view text) { return Reader(text).readAll(); }

}  // namespace zt::automation
