// The conversions late binding makes between value kinds, as a German
// Windows machine makes them: decimal comma, dd.mm.yyyy dates, "True"/"False".
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "zettory/platform/automation.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"

namespace zt::automation {

using namespace zt::text::literals;

namespace {

// Gives the German kind names used in mismatch messages; "?" is reached only for a Kind value
// outside the listed enumerators.
const char* kindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Empty: return "Leer";
        case Value::Kind::Omitted: return "Ausgelassen";
        case Value::Kind::Bool: return "Boolean";
        case Value::Kind::Int: return "Ganzzahl";
        case Value::Kind::Double: return "Gleitkommazahl";
        case Value::Kind::Date: return "Datum";
        case Value::Kind::Text: return "Text";
        case Value::Kind::Path: return "Pfad";
        case Value::Kind::Array: return "Array";
        case Value::Kind::Object: return "Objekt";
    }
    return "?";
}

// Both kinds are named in the message, so a failed conversion reads like "Typen unverträglich
// (Text -> Ganzzahl)".
[[noreturn]] void mismatch(Value::Kind from, const char* to) {
    throw AutomationError("Typen unverträglich ("_w + kindName(from) + " -> " + to + ")");
}

[[noreturn]] void outOfRange() { throw RangeError("Wert außerhalb des gültigen Bereichs"_w); }

// Only spaces and tabs are stripped; a line break or other whitespace stays and makes the later
// parse fail.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal integer with optional sign; nothing else. RangeError when it
// does not fit 64 bits.
std::int64_t textToInteger(std::string_view text) {
    std::string_view s = trimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) mismatch(Value::Kind::Text, "Ganzzahl");
    // The magnitude is collected unsigned so that the most negative value, whose magnitude is one
    // above the positive maximum, can be read before the sign is applied.
    std::uint64_t magnitude = 0;
    for (char c : s) {
        if (c < '0' || c > '9') mismatch(Value::Kind::Text, "Ganzzahl");
        unsigned digit = static_cast<unsigned>(c - '0');
        // The test comes before the multiplication so the sum never wraps: a magnitude of
        // 1844674407370955161 still takes digit 5 but not 6.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) outOfRange();
        magnitude = magnitude * 10 + digit;
    }
    constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
    if (negative) {
        if (magnitude > kMaxPositive + 1) outOfRange();
        // "-9223372036854775808" gives magnitude 2^63, which has no positive int64 to negate, so
        // the minimum is returned directly.
        return magnitude == kMaxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive) outOfRange();
    return static_cast<std::int64_t>(magnitude);
}

// A decimal number with a comma or a point as its separator and an optional
// exponent; never the machine's locale.
double textToDouble(std::string_view text) {
    std::string s(trimBlanks(text));
    bool negative = false;
    // The sign is taken off here and put back at the end because from_chars takes no leading '+';
    // in "+-1" the second sign stays in front and fails the digit test below.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.erase(0, 1);
    }
    int separators = 0;
    // Each comma becomes a point before counting, so "1,5" and "1.5" both give 1.5, while
    // "1.000,5" has two separators and is rejected.
    for (char& c : s) {
        if (c == ',') c = '.';
        if (c == '.') ++separators;
    }
    // from_chars would also read "inf" and "nan", which are no numbers here.
    if (s.empty() || separators > 1 || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.'))
        mismatch(Value::Kind::Text, "Gleitkommazahl");
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec == std::errc::result_out_of_range) outOfRange();
    // Anything left unread, as in "12abc" or "12e", is a mismatch rather than a partial number.
    if (ec != std::errc() || end != s.data() + s.size()) mismatch(Value::Kind::Text, "Gleitkommazahl");
    return negative ? -d : d;
}

// Rounds to the nearest integer with ties to even: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3,
// rest 0.5, odd) gives -2.
std::int64_t roundHalfToEven(double d) {
    if (std::isnan(d)) outOfRange();
    // An infinity stays infinite under floor and is rejected by the range test below.
    double f = std::floor(d);
    double rest = d - f;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
    // 2^63 is exact as a double; everything below it fits.
    if (f < -9223372036854775808.0 || f >= 9223372036854775808.0) outOfRange();
    return static_cast<std::int64_t>(f);
}

std::string doubleToText(double d) {
    if (d == 0.0) return "0";  // also -0, which would show its sign
    char buf[64];
    // Up to 15 significant digits in general format, then a comma for the point and 'E' for 'e':
    // 1234.5 gives "1234,5" and 1e20 gives "1E+20".
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    for (char& c : s) {
        if (c == '.') c = ',';
        if (c == 'e') c = 'E';
    }
    return s;
}

}  // namespace

// A value above the int64 maximum throws RangeError, so the constructor never completes with a
// wrapped value.
Value::Value(unsigned long u) : v_(static_cast<std::int64_t>(u)) {
    if (u > static_cast<unsigned long>(std::numeric_limits<std::int64_t>::max())) outOfRange();
}

Value::Value(unsigned long long u) : v_(static_cast<std::int64_t>(u)) {
    if (u > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) outOfRange();
}

// On an rvalue Text the string is moved out instead of copied; every other kind goes through the
// const& overload.
std::string Value::asText() && {
    if (kind() == Kind::Text) return std::move(std::get<std::string>(v_));
    return std::as_const(*this).asText();
}

std::string Value::asText() const& {
    switch (kind()) {
        case Kind::Empty: return {};
        case Kind::Bool: return std::get<bool>(v_) ? "True" : "False";
        case Kind::Int: return std::to_string(std::get<std::int64_t>(v_));
        case Kind::Double: return doubleToText(std::get<double>(v_));
        case Kind::Date: {
            const DateTime& t = std::get<DateTime>(v_);
            // A date whose time is exactly midnight prints as dd.mm.yyyy alone; any other time
            // adds " hh:mm:ss".
            if (t.hour == 0 && t.minute == 0 && t.second == 0) return platform::formatGermanDate(t);
            return platform::formatGermanDateTime(t);
        }
        case Kind::Text: return std::get<std::string>(v_);
        case Kind::Path: return std::get<LocalPath>(v_).path.native();
        // Omitted, Array and Object have no text form.
        default: mismatch(kind(), "Text");
    }
}

std::int64_t Value::asInteger() const {
    switch (kind()) {
        case Kind::Empty: return 0;
        // True counts as -1 (all bits set) and false as 0, the same rule asDouble uses.
        case Kind::Bool: return std::get<bool>(v_) ? -1 : 0;
        case Kind::Int: return std::get<std::int64_t>(v_);
        // The double is rounded half to even, so 0.5 gives 0 and 1.5 gives 2.
        case Kind::Double: return roundHalfToEven(std::get<double>(v_));
        case Kind::Text: return textToInteger(std::get<std::string>(v_));
        default: mismatch(kind(), "Ganzzahl");
    }
}

bool Value::asBool() const {
    switch (kind()) {
        case Kind::Empty: return false;
        case Kind::Bool: return std::get<bool>(v_);
        case Kind::Int: return std::get<std::int64_t>(v_) != 0;
        case Kind::Double: return std::get<double>(v_) != 0.0;
        case Kind::Text: {
            // "True" or "False" in any ASCII case wins; any other text must read as a number and
            // is true when nonzero, so "0,0" is false and "2" is true.
            std::string_view s = trimBlanks(std::get<std::string>(v_));
            if (text::equalsIgnoreAsciiCase(s, "True")) return true;
            if (text::equalsIgnoreAsciiCase(s, "False")) return false;
            try {
                return textToDouble(s) != 0.0;
            } catch (const AutomationError&) {
                mismatch(kind(), "Boolean");
            }
        }
        default: mismatch(kind(), "Boolean");
    }
}

double Value::asDouble() const {
    switch (kind()) {
        case Kind::Empty: return 0.0;
        case Kind::Bool: return std::get<bool>(v_) ? -1.0 : 0.0;
        case Kind::Int: return static_cast<double>(std::get<std::int64_t>(v_));
        case Kind::Double: return std::get<double>(v_);
        case Kind::Text: return textToDouble(std::get<std::string>(v_));
        default: mismatch(kind(), "Gleitkommazahl");
    }
}

DateTime Value::asDate() const {
    switch (kind()) {
        case Kind::Empty: return DateTime{};
        case Kind::Date: return std::get<DateTime>(v_);
        case Kind::Text: {
            // Only the dd.mm.yyyy[ hh:mm[:ss]] shape is accepted after trimming.
            auto t = platform::parseGermanDateTime(trimBlanks(std::get<std::string>(v_)));
            if (!t) mismatch(kind(), "Datum");
            return *t;
        }
        default: mismatch(kind(), "Datum");
    }
}

LocalPath Value::asPath() const {
    if (kind() != Kind::Path) mismatch(kind(), "Pfad");
    return std::get<LocalPath>(v_);
}

const Array& Value::asArray() const {
    if (kind() != Kind::Array) mismatch(kind(), "Array");
    return *std::get<std::shared_ptr<Array>>(v_);
}

ObjectPtr Value::asObject() const {
    if (kind() != Kind::Object) mismatch(kind(), "Objekt");
    // A null object pointer raises its own error, distinct from a kind mismatch.
    if (!std::get<ObjectPtr>(v_)) throw AutomationError("Objektvariable nicht festgelegt");
    return std::get<ObjectPtr>(v_);
}

// Reuses asInteger's rounding and text parsing, then range-checks; text like "3000000000" throws
// RangeError instead of being truncated.
std::int32_t Value::asInt32() const {
    std::int64_t i = asInteger();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        outOfRange();
    return static_cast<std::int32_t>(i);
}

std::int16_t Value::asInt16() const {
    std::int64_t i = asInteger();
    if (i < std::numeric_limits<std::int16_t>::min() || i > std::numeric_limits<std::int16_t>::max())
        outOfRange();
    return static_cast<std::int16_t>(i);
}

std::uint16_t Value::asUInt16() const {
    std::int64_t i = asInteger();
    // Negative values throw instead of wrapping around.
    if (i < 0 || i > std::numeric_limits<std::uint16_t>::max()) outOfRange();
    return static_cast<std::uint16_t>(i);
}

std::uint8_t Value::asByte() const {
    std::int64_t i = asInteger();
    if (i < 0 || i > 255) outOfRange();
    return static_cast<std::uint8_t>(i);
}

std::uint8_t Value::asLowByte() const {
    // Unlike asByte, only the low eight bits are kept: -1 gives 255 and 256 gives 0, with the
    // unsigned cast making the negative case well defined.
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(asInteger()) & 0xFFu);
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    // Arrays are compared by lower bound and items rather than by the shared pointer the variant
    // holds, so two separate arrays with equal contents are equal.
    if (a.kind() == Value::Kind::Array) {
        const Array& x = a.asArray();
        const Array& y = b.asArray();
        return x.lowerBound == y.lowerBound && x.items == y.items;
    }
    // The remaining kinds compare through the variant, so a Double NaN is unequal even to itself.
    return a.v_ == b.v_;
}

}  // namespace zt::automation
