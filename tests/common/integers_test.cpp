/*
 * Checks two parsers against one table of texts. alsGanzzahl accepts only a whole decimal text
 * with at most one sign and a value within int32 range. alsGanzzahlOderHex also accepts "$", "0x"
 * or "0X" hex after an optional sign.
 */
#include "zettory/common/integers.h"

#include <climits>
#include <optional>

#include <gtest/gtest.h>

namespace zt::common {
namespace {

TEST(Ganzzahl, WholeTextSignAndRange) {
    // Each row holds what both parsers should return for the same text, and std::nullopt means the
    // text is rejected.
    struct Fall {
        const char* text;
        std::optional<std::int32_t> dezimal;
        std::optional<std::int32_t> mitHex;
    };
    // Hex is read as 32 bits, so "$FFFFFFFF" gives -1 while nine hex digits are rejected; a prefix
    // with no digits after it is rejected too.
    const Fall faelle[] = {
        {"42", 42, 42},
        {"+42", 42, 42},
        {"-42", -42, -42},
        {"007", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483648", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-5", std::nullopt, std::nullopt},
        {" 5", std::nullopt, std::nullopt},
        {"5 ", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"$10", std::nullopt, 16},
        {"0x1f", std::nullopt, 31},
        {"-0X10", std::nullopt, -16},
        {"$FFFFFFFF", std::nullopt, -1},
        {"$100000000", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
    };
    for (const auto& f : faelle) {
        // SCOPED_TRACE tags every failure inside the loop with the row's text, so a failing row
        // can be told apart from the others.
        SCOPED_TRACE(f.text);
        EXPECT_EQ(alsGanzzahl(f.text), f.dezimal);
        EXPECT_EQ(alsGanzzahlOderHex(f.text), f.mitHex);
    }
}

}  // namespace
}  // namespace zt::common
