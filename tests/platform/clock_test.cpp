/*
 * Checks the German date and time formats, the strict parser for German date and time text, and
 * the swappable process clock. The formatters ignore the locale and always zero-pad to fixed
 * widths. A FixedClock handed to setClock is what clock() then reads, and it can be moved while
 * installed. Passing nullptr to setClock restores the system clock, which the last test compares
 * with localtime_r and leaves in place for later tests.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "zettory/platform/clock.h"

namespace {

using namespace zt::platform;

TEST(Clock, GermanFormatsNeverTheLocale) {
    // Single-digit fields expose the padding: day 4 prints as 04, minute 5 as 05 and second 3 as
    // 03.
    const DateTime t{2026, 3, 4, 9, 5, 3};
    EXPECT_EQ(formatGermanDate(t), "04.03.2026");
    EXPECT_EQ(formatGermanTime(t), "09:05:03");
    EXPECT_EQ(formatGermanDateTime(t), "04.03.2026 09:05:03");
    // A default DateTime formats as 30.12.1899 at midnight, so that date is what a
    // value-initialized DateTime holds.
    EXPECT_EQ(formatGermanDateTime(DateTime{}), "30.12.1899 00:00:00");
    // Years below 1000 still get four digits, so 812 prints as 0812.
    EXPECT_EQ(formatGermanDate(DateTime{812, 1, 1}), "01.01.0812");
}

TEST(Clock, ParsesGermanDatesAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<DateTime> want;
    };
    // The accepted rows pin the leap rules (2024 and 2000 pass, 2025 and 1900 do not), one- or
    // two-digit day, month and hour, two-digit minutes and seconds, seconds defaulting to 0, and
    // four-digit years from 0001 to 9999. Every other row must give nullopt, including any
    // leading, doubled or trailing space.
    const std::vector<Case> cases = {
        {"14.12.2026", DateTime{2026, 12, 14, 0, 0, 0}},
        {"1.2.2026", DateTime{2026, 2, 1, 0, 0, 0}},
        {"14.12.2026 09:05:03", DateTime{2026, 12, 14, 9, 5, 3}},
        {"14.12.2026 9:05", DateTime{2026, 12, 14, 9, 5, 0}},
        {"29.02.2024 23:59:59", DateTime{2024, 2, 29, 23, 59, 59}},
        {"29.02.2000", DateTime{2000, 2, 29, 0, 0, 0}},
        {"31.12.9999", DateTime{9999, 12, 31, 0, 0, 0}},
        {"31.02.2026", std::nullopt},
        {"29.02.2025", std::nullopt},
        {"29.02.1900", std::nullopt},
        {"31.04.2026", std::nullopt},
        {"00.01.2026", std::nullopt},
        {"01.13.2026", std::nullopt},
        {"01.00.2026", std::nullopt},
        {"01.01.0000", std::nullopt},
        {"1.1.26", std::nullopt},
        {"001.1.2026", std::nullopt},
        {"1.1.20260", std::nullopt},
        {"14.12.2026 24:00", std::nullopt},
        {"14.12.2026 10:60", std::nullopt},
        {"14.12.2026 10:00:60", std::nullopt},
        {"14.12.2026 10:5", std::nullopt},
        {"14.12.2026 10", std::nullopt},
        {"14.12.2026 10:00:", std::nullopt},
        {"14.12.2026  10:00", std::nullopt},
        {"14.12.2026 10:00 ", std::nullopt},
        {" 14.12.2026", std::nullopt},
        {"14/12/2026", std::nullopt},
        {"2026-12-14", std::nullopt},
        {"", std::nullopt},
    };
    // The quoted text names the failing row, since every case runs through this one loop.
    for (const Case& c : cases) EXPECT_EQ(parseGermanDateTime(c.text), c.want) << '"' << c.text << '"';
}

TEST(Clock, FixedClockReplacesTheSystemClock) {
    auto fixed = std::make_shared<FixedClock>(DateTime{2026, 12, 14, 9, 5, 3});
    setClock(fixed);
    EXPECT_EQ(zt::platform::clock().now(), (DateTime{2026, 12, 14, 9, 5, 3}));
    fixed->set(DateTime{2027, 1, 1, 0, 0, 0});
    EXPECT_EQ(zt::platform::clock().now().year, 2027);

    setClock(nullptr);
    // The time is taken before clock() is read, so the year comparison assumes no new year begins
    // between the two reads.
    std::time_t before = std::time(nullptr);
    DateTime now = zt::platform::clock().now();
    std::tm tm{};
    // localtime_r gives the local year, so the restored clock is expected to report local time
    // rather than UTC.
    localtime_r(&before, &tm);
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_TRUE(isValidDate(now.year, now.month, now.day));
    EXPECT_LE(now.hour, 23);
}

}  // namespace
