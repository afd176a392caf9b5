/*
 * Checks text helpers used on archive data. They cover code page translation, splitting time
 * stamps and turning them into mail dates, and path helpers for folder, extension, UNC form and
 * rerooting. Also covered are string search, content-id collection, shortening, type keys, address
 * lines, and the BCC and message linked lists. The date tests change process-wide state: they set
 * the TZ zone through the Zeitzone guard and install a fixed clock, and they reset both
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "zettory/common/addresses.h"
#include "zettory/common/dates.h"
#include "zettory/common/paths.h"
#include "zettory/common/strings.h"
#include "zettory/common/types.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"

namespace zt::common {
namespace {

using namespace zt::text::literals;

// Each int is narrowed to char, so tests can spell bytes above 127 as numbers.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s += static_cast<char>(c);
    return s;
}

// Each byte goes through the table once. So 173 becomes 161 and is not turned again into the 237
// that 161 maps to.
TEST(CodePageTest, TranslatesEachByteOnceByTheTable) {
    EXPECT_EQ(wandleDosZeichen(bytes({132, 173, 161, 127, 65})), bytes({228, 161, 237, 128, 65}));
    // The whole table: the German letters and a few others, all as Windows-1252.
    EXPECT_EQ(wandleDosZeichen(bytes({132, 148, 129, 142, 153, 154, 225})), "äöüÄÖÜß"_w);
    const int pairs[47][2] = {
        {132, 228}, {153, 214}, {148, 246}, {154, 220}, {129, 252}, {225, 223}, {159, 131}, {173, 161},
        {156, 163}, {143, 197}, {146, 198}, {128, 199}, {144, 201}, {165, 209}, {227, 210}, {145, 230},
        {235, 217}, {157, 216}, {147, 244}, {237, 221}, {236, 253}, {133, 224}, {131, 226}, {134, 229},
        {135, 231}, {138, 232}, {130, 233}, {166, 170}, {248, 176}, {230, 181}, {168, 191}, {136, 234},
        {137, 235}, {141, 236}, {161, 237}, {140, 238}, {139, 239}, {164, 241}, {149, 242}, {162, 243},
        {155, 248}, {151, 249}, {163, 250}, {150, 251}, {231, 254}, {127, 128}, {142, 196}};
    // Marks the table's source bytes, so the second loop can check that every other byte from 0 to
    // 255 passes unchanged.
    bool isSource[256] = {};
    for (auto& p : pairs) {
        isSource[p[0]] = true;
        EXPECT_EQ(wandleDosZeichen(bytes({p[0]})), bytes({p[1]})) << p[0];
    }
    for (int b = 0; b < 256; ++b)
        if (!isSource[b]) {
            EXPECT_EQ(wandleDosZeichen(bytes({b})), bytes({b})) << b;
        }
}

// The date part is the text before the first blank and the time part the text after it. Without a
// blank, the date part is empty and the time part is the whole text.
TEST(DateTest, SplitsAndConvertsServerTimeStamps) {
    EXPECT_EQ(gibDatumsteil("12.01.2005 08:30:00"), "12.01.2005");
    EXPECT_EQ(gibZeitteil("12.01.2005 08:30:00"), "08:30:00");
    EXPECT_EQ(gibDatumsteil("12.01.2005"), "");
    EXPECT_EQ(gibZeitteil("12.01.2005"), "12.01.2005");
    EXPECT_EQ(gibDatumsteil(" 08:30"), "");

    struct Case {
        const char* stamp;
        const char* mail;
    };
    // gibMailDatum needs at least 19 characters and a month from 1 to 12, and ignores anything
    // past the 19th character. Otherwise it returns an empty text.
    const Case cases[] = {{"05.03.2004 14:07:09", "05 Mar 2004 14:07:09 +0100"},
                          {"31.12.2005 10:00:00", "31 Dec 2005 10:00:00 +0100"},
                          {"31.12.2005 10:00:00 und mehr", "31 Dec 2005 10:00:00 +0100"},
                          {"01.01.2005 10:00:0", ""},  // 18 characters
                          {"31.13.2005 10:00:00", ""},
                          {"31.00.2005 10:00:00", ""},
                          {"31.xx.2005 10:00:00", ""},
                          {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(gibMailDatum(c.stamp), c.mail) << c.stamp;
}

// The machine's zone for one test, given as POSIX rules, then Berlin again.
class Zeitzone {
public:
    // The destructor always sets Europe/Berlin, so the tests take Berlin as the zone they run in.
    // Copying is deleted so each guard restores the zone exactly once.
    explicit Zeitzone(const char* regeln) { setze(regeln); }
    ~Zeitzone() { setze("Europe/Berlin"); }
    Zeitzone(const Zeitzone&) = delete;
    Zeitzone& operator=(const Zeitzone&) = delete;

private:
    // tzset makes the C library read TZ again, so later local-time conversions use the new rules.
    static void setze(const char* regeln) {
        ::setenv("TZ", regeln, 1);
        ::tzset();
    }
};

// The stamp is the server's local time; the zone of the date is the offset
// the zone rules give that local time, so the date names the instant.
TEST(DateTest, TheMailDateCarriesTheLocalOffsetAtThatInstant) {
    struct Case {
        const char* zone;  // nullptr: Berlin
        const char* stamp;
        const char* mail;
    };
    // The rows cover Berlin in winter and summer and both changeover nights. They then cover US
    // Eastern rules in both seasons and a fixed zone five and a half hours ahead.
    const Case cases[] = {
        {nullptr, "14.01.2026 09:00:00", "14 Jan 2026 09:00:00 +0100"},
        {nullptr, "14.07.2026 10:00:00", "14 Jul 2026 10:00:00 +0200"},
        // The night the clocks go forward: 02:00 to 02:59 never shows.
        {nullptr, "29.03.2026 01:59:59", "29 Mar 2026 01:59:59 +0100"},
        {nullptr, "29.03.2026 02:30:00", "29 Mar 2026 02:30:00 +0100"},
        {nullptr, "29.03.2026 03:00:00", "29 Mar 2026 03:00:00 +0200"},
        // The night they go back: 02:00 to 02:59 shows twice; the first counts.
        {nullptr, "25.10.2026 01:59:59", "25 Oct 2026 01:59:59 +0200"},
        {nullptr, "25.10.2026 02:30:00", "25 Oct 2026 02:30:00 +0200"},
        {nullptr, "25.10.2026 03:00:00", "25 Oct 2026 03:00:00 +0100"},
        {"EST5EDT,M3.2.0,M11.1.0", "14.01.2026 03:00:00", "14 Jan 2026 03:00:00 -0500"},
        {"EST5EDT,M3.2.0,M11.1.0", "14.07.2026 04:00:00", "14 Jul 2026 04:00:00 -0400"},
        {"IST-5:30", "14.01.2026 13:30:00", "14 Jan 2026 13:30:00 +0530"},
    };
    for (const auto& c : cases) {
        // Berlin rows leave the optional empty. Otherwise the guard is destroyed at the end of the
        // iteration, which restores Berlin before the next row.
        std::optional<Zeitzone> zone;
        if (c.zone) zone.emplace(c.zone);
        EXPECT_EQ(gibMailDatum(c.stamp), c.mail) << (c.zone ? c.zone : "Berlin") << " " << c.stamp;
    }
}

// A stamp whose date does not exist cannot say its offset; the present's
// stands in, and the text is kept as it is.
TEST(DateTest, AMailDateThatIsNoTimeTakesTheOffsetOfThePresent) {
    // The fixed clock stands in summer, which is why both stamps get +0200. Only the month number
    // is replaced by its name, and the rest of the text is copied as it is.
    zt::platform::setClock(std::make_shared<zt::platform::FixedClock>(zt::platform::DateTime{2026, 7, 1, 12, 0, 0}));
    EXPECT_EQ(gibMailDatum("31.02.2026 10:00:00"), "31 Feb 2026 10:00:00 +0200");
    EXPECT_EQ(gibMailDatum("3x.12.2026 25:00:00"), "3x Dec 2026 25:00:00 +0200");
    // Resets the clock so later tests do not see the fixed time.
    zt::platform::setClock(nullptr);
}

// With 254 leading characters the blank is at 1-based position 255 and is accepted. One more
// character puts it at 256 and raises RangeError.
TEST(DateTest, TimePartRaisesARangeErrorForABlankBeyondTheByteRange) {
    EXPECT_EQ(gibZeitteil(std::string(254, 'x') + " t"), "t");
    EXPECT_THROW(gibZeitteil(std::string(255, 'x') + " t"), zt::automation::RangeError);
}

// gibVerzeichnis cuts at the last backslash and returns a name with no backslash whole. gibEndung
// returns the text after the last dot, or the whole name if it has no dot. Inputs of 65536
// characters raise RangeError in all three helpers.
TEST(PathTest, FolderAndExtensionOfServerPaths) {
    EXPECT_EQ(gibVerzeichnis("C:\\a\\b\\c.txt"), "C:\\a\\b");
    EXPECT_EQ(gibVerzeichnis("c.txt"), "c.txt");
    EXPECT_EQ(gibVerzeichnis("\\c.txt"), "");
    EXPECT_EQ(gibVerzeichnis("C:\\a\\"), "C:\\a");
    EXPECT_EQ(gibEndung("a.b.txt"), "txt");
    EXPECT_EQ(gibEndung("README"), "README");
    EXPECT_EQ(gibEndung("a."), "");
    EXPECT_THROW(gibVerzeichnis(std::string(65536, 'a')), zt::automation::RangeError);
    EXPECT_THROW(gibEndung(std::string(65536, 'a')), zt::automation::RangeError);
    EXPECT_THROW(alsUncPfad(std::string(65536, 'a')), zt::automation::RangeError);
}

// The text before the colon becomes the server after "\\\\", and the colon becomes a backslash. So
// "X:\\rest" keeps two backslashes after X. A path with no colon, or one already in UNC form,
// gives an empty text.
TEST(PathTest, UncFormOfAStoredFilePath) {
    EXPECT_EQ(alsUncPfad("NAME:SHARE\\rest"), "\\\\NAME\\SHARE\\rest");
    EXPECT_EQ(alsUncPfad("X:\\rest"), "\\\\X\\\\rest");
    EXPECT_EQ(alsUncPfad("\\\\SRV\\x"), "");
    EXPECT_EQ(alsUncPfad("ohne\\doppelpunkt"), "");
}

// The base up to its "\\ARCHIVE\\" is joined with the path from its last "\\ARCHIVE\\" on,
// searched without regard to ASCII case. For example, "\\\\SRV\\DATA" plus
// "\\ARCHIVE\\USER1\\INBOX\\0001". If either text lacks the segment, or the base starts with it,
// the path is returned unchanged. Texts over 255 characters work.
TEST(PathTest, MessagePathsAreRerootedOntoTheInbox) {
    const std::string base = "\\\\SRV\\DATA\\ARCHIVE\\USER1\\INBOX";
    struct Case {
        std::string path, base, expected;
    };
    const Case cases[] = {
        {"X:\\OTHER\\ARCHIVE\\USER1\\INBOX\\0001", base, "\\\\SRV\\DATA\\ARCHIVE\\USER1\\INBOX\\0001"},
        {"\\\\OLD\\ARCHIVE\\USER1\\INBOX\\0001", base, "\\\\SRV\\DATA\\ARCHIVE\\USER1\\INBOX\\0001"},
        {"X:\\ARCHIVE\\A\\ARCHIVE\\B", base, "\\\\SRV\\DATA\\ARCHIVE\\B"},
        // Searched without regard to ASCII case, built from the texts as given.
        {"x:\\other\\archive\\user1\\inbox\\0001", "\\\\srv\\data\\Archive\\u",
         "\\\\srv\\data\\archive\\user1\\inbox\\0001"},
        {"X:\\OTHER\\ARCHIVE\\U\\0001", "\\\\SRV\\DATA\\U", "X:\\OTHER\\ARCHIVE\\U\\0001"},
        {"X:\\OTHER\\ARCHIVE\\U\\0001", "\\ARCHIVE\\U", "X:\\OTHER\\ARCHIVE\\U\\0001"},
        {"X:\\OTHER\\U\\0001", base, "X:\\OTHER\\U\\0001"},
        {"\\\\OTHER\\U\\0001", base, "\\\\OTHER\\U\\0001"},
        {"X:\\A\\ARCHIVE\\B", std::string(300, 'x') + "\\ARCHIVE\\" + std::string(300, 'y'),
         std::string(300, 'x') + "\\ARCHIVE\\B"},
    };
    for (const auto& c : cases) EXPECT_EQ(loeseArchivPfad(c.path, c.base), c.expected) << c.path;
}

// Positions are counted from 0, and each new search starts after the last match. "aa" in "aaaaa"
// matches at 0 and 2, which gives 2. "aa" in "aaa" gives only 0, and 0 is also what a miss or an
// empty pattern returns. A pattern of 256 characters raises RangeError.
TEST(StringTest, LastOccurrenceCountsFromTheLeftWithoutOverlap) {
    EXPECT_EQ(letztesVorkommen("\\", "a\\b\\c"), 3);
    EXPECT_EQ(letztesVorkommen("aa", "aaa"), 0);
    EXPECT_EQ(letztesVorkommen("aa", "aaaaa"), 2);
    EXPECT_EQ(letztesVorkommen("x", "abc"), 0);
    EXPECT_EQ(letztesVorkommen("", "abc"), 0);
    EXPECT_EQ(letztesVorkommen(std::string(255, 'a'), std::string(256, 'a')), 0);
    EXPECT_THROW(letztesVorkommen(std::string(256, 'a'), "a"), zt::automation::RangeError);
}

// An id runs from "cid:" to the first quote, blank or ">". An id with none of these after it is
// not taken, and empty ids and "CID:" are skipped. Each new id is appended with "@@@".
TEST(StringTest, ContentIdsAreCollectedOnceEach) {
    struct Case {
        const char* html;
        const char* cids;
    };
    const Case cases[] = {
        {R"(<img src="cid:image1"><img src="cid:image2"><img src="cid:image1">)", "image1@@@image2@@@"},
        {R"(<img src="cid:image1">  ... cid:image2)", "image1@@@"},  // no closing quote after it
        {R"(<img src=cid:pic1 alt="x">)", "pic1@@@"},                   // a blank ends it first
        {R"(<img src=cid:pic1>text "quoted")", "pic1@@@"},              // so does ">"
        {R"(<img src="cid:">)", ""},
        {R"(<img src="CID:upper">)", ""},
        // A content id that is part of one already collected is still its own picture.
        {R"(<img src="cid:image10"><img src="cid:image1"><img src="cid:mage1">)", "image10@@@image1@@@mage1@@@"},
        // Ids that blur into the separators keep the answers of a search of
        // the whole list.
        {R"(<img src="cid:a@"><img src="cid:a"><img src="cid:b">)", "a@@@@b@@@"},
        {R"(<img src="cid:x"><img src="cid:@x@"><img src="cid:x@@@y">)", "x@@@@x@@@@x@@@y@@@"},
    };
    for (const auto& c : cases) EXPECT_EQ(sammleCids(c.html), c.cids) << c.html;
}

// Each of the 10000 ids appears twice but is collected once, in the order of first appearance.
TEST(StringTest, ManyContentIdsAreAllCollectedInTheirOrder) {
    std::string html, erwartet;
    for (int i = 0; i < 10000; ++i) {
        std::string id = "bild" + std::to_string(i) + "@x";
        html += "<img src=\"cid:" + id + "\"><img src=\"cid:" + id + "\">";
        erwartet += id + "@@@";
    }
    // References without a closing quote at the end: nothing more is taken.
    for (int i = 0; i < 1000; ++i) html += " cid:offen" + std::to_string(i);
    EXPECT_EQ(sammleCids(html), erwartet);
}

// A text over 128 characters becomes its first 125 plus "...". A text of exactly 128 stays as it
// is.
TEST(StringTest, ShortenTypeKeyAndAddressLines) {
    std::string s128(128, 'a'), s129(129, 'b');
    kuerzeAuf128(s128);
    kuerzeAuf128(s129);
    EXPECT_EQ(s128, std::string(128, 'a'));
    EXPECT_EQ(s129, std::string(125, 'b') + "...");

    // Types 5 and 10 both map to "voice". Any other value not listed gives an empty key.
    const std::pair<int, const char*> keys[] = {{2, "email"}, {3, "fax"},    {4, "sms"},   {5, "voice"},
                                                {6, "sarvomail"}, {9, "video"}, {10, "voice"}, {0, ""},
                                                {7, ""},  {8, ""},       {255, ""}};
    for (auto [typ, key] : keys) EXPECT_EQ(gibTypSchluessel(static_cast<std::uint8_t>(typ)), key) << typ;

    // The text is split at ";" and blanks are dropped, including those inside a name. Each piece
    // is wrapped in "<>", and the pieces are joined by "\n\r ". An empty piece between two ";"
    // still gives "<>".
    EXPECT_EQ(gibAdresszeilen(""), "");
    EXPECT_EQ(gibAdresszeilen("a; b"), "<a>\n\r <b>");
    EXPECT_EQ(gibAdresszeilen("a;;b"), "<a>\n\r <>\n\r <b>");
    EXPECT_EQ(gibAdresszeilen("Max Muster <m@x.de>"), "<MaxMuster<m@x.de>>");
}

// Addresses are grouped by message path and kept with duplicates. sucheBcc joins them with "; "
// and points its out argument at that path's list.
TEST(ListTest, BccRecipientsAreCollectedPerMessage) {
    BccListHead bcc;
    fuegeBccHinzu("a", bcc, "\\\\S\\ARCHIVE\\U\\1");
    fuegeBccHinzu("x", bcc, "\\\\S\\ARCHIVE\\U\\2");
    fuegeBccHinzu("b", bcc, "\\\\S\\ARCHIVE\\U\\1");
    fuegeBccHinzu("b", bcc, "\\\\S\\ARCHIVE\\U\\1");

    const TMsgList* addresses = nullptr;
    EXPECT_EQ(sucheBcc(bcc.get(), "\\\\S\\ARCHIVE\\U\\1", addresses), "a; b; b");
    ASSERT_NE(addresses, nullptr);
    std::vector<std::string> seen;
    for (auto* n = addresses; n; n = n->next.get()) seen.push_back(n->value);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b"}));
    EXPECT_TRUE(inMsgList("b", addresses));
    EXPECT_FALSE(inMsgList("B", addresses));

    // Paths compare with case, so the lowercased path is a miss. A miss returns an empty text and
    // leaves the out pointer alone.
    const TMsgList* untouched = addresses;
    EXPECT_EQ(sucheBcc(bcc.get(), "\\\\s\\archive\\u\\1", untouched), "");
    EXPECT_EQ(untouched, addresses);

    // Frees the whole list and leaves the head null.
    gibBccListFrei(bcc);
    EXPECT_EQ(bcc, nullptr);
}

TEST(ListTest, LongListsAreFreedWithoutRecursion) {
    MsgListHead head;
    // haengeAn starts the list in the empty head and returns its node, so the rest can be linked
    // on by hand.
    TMsgList* tail = haengeAn(head, "0");
    for (int i = 1; i < 500000; ++i) {
        tail->next = std::make_unique<TMsgList>(std::to_string(i));
        tail = tail->next.get();
    }
    EXPECT_TRUE(inMsgList("499999", head.get()));
    {
        // Leaving this scope destroys 499999 nodes from one head. A destructor that recursed once
        // per node could run out of stack at this length.
        MsgListHead copy = std::move(head->next);  // released by its destructor
    }
    EXPECT_EQ(head->next, nullptr);
    // Frees the remaining node and nulls the head, and an empty head then finds nothing.
    gibMsgListFrei(head);
    EXPECT_EQ(head, nullptr);
    EXPECT_FALSE(inMsgList("0", head.get()));
}

TEST(RecordTest, ActivityDateKeepsTenCharacters) {
    TAktString a;
    // Only the first ten characters are kept on assignment, so a 16-character stamp shrinks to its
    // date part.
    a.datum = "12.01.2005 08:30";
    EXPECT_EQ(a.datum, "12.01.2005");
}

}  // namespace
}  // namespace zt::common
