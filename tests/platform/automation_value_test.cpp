/*
 * Table-driven tests of Value's conversions, its equality, and its display text together with the
 * parseValue reader. Each Row names an input, a target from To, and either the expected result or
 * the exception class expected. convert maps each To onto the matching accessor and wraps the
 * result back into a Value, so one EXPECT_EQ compares every row. The later tests check that both
 * exception classes are caught as Failure and that equality needs the same kind. They also check
 * that the display form reads back to an equal value for every kind except objects.
 */
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"

namespace {

using namespace zt::automation;
using namespace zt::text::literals;

enum class To { Text, Integer, Bool, Double, Date, Int32, Int16, UInt16, Byte, LowByte, Path, Array, Object };
// With None the row's want is compared; with Automation or Range the row expects that exception
// class to be thrown.
enum class Err { None, Automation, Range };

struct Row {
    Value in;
    To to;
    Value want;  // ignored when an error is expected
    Err err = Err::None;
};

// Narrow results are cast to int or long long so they come back as integer Values that compare
// equal to the table's integer literals; a double would not, since Value(1) differs from
// Value(1.0).
Value convert(const Value& v, To to) {
    switch (to) {
        case To::Text: {
            // A value going away converts alike, its text moved out.
            std::string text = v.asText();
            EXPECT_EQ(Value(v).asText(), text);
            return text;
        }
        case To::Integer: return static_cast<long long>(v.asInteger());
        case To::Bool: return v.asBool();
        case To::Double: return v.asDouble();
        case To::Date: return v.asDate();
        case To::Int32: return v.asInt32();
        case To::Int16: return static_cast<int>(v.asInt16());
        case To::UInt16: return static_cast<int>(v.asUInt16());
        case To::Byte: return static_cast<int>(v.asByte());
        case To::LowByte: return static_cast<int>(v.asLowByte());
        case To::Path: return v.asPath();
        case To::Array: return v.asArray();
        case To::Object: return v.asObject();
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Builds a row that expects a throw, AutomationError unless err says otherwise.
Row fails(Value in, To to, Err err = Err::Automation) { return Row{std::move(in), to, Value(), err}; }

// A minimal Object whose every member answers empty; it serves only as an object payload and for
// pointer identity.
class Thing : public Object {
public:
    Value invoke(std::string_view, InvokeKind, std::vector<Value>&) override { return {}; }
    std::string className() const override { return "Thing"; }
};

TEST(AutomationValue, ConversionsOfLateBinding) {
    // The fields are year, month, day, hour, minute and second, as the text rows below show.
    const DateTime morning{2026, 12, 14, 9, 5, 3};
    const DateTime midnight{2026, 12, 14, 0, 0, 0};
    // arr and thing serve as both input and expected output, since arrays compare by content and
    // objects by pointer.
    const Array arr{1, {Value(1), Value("a")}};
    const ObjectPtr thing = std::make_shared<Thing>();
    // Its decimal text converts exactly, while the text one above the int64 maximum fails with
    // RangeError.
    const std::int64_t i64min = std::numeric_limits<std::int64_t>::min();

    // Worked examples: true is -1, so LowByte gives 255 while Byte refuses it. The text "300" and
    // the integer 300 both keep their low byte, 300 - 256 = 44, and -1 gives 255. 255.5 rounds
    // half to even to 256 and fails for Byte, while 254.5 rounds to 254. The text "1,5e3" reads as
    // 1500. 0.1 + 0.2 shows as 0,3 because text keeps 15 significant digits. A date at midnight
    // drops its time part.
    const std::vector<Row> rows = {
        // Empty reads as '' or 0 or false; Omitted is no value at all.
        {Value(), To::Text, ""},
        {Value(), To::Integer, 0LL},
        {Value(), To::Bool, false},
        {Value(), To::Double, 0.0},
        {Value(), To::Date, DateTime{}},
        {Value(), To::Byte, 0},
        fails(Value(), To::Object),
        fails(Value(), To::Path),
        fails(Omitted{}, To::Text),
        fails(Omitted{}, To::Integer),
        // Booleans: true is -1.
        {true, To::Integer, -1LL},
        {false, To::Integer, 0LL},
        {true, To::Text, "True"},
        {false, To::Text, "False"},
        {true, To::Double, -1.0},
        fails(true, To::Byte, Err::Range),
        {true, To::LowByte, 255},
        // Text to integer: blanks trimmed, decimal with sign, nothing else.
        {" 42 ", To::Integer, 42LL},
        {"-17", To::Integer, -17LL},
        {"+5", To::Integer, 5LL},
        {"-9223372036854775808", To::Integer, static_cast<long long>(i64min)},
        fails("9223372036854775808", To::Integer, Err::Range),
        fails("99999999999999999999", To::Integer, Err::Range),
        fails("4x", To::Integer),
        fails("", To::Integer),
        fails("  ", To::Integer),
        fails("-", To::Integer),
        fails("2,5", To::Integer),
        fails("0x10", To::Integer),
        {"300", To::LowByte, 44},
        fails("300", To::Byte, Err::Range),
        // Text to double: comma or point, never the locale.
        {"2,5", To::Double, 2.5},
        {" -2.5 ", To::Double, -2.5},
        {"1,5e3", To::Double, 1500.0},
        {",5", To::Double, 0.5},
        fails("1,2.3", To::Double),
        fails("inf", To::Double),
        fails("nan", To::Double),
        fails("abc", To::Double),
        fails("1e999", To::Double, Err::Range),
        // Text to Boolean.
        {"True", To::Bool, true},
        {" false ", To::Bool, false},
        {"0", To::Bool, false},
        {"2,5", To::Bool, true},
        fails("ja", To::Bool),
        // Doubles to integers round half to even.
        {2.5, To::Integer, 2LL},
        {3.5, To::Integer, 4LL},
        {-2.5, To::Integer, -2LL},
        {-3.5, To::Integer, -4LL},
        {2.4999, To::Integer, 2LL},
        {-0.4, To::Integer, 0LL},
        {255.5, To::Byte, 0, Err::Range},
        {254.5, To::Byte, 254},
        fails(1e300, To::Integer, Err::Range),
        fails(std::nan(""), To::Integer, Err::Range),
        // Doubles as text: decimal comma, 15 significant digits.
        {2.5, To::Text, "2,5"},
        {-0.5, To::Text, "-0,5"},
        {0.1 + 0.2, To::Text, "0,3"},
        {100.0, To::Text, "100"},
        {1e20, To::Text, "1E+20"},
        {-0.0, To::Text, "0"},
        {2.5, To::Bool, true},
        // Narrowings: range-checked against low byte.
        {300, To::LowByte, 44},
        {-1, To::LowByte, 255},
        {256, To::LowByte, 0},
        {255, To::Byte, 255},
        fails(256, To::Byte, Err::Range),
        fails(-1, To::Byte, Err::Range),
        {2147483647LL, To::Int32, 2147483647},
        {-2147483648LL, To::Int32, -2147483647 - 1},
        fails(2147483648LL, To::Int32, Err::Range),
        fails(-2147483649LL, To::Int32, Err::Range),
        {-32768, To::Int16, -32768},
        fails(32768, To::Int16, Err::Range),
        {65535, To::UInt16, 65535},
        fails(65536, To::UInt16, Err::Range),
        fails(-1, To::UInt16, Err::Range),
        {7, To::Text, "7"},
        {std::size_t{7}, To::Integer, 7LL},
        {-7, To::Double, -7.0},
        // Dates as German text, the time left out at midnight.
        {morning, To::Text, "14.12.2026 09:05:03"},
        {midnight, To::Text, "14.12.2026"},
        {"14.12.2026 9:05", To::Date, DateTime{2026, 12, 14, 9, 5, 0}},
        {" 1.2.2026 ", To::Date, DateTime{2026, 2, 1, 0, 0, 0}},
        fails("31.02.2026", To::Date),
        fails("2026-12-14", To::Date),
        fails(morning, To::Integer),
        fails(5, To::Date),
        // Paths, arrays and objects convert to nothing else; a path's text is its bytes.
        {LocalPath{"/tmp/\xc3\xa4 b.txt"}, To::Text, "/tmp/\xc3\xa4 b.txt"},
        {LocalPath{"/x"}, To::Path, LocalPath{"/x"}},
        fails(LocalPath{"/x"}, To::Integer),
        fails("/x", To::Path),
        {arr, To::Array, arr},
        fails(arr, To::Text),
        fails(arr, To::Integer),
        fails(Value(1), To::Array),
        {thing, To::Object, thing},
        fails(thing, To::Text),
        fails(thing, To::Bool),
        fails(ObjectPtr{}, To::Object),
    };

    // The trace names the row index and the input's display form, so a failing row can be found in
    // the table.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i) + ": " + r.in.toDisplay());
        switch (r.err) {
            // convert runs a second time only to print the actual result in the failure message.
            case Err::None: EXPECT_EQ(convert(r.in, r.to), r.want) << convert(r.in, r.to).toDisplay(); break;
            case Err::Automation: EXPECT_THROW(convert(r.in, r.to), AutomationError); break;
            case Err::Range: EXPECT_THROW(convert(r.in, r.to), RangeError); break;
        }
    }
}

TEST(AutomationValue, BothFailuresShareOneBase) {
    // RangeError and AutomationError are both caught as Failure here.
    EXPECT_THROW(Value(300).asByte(), Failure);
    // A uint64 above the int64 range throws already in the Value constructor; the cast discards
    // the unused result.
    EXPECT_THROW((void)Value(std::numeric_limits<std::uint64_t>::max()), RangeError);
    EXPECT_THROW(Value("x").asInteger(), Failure);
    try {
        Value("abc").asInteger();
    } catch (const AutomationError& e) {
        EXPECT_NE(std::string(e.what()).find("Typen unverträglich"_w), std::string::npos) << e.what();
    }
}

TEST(AutomationValue, EqualityIsByKindAndContent) {
    // int and long long build the same kind, so they compare equal; int against double, int
    // against text, and empty against Omitted differ in kind.
    EXPECT_EQ(Value(1), Value(1LL));
    EXPECT_FALSE(Value(1) == Value(1.0));
    EXPECT_FALSE(Value(1) == Value("1"));
    EXPECT_FALSE(Value() == Value(Omitted{}));
    EXPECT_EQ(Value(Array{0, {1, "a"}}), Value(Array{0, {1, "a"}}));
    // Arrays compare their leading number as well as their items, and objects compare by pointer.
    EXPECT_FALSE(Value(Array{0, {1}}) == Value(Array{1, {1}}));
    auto a = std::make_shared<Thing>();
    EXPECT_EQ(Value(ObjectPtr(a)), Value(ObjectPtr(a)));
    EXPECT_FALSE(Value(ObjectPtr(a)) == Value(ObjectPtr(std::make_shared<Thing>())));
}

// The display form marks each kind. Text is quoted, with backslash escapes and \xHH for control
// and non-ASCII bytes. Doubles use a point, with 2.0 keeping its .0 so it reads back as a double.
// Dates, paths and arrays sit behind a prefix.
TEST(AutomationValue, DisplayFormRoundTripsEveryKindButObjects) {
    struct Case {
        Value value;
        std::string shown;
    };
    const std::string bestaetigung = "Bestätigung\r\n\x7f"_w;
    const std::vector<Case> cases = {
        {Value(), "empty"},
        {Omitted{}, "omitted"},
        {true, "true"},
        {false, "false"},
        {-5, "-5"},
        {static_cast<long long>(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {2.5, "2.5"},
        {2.0, "2.0"},
        {-1e20, "-1e+20"},
        {0.1, "0.1"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {DateTime{2026, 12, 14, 9, 5, 3}, "date:2026-12-14T09:05:03"},
        {"", "\"\""},
        {"a \"q\" \\ b", "\"a \\\"q\\\" \\\\ b\""},
        {bestaetigung, "\"Best\\xE4tigung\\x0D\\x0A\\x7F\""},
        {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
        {LocalPath{"/tmp/\xc3\xa4.eml"}, "path:\"/tmp/\\xC3\\xA4.eml\""},
        {Array{1, {Value(1), Value("x"), Value()}}, "array(1):[1, \"x\", empty]"},
        {Array{0, {}}, "array(0):[]"},
        {Array{-2, {Array{0, {2.5}}}}, "array(-2):[array(0):[2.5]]"},
    };
    for (const Case& c : cases) {
        // Each case is checked both ways: value to text, and text back to an equal value.
        EXPECT_EQ(c.value.toDisplay(), c.shown);
        EXPECT_EQ(parseValue(c.shown), c.value) << c.shown;
    }
    // Objects show as <object>, which parseValue refuses, so they cannot round-trip.
    EXPECT_EQ(Value(ObjectPtr(std::make_shared<Thing>())).toDisplay(), "<object>");
    // Blanks around the tokens of the array form are accepted.
    EXPECT_EQ(parseValue("  array( 3 ) : [ 1 ,2 ]  "), Value(Array{3, {1, 2}}));
    // nan is checked apart from the table because NaN never compares equal to itself.
    EXPECT_TRUE(std::isnan(parseValue("nan").asDouble()));
}

TEST(AutomationValue, BadDisplayTextsAreRefused) {
    // Refused among others: a sign before an integer, which the text-to-integer conversion allows,
    // TRUE in capitals, dates that do not exist or lack their time, and a path without quotes.
    for (std::string_view bad : {"", "<object>", "\"open", "\"bad \\q\"", "\"\\x4\"", "\"\\xZZ\"", "5 6", "1.2.3",
                                 "+5", "99999999999999999999", "array(x):[]", "array(0):[1,]", "array(0):[1",
                                 "date:2026-02-31T00:00:00", "date:2026-12-14T24:00:00", "date:2026-12-14",
                                 "path:/tmp", "TRUE", "nothing"}) {
        EXPECT_THROW(parseValue(bad), AutomationError) << bad;
    }
}

}  // namespace
