/*
 * Covers three things: rule matching by pruefeRegeln over the global Regeln table, the splitting
 * of delimited list lines by zerlegeListeneintrag, and the splitting of an activity text by
 * zerlegeAktivitaet. The rule tests fill Regeln directly and rely on the fixture to empty it
 * around each test. They use the helper pruefe to pass the eight message parts in the order
 * pruefeRegeln takes them.
 */
#include "zettory/common/rules.h"

#include <gtest/gtest.h>

#include "zettory/common/list_lines.h"
#include "zettory/common/types.h"
#include "zettory/platform/text.h"

namespace zt::common {
namespace {

using namespace zt::text::literals;

// An aggregate, so tests can set a few parts with designated initializers and leave the rest
// empty.
struct Message {
    std::string sender, recipients, subject, cc, bcc, marker, body, comment;
};

// target is written only when some rule matches, which the tests show by presetting it and
// checking it after a miss.
bool pruefe(const Message& m, std::int32_t& target) {
    return pruefeRegeln(m.sender, m.recipients, m.subject, m.cc, m.bcc, m.marker, m.body, m.comment, target);
}

// Regeln is shared global state, so it is emptied before and after each test to keep tables from
// carrying over.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override { Regeln.clear(); }
    void TearDown() override { Regeln.clear(); }
};

TEST_F(RulesTest, FirstMatchingRuleWins) {
    // The second field is the search text, the third the condition and the fourth the target. The
    // first message matches both rules, since "Versand-Abteilung" holds "versand" and "Rechnung
    // 12" holds "rechnung". The earlier rule wins and gives 5.
    Regeln = {{"", "versand", 0, 5}, {"", "rechnung", 4, 7}};
    std::int32_t target = 0;
    EXPECT_TRUE(pruefe({.sender = "Versand-Abteilung", .subject = "Rechnung 12"}, target));
    EXPECT_EQ(target, 5);
    EXPECT_TRUE(pruefe({.sender = "Einkauf", .subject = "Rechnung 12"}, target));
    EXPECT_EQ(target, 7);
    // A miss returns false and leaves target as it was, hence the preset 12.
    target = 12;
    EXPECT_FALSE(pruefe({.sender = "Einkauf", .subject = "Angebot"}, target));
    EXPECT_EQ(target, 12);
}

TEST_F(RulesTest, EachConditionSearchesItsPart) {
    // Each part starts with its own letter, so a hit shows which parts a condition searches.
    const Message m{"S-from", "R-to", "J-subject", "C-cc", "B-bcc", "M-marker", "T-body", "K-comment"};
    struct Case {
        std::uint8_t condition;
        const char* text;
        bool matches;
    };
    // These rows show which parts each condition searches: 0 the sender, 1 the recipients, 2 cc
    // and bcc, 3 the recipients, cc and bcc, 4 the subject, 5 the body, 6 the comment and 7 the
    // marker. The rows with "\n\r" show that the parts are joined by "\n\r" before the search.
    // Condition 9 still finds the body.
    const Case cases[] = {
        {0, "s-from", true},   {0, "r-to", false},     {1, "r-to", true},         {1, "c-cc", false},
        {2, "c-cc", true},     {2, "b-bcc", true},     {2, "r-to", false},        {3, "r-to", true},
        {3, "c-cc", true},     {3, "b-bcc", true},     {3, "s-from", false},      {4, "j-subject", true},
        {5, "t-body", true},   {5, "k-comment", false}, {6, "k-comment", true},   {7, "m-marker", true},
        {7, "t-body", false},  {3, "to\n\rc-", true},   {2, "cc\n\rb", true},     {9, "t-body", true},
    };
    for (const auto& c : cases) {
        Regeln = {{"", c.text, c.condition, 3}};
        std::int32_t target = 0;
        EXPECT_EQ(pruefe(m, target), c.matches) << int(c.condition) << " " << c.text;
    }
}

// No rule is set yet at this point.
TEST_F(RulesTest, OnlyAsciiLettersAreFoldedAndEmptyPartsDoNotMatch) {
    std::int32_t target = 1;
    EXPECT_FALSE(pruefe({.sender = "x"}, target));  // empty table
    // Only ASCII letters fold, so "BÜCHER" does not match "bücher" while "Bücher" does.
    Regeln = {{"", "bücher"_w, 0, 3}};
    EXPECT_FALSE(pruefe({.sender = "BÜCHER"_w}, target));
    EXPECT_TRUE(pruefe({.sender = "Bücher"_w}, target));
    // With cc empty and bcc "x", condition 2 searches "" + "\n\r" + "x", which holds "\n\rx".
    Regeln = {{"", "\n\rx", 2, 4}};
    EXPECT_TRUE(pruefe({.bcc = "x"}, target));
    EXPECT_EQ(target, 4);
    // An empty search text never matches, so target keeps its 1.
    Regeln = {{"", "", 0, 6}};
    target = 1;
    EXPECT_FALSE(pruefe({.sender = "irgendwer"}, target));
    EXPECT_EQ(target, 1);
}

// The first field is the kind, the next four are numbers, and the text after the fifth delimiter
// is the rest, further delimiters included.
TEST(ListLineTest, SplitsAtTheFirstFiveDelimiters) {
    struct Case {
        std::string line;
        std::string art;
        std::int32_t nr1, nr2, nr3, nr4;
        std::string rest;
    };
    // The numbers are parsed in order. At the first one that fails, nr1 becomes -1, the numbers
    // after it stay 0, and the ones already parsed are kept. The rest is still filled. Fewer than
    // five delimiters, or a line of 256 characters, leaves the kind and the rest empty. A line of
    // 255 characters is taken.
    const Case cases[] = {
        {"WV|12|3|456|0|Termin", "WV", 12, 3, 456, 0, "Termin"},
        {"WV|a|3|456|0|Termin", "WV", -1, 0, 0, 0, "Termin"},
        {"WV|12|x|456|0|Termin", "WV", -1, 0, 0, 0, "Termin"},
        {"WV|12|3|456||Termin", "WV", -1, 3, 456, 0, "Termin"},
        {"WV|12|3|4|99999999999|T", "WV", -1, 3, 4, 0, "T"},
        {"AC|-5|+3|7|0|a|b|c", "AC", -5, 3, 7, 0, "a|b|c"},
        {"WV|+-5|3|4|0|T", "WV", -1, 0, 0, 0, "T"},
        {"WF|1|2", "", -1, 0, 0, 0, ""},
        {"WF|1|2|3|4", "", -1, 0, 0, 0, ""},
        {"WV|1|2|3|4|" + std::string(244, 'r'), "WV", 1, 2, 3, 4, std::string(244, 'r')},
        {"WV|1|2|3|4|" + std::string(245, 'r'), "", -1, 0, 0, 0, ""},  // 256 characters
    };
    for (const auto& c : cases) {
        TAktivitaet a = zerlegeListeneintrag(c.line, '|');
        EXPECT_EQ(a.art, c.art) << c.line;
        EXPECT_EQ(a.nr1, c.nr1) << c.line;
        EXPECT_EQ(a.nr2, c.nr2) << c.line;
        EXPECT_EQ(a.nr3, c.nr3) << c.line;
        EXPECT_EQ(a.nr4, c.nr4) << c.line;
        EXPECT_EQ(a.rest, c.rest) << c.line;
    }
    // ELO's default delimiter is byte 191.
    EXPECT_EQ(zerlegeListeneintrag("WV\xbf" "1\xbf" "2\xbf" "3\xbf" "4\xbfx", '\xbf').nr3, 3);
}

// The letter after ".." sets the priority, "a" giving 1 and "c" giving 3, and the other forms
// shown give 2. One character after "] :" is skipped before the subject, which runs to the first
// LF. The sender is the second line. The text starts one character after the second LF, so a CR
// before an LF stays in the field.
TEST(ActivityTest, SplitsHeaderSubjectSenderAndText) {
    TAktString a = zerlegeAktivitaet("12.01.2005 ..c Kopf] : Betreff\nVon Anna\n Der Text\nzwei");
    EXPECT_EQ(a.datum, "12.01.2005");
    EXPECT_EQ(a.prioritaet, 3);
    EXPECT_EQ(a.betreff, "Betreff");
    EXPECT_EQ(a.von, "Von Anna");
    EXPECT_EQ(a.text, "Der Text\nzwei");

    TAktString crlf = zerlegeAktivitaet("12.01.2005 ..a x] :_Betreff\r\nVon\r\nText");
    EXPECT_EQ(crlf.prioritaet, 1);
    EXPECT_EQ(crlf.betreff, "Betreff\r");
    EXPECT_EQ(crlf.von, "Von\r");
    EXPECT_EQ(crlf.text, "ext");  // one character after the second LF is dropped

    // A text this short leaves the date and the subject empty.
    TAktString kurz = zerlegeAktivitaet("12.01.2005 .a");  // 13 characters
    EXPECT_EQ(kurz.prioritaet, 2);
    EXPECT_EQ(kurz.datum, "");
    EXPECT_EQ(kurz.betreff, "");

    // With no line break at all, the subject and the text stay empty.
    TAktString ohneKopf = zerlegeAktivitaet("12.01.2005 [B] Betreff ohne Zeilen");
    EXPECT_EQ(ohneKopf.prioritaet, 2);
    EXPECT_EQ(ohneKopf.betreff, "");
    EXPECT_EQ(ohneKopf.text, "");

    // Without a second LF, the sender and the text stay empty even though the subject is found.
    TAktString ohneZweiteZeile = zerlegeAktivitaet("12.01.2005 [B] x] : Betreff\nVon");
    EXPECT_EQ(ohneZweiteZeile.betreff, "Betreff");
    EXPECT_EQ(ohneZweiteZeile.von, "");
    EXPECT_EQ(ohneZweiteZeile.text, "");
}

}  // namespace
}  // namespace zt::common
