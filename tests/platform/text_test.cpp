/*
 * Tests the Windows-1252 text helpers: the round trip through UTF-8, single-byte forms for known
 * characters, refusal of input with no single-byte form, the _w literal, and case folding that
 * touches only ASCII letters.
 */
#include "zettory/platform/text.h"

#include <gtest/gtest.h>

using namespace zt::text;
using namespace zt::text::literals;

TEST(Text, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    // Every byte value from 0 to 255 goes in, so bytes outside ASCII must survive the round trip
    // as well.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    auto back = fromUtf8(toUtf8(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Text, KnownCharacters) {
    struct Case { std::string w1252; std::string utf8; };
    const Case cases[] = {
        {"\x80", "\u20AC"}, {"\xE4\xF6\xFC\xDF", "\u00E4\u00F6\u00FC\u00DF"},
        {"\x81", "\u0081"}, {"\x9F", "\u0178"}, {"abc", "abc"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(c.w1252), c.utf8);
        EXPECT_EQ(fromUtf8(c.utf8), c.w1252);
    }
}

TEST(Text, RefusesWhatHasNoForm) {
    EXPECT_FALSE(fromUtf8("\u4E2D").has_value());       // CJK
    EXPECT_FALSE(fromUtf8("\xC3").has_value());         // truncated sequence
    EXPECT_FALSE(fromUtf8("\xC0\xAF").has_value());     // overlong '/'
    EXPECT_FALSE(fromUtf8("\xED\xA0\x80").has_value()); // surrogate
    // The lossy form puts '?' in place of the one character without a form and keeps its
    // neighbours.
    EXPECT_EQ(fromUtf8Lossy("a\u4E2Db"), "a?b");
}

TEST(Text, LiteralIsWindows1252) {
    EXPECT_EQ("Bestätigung"_w, "Best\xE4tigung");
    EXPECT_EQ("€ß"_w, "\x80\xDF");
    EXPECT_EQ(""_w, "");
}

TEST(Text, AsciiCaseFoldingLeavesUmlautsAlone) {
    EXPECT_TRUE(equalsIgnoreAsciiCase("ABC", "abc"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xC4", "\xE4"));  // Ä / ä
    // Only the ASCII 'z' is raised; the byte 0xE4 passes through unchanged.
    EXPECT_EQ(asciiUpper("\xE4z"), "\xE4Z");
}
