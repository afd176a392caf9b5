/*
 * Supplies the current local time through one replaceable process-wide Clock, and reads and writes
 * DateTime values as German text (dd.mm.yyyy with an optional time). clock() and setClock() share
 * a single shared_ptr that is guarded by one mutex and starts out as the same SystemClock instance
 * that systemClock() returns. utcOffsetMinutes turns a wall-clock reading into the zone offset in
 * force at that moment, using localtime_r. The parser moves one position through the text with
 * readNumber and expect, and it rejects the text on any surplus character or invalid field.
 */
#include "zettory/platform/clock.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace zt::platform {

namespace {

class SystemClock : public Clock {
public:
    DateTime now() const override {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        // tm_sec can be 60 during a leap second; clamping keeps seconds within 0..59, the range
        // the parser accepts.
        return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                        tm.tm_hour,        tm.tm_min,     tm.tm_sec > 59 ? 59 : tm.tm_sec};
    }
};

std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Clock>& currentClock() {
    // Starts as the same instance systemClock() returns, and is replaced only through setClock
    // under clockMutex.
    static std::shared_ptr<Clock> c = systemClock();
    return c;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits to maxDigits decimal digits at text[pos]; a longer run of digits fails.
bool readNumber(std::string_view text, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int n = 0, value = 0;
    while (pos < text.size() && isDigit(text[pos]) && n < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    // A digit right after the allowed run fails the read, so with maxDigits 2 "123" is rejected
    // rather than split; pos has already moved, and callers then drop the whole parse.
    if (n < minDigits || (pos < text.size() && isDigit(text[pos]))) return false;
    out = value;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The offset from UTC, in seconds, in force at the instant t.
long offsetAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff counts seconds east of UTC with daylight saving included, for example 3600 for
    // UTC+1.
    return tm.tm_gmtoff;
}

std::string format(const char* pattern, int a, int b, int c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

}  // namespace

std::shared_ptr<Clock> systemClock() {
    static auto c = std::make_shared<SystemClock>();
    return c;
}

Clock& clock() {
    std::lock_guard lock(clockMutex());
    return *currentClock();
}

void setClock(std::shared_ptr<Clock> c) {
    std::lock_guard lock(clockMutex());
    // A null clock puts the system clock back.
    currentClock() = c ? std::move(c) : systemClock();
}

int utcOffsetMinutes(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // The clock reading taken as if it were UTC: the instant it names lies
    // one offset before, and the offsets of a day earlier and a day later
    // are the ones that can apply.
    const std::time_t instant = timegm(&tm);
    // For 12:00 read in a zone at UTC+1, the instant is 12:00 UTC, before is 3600, and at 11:00
    // UTC the offset is 3600 again, so 60 is returned. In a repeated hour both fit and the
    // day-before offset wins; in a skipped hour neither fits and it is used anyway.
    const long before = offsetAt(instant - 86400);
    const long after = offsetAt(instant + 86400);
    if (offsetAt(instant - before) == before) return static_cast<int>(before / 60);
    if (offsetAt(instant - after) == after) return static_cast<int>(after / 60);
    return static_cast<int>(before / 60);
}

bool isValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 1900 is no leap year, 2000 is.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

std::string formatGermanDate(const DateTime& t) {
    return format("%02d.%02d.%04d", t.day, t.month, t.year);
}

std::string formatGermanTime(const DateTime& t) {
    return format("%02d:%02d:%02d", t.hour, t.minute, t.second);
}

std::string formatGermanDateTime(const DateTime& t) {
    return formatGermanDate(t) + ' ' + formatGermanTime(t);
}

std::optional<DateTime> parseGermanDateTime(std::string_view text) {
    DateTime t{};
    std::size_t pos = 0;
    // Day and month take one or two digits and the year exactly four, so both d.m.yyyy and
    // dd.mm.yyyy parse but a two-digit year does not.
    if (!readNumber(text, pos, 1, 2, t.day) || !expect(text, pos, '.') ||
        !readNumber(text, pos, 1, 2, t.month) || !expect(text, pos, '.') ||
        !readNumber(text, pos, 4, 4, t.year))
        return std::nullopt;
    if (!isValidDate(t.year, t.month, t.day)) return std::nullopt;
    t.hour = t.minute = t.second = 0;
    if (pos == text.size()) return t;
    // The time is optional; when it is present, the hour takes one or two digits, the minute
    // exactly two, and the seconds, also optional, exactly two.
    if (!expect(text, pos, ' ') || !readNumber(text, pos, 1, 2, t.hour) || !expect(text, pos, ':') ||
        !readNumber(text, pos, 2, 2, t.minute))
        return std::nullopt;
    if (pos < text.size() && (!expect(text, pos, ':') || !readNumber(text, pos, 2, 2, t.second)))
        return std::nullopt;
    // Trailing characters or a time field out of range reject the whole text.
    if (pos != text.size() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

}  // namespace zt::platform
