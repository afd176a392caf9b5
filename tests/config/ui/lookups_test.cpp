// The look-ups in ELO and on the server that fill the window's lists, and
// the small text helpers they use.
#include <QTreeWidget>

#include "config_fixture.h"
#include "zettory/config/ui/archive_tree.h"
#include "zettory/config/ui/elo_lookups.h"
#include "zettory/config/ui/timer_field.h"

namespace zt::config::test {
namespace {

using Lookups = KonfigTest;

// Connects through verbindeElo and reports a failure without stopping the test, so the caller
// still gets a pointer, which may be empty.
ObjectPtr verbinde() {
    ObjectPtr o;
    EXPECT_TRUE(verbindeElo(o));
    return o;
}

// The steps run in order and each builds on the last: first logged off, then a user named in the
// registry but not logged on, then logged on, then a failing logon test.
TEST_F(Lookups, ConnectionNeedsAClientAndALoggedOnUser) {
    ObjectPtr o;
    elo->logOff();
    EXPECT_FALSE(verbindeElo(o));
    EXPECT_EQ(meldungen().back(), "Bitte starten Sie ELO");

    // A client whose user is gone answers -1 to both logon probes.
    registry->openKey("Software\\ELO Digital\\Elo32.1\\Options", true)->writeString("ActiveUser", "Anna");
    EXPECT_FALSE(verbindeElo(o));
    // The message has moved from starting ELO to logging on, so the client now counts as running
    // and only the logon probes fail.
    EXPECT_EQ(meldungen().back(), "Bitte melden Sie sich an ELO an");

    elo->logOn("Anna");
    EXPECT_TRUE(verbindeElo(o));
    // Two messages, one from each refused attempt: a successful connection adds none.
    EXPECT_EQ(meldungen().size(), 2u);

    // An ELO that fails the logon test cannot be used either; the window
    // ends after this, so the user is told.
    eloFehler("GetEntryId");
    // A fault in GetEntryId alone is enough to refuse, and the user gets the same logon message as
    // when nobody is logged on.
    EXPECT_FALSE(verbindeElo(o));
    EXPECT_EQ(meldungen().back(), "Bitte melden Sie sich an ELO an");
}

TEST_F(Lookups, MaskListHoldsEachExistingMaskOnceInNumberOrder) {
    ObjectPtr o = verbinde();
    leseMaskenListe(o);
    // A second read gives the same three entries, so the lists and the count are rebuilt, not
    // appended to.
    leseMaskenListe(o);
    EXPECT_EQ(MaskenNamen, (std::vector<std::string>{"Freie Eingabe", "Post", "Faxe"}));
    EXPECT_EQ(MaskenNummern, (std::vector<std::uint8_t>{0, 3, 7}));
    EXPECT_EQ(MaskenAnzahl, 3);

    // A failure part-way keeps what was found before it.
    eloFehler("ReadObjMask", std::vector<std::string>{"5"});
    // The fault hits the read of mask 5, which falls between 3 and 7. The scan ends there, so 7 is
    // lost while 0 and 3 stay.
    leseMaskenListe(o);
    EXPECT_EQ(MaskenNummern, (std::vector<std::uint8_t>{0, 3}));
}

TEST_F(Lookups, FieldsStopAtTheFirstUnnamedFieldAndNumbersAreFoundByExactName) {
    elo->defineMask(9, "Lücke"_w, 0, {"A", "B", "", "D"});
    ObjectPtr o = verbinde();
    // The globals are cleared first, so the count and names can only come from this call.
    FeldNamen.clear();
    FelderAnzahl = 0;
    // Mask 9 has the fields A, B, "" and D. The empty name ends the read, so D is never reached
    // and the count is 2.
    leseFelder(o, "Lücke"_w);
    EXPECT_EQ(FelderAnzahl, 2);
    EXPECT_EQ(FeldNamen, (std::vector<std::string>{"A", "B"}));

    EXPECT_EQ(getFeldIndex(o, 7, "Nummer"), 0);
    EXPECT_EQ(getFeldIndex(o, 7, "Zeit"), 2);
    // "zeit" in lower case misses "Zeit", and an unknown mask (42) also gives -1 rather than an
    // error.
    EXPECT_EQ(getFeldIndex(o, 7, "zeit"), -1);
    EXPECT_EQ(getFeldIndex(o, 42, "Zeit"), -1);
}

TEST_F(Lookups, FolderListComesFromTheChildListOrFromWalkingTheView) {
    ObjectPtr o = verbinde();
    leseOrdner(o);
    EXPECT_EQ(OrdnerNamen, (std::vector<std::string>{"Kunden", "Lieferanten"}));
    EXPECT_EQ(OrdnerIds, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(kunden),
                                                     static_cast<std::uint32_t>(lieferanten)}));

    // Entries that are no numbers are passed over; a non-empty list counts
    // even without a folder in it, and then the view is not walked.
    eloAntwort("CollectChildList", "x:" + std::to_string(lieferanten) + ":");
    OrdnerNamen.clear();
    OrdnerIds.clear();
    // "x:<id>:" splits into "x", the id and nothing after the last colon. "x" is no number and is
    // skipped, so only Lieferanten is found.
    EXPECT_TRUE(leseOrdnerListe(o));
    EXPECT_EQ(OrdnerNamen, (std::vector<std::string>{"Lieferanten"}));

    zt::standin::clearFaultRules(elo->db());
    eloAntwort("CollectChildList", "");
    OrdnerNamen.clear();
    OrdnerIds.clear();
    // With an empty child list, leseOrdner falls back to walking the view and again finds both
    // folders.
    leseOrdner(o);
    EXPECT_EQ(OrdnerNamen, (std::vector<std::string>{"Kunden", "Lieferanten"}));
}

TEST_F(Lookups, PathShowsTheDelimiterAsDoubleSlashAndIsEmptyOnFailure) {
    ObjectPtr o = verbinde();
    EXPECT_EQ(getELOPfad(o, meier), "Firma // Kunden // Meier");
    elo->setDelimiterText("/");
    // Setting the delimiter text to "/" leaves the shown path unchanged, so the " // " form does
    // not depend on it.
    EXPECT_EQ(getELOPfad(o, meier), "Firma // Kunden // Meier");
    EXPECT_EQ(getELOPfad(o, 99999), "");

    eloDialoge->folderChoices.push_back(meier);
    // The folder dialog answers with the queued id (meier), and its caption is recorded.
    EXPECT_EQ(waehleZiel(o), meier);
    EXPECT_EQ(eloDialoge->folderCaptions().back(), "Bitte wählen Sie das Ablageziel"_w);
}

TEST(Texte, SplittingReplacingAndFolderOfAPath) {
    struct Fall {
        std::string text;
        std::vector<std::string> teile;
    };
    for (const auto& f : std::vector<Fall>{{"a::b", {"a", "", "b"}}, {"a:", {"a"}}, {":a", {"", "a"}}, {"", {}},
                                           {"12:x:15", {"12", "x", "15"}}}) {
        // The vector starts with "alt", so each expected result also shows that old pieces are
        // dropped, not kept.
        std::vector<std::string> teile{"alt"};
        zerlegeString(f.text, ':', teile);
        EXPECT_EQ(teile, f.teile) << f.text;
    }
    // The literal is split after each escape so that A and B are not read as further hex digits of
    // it. A leading delimiter also becomes " // ".
    EXPECT_EQ(ersetzeTrenner("\xBF" "A\xBF" "B", '\xBF'), " // A // B");
    EXPECT_EQ(ersetzeTrenner("ohne", '/'), "ohne");
    // Everything up to and including the last backslash is kept.
    EXPECT_EQ(extractPfad("C:\\Programme\\zettory\\zettorycfg.exe"), "C:\\Programme\\zettory\\");
}

TEST(Timer, MinutesAndMilliseconds) {
    EXPECT_EQ(minutenAusTimerInt(99999), std::nullopt);
    EXPECT_EQ(minutenAusTimerInt(2), std::nullopt);
    // Minutes are milliseconds / 60000, rounded: 100000 gives 1.67, so 2; 210000 gives 3.5, so 4;
    // 2147483647 gives 35791.39, so 35791. 99999 and below give nullopt.
    EXPECT_EQ(minutenAusTimerInt(100000), 2);
    EXPECT_EQ(minutenAusTimerInt(150000), 2);  // half goes to the even neighbour
    EXPECT_EQ(minutenAusTimerInt(210000), 4);
    EXPECT_EQ(minutenAusTimerInt(2147483647), 35791);

    EXPECT_EQ(minutenAusText("15"), 15);
    // Text that is not a number, empty, too large for the parse, negative or below 2 all fall back
    // to 2 minutes.
    EXPECT_EQ(minutenAusText("abc"), 2);
    EXPECT_EQ(minutenAusText(""), 2);
    EXPECT_EQ(minutenAusText("99999999999"), 2);
    // Below the lowest interval the main program's timer would never run.
    EXPECT_EQ(minutenAusText("-5"), 2);
    EXPECT_EQ(minutenAusText("1"), 2);

    // 35791 × 60000 = 2147460000 still fits a signed 32-bit int; 35792 × 60000 = 2147520000 does
    // not, so it throws.
    EXPECT_EQ(timerIntAusMinuten(35791), 2147460000);
    EXPECT_THROW(timerIntAusMinuten(35792), std::overflow_error);
}

// --- the server's archive tree ---------------------------------------------------

class Baum : public KonfigTest {
protected:
    ObjectPtr anmelden() {
        ObjectPtr account;
        EXPECT_TRUE(verbindeServer(account));
        return account;
    }
    static std::vector<std::string> knoten(QTreeWidget& baum) {
        std::vector<std::string> out;
        // Walks depth-first and writes one line per item, indented two spaces per level. Text that
        // cannot be converted shows as "?".
        std::function<void(QTreeWidgetItem*, std::string)> gehe = [&](QTreeWidgetItem* k, std::string tiefe) {
            out.push_back(tiefe + zt::gui::ausQString(k->text(0)).value_or("?"));
            for (int i = 0; i < k->childCount(); ++i) gehe(k->child(i), tiefe + "  ");
        };
        for (int i = 0; i < baum.topLevelItemCount(); ++i) gehe(baum.topLevelItem(i), "");
        return out;
    }
    static std::string gewaehlt(QTreeWidget& baum) {
        auto sel = baum.selectedItems();
        // Gives the archive id of the first selected item, or "<keiner>" when nothing is selected.
        return sel.isEmpty() ? std::string("<keiner>") : archivIdVon(sel.front());
    }
};

TEST_F(Baum, ShowsTheInboxAndItsArchivesWithoutSpecialArchivesAndSystem) {
    // The ids carry lower-case letters, so "\\SYSTEM" is found only by folding them.
    QTreeWidget baum;
    ObjectPtr account = anmelden();
    ASSERT_TRUE(fuelleArchivBaum(account, &baum, projekte));
    // The account sits at the root, the inbox below it and the inbox's archives below that.
    // Special archives and SYSTEM are left out.
    EXPECT_EQ(knoten(baum), (std::vector<std::string>{"Sarvo Lumeran", "  Posteingang", "    Gesendete Objekte",
                                                      "    Papierkorb", "    Projekte", "      Alt"}));
    EXPECT_EQ(gewaehlt(baum), projekte);
    // The root item carries no archive id.
    EXPECT_EQ(archivIdVon(baum.topLevelItem(0)), "");

    // The stored id is compared exactly.
    ASSERT_TRUE(fuelleArchivBaum(account, &baum, zt::text::asciiLower(projekte)));
    EXPECT_EQ(gewaehlt(baum), "<keiner>");
}

TEST_F(Baum, WithoutTheSpecialArchivesSystemIsShownAndWithoutTheInboxNothingIsBuilt) {
    QTreeWidget baum;
    ObjectPtr account = anmelden();
    // With every special archive from 103 to 110 unknown, nothing is filtered out, so SYSTEM and
    // Aufgaben show among the inbox's children.
    for (int n = 103; n <= 110; ++n) serverFehler("Account", "GetSpecialArchive", std::vector<std::string>{std::to_string(n)});
    ASSERT_TRUE(fuelleArchivBaum(account, &baum, ""));
    auto alle = knoten(baum);
    EXPECT_NE(std::find(alle.begin(), alle.end(), "    SYSTEM"), alle.end());
    EXPECT_NE(std::find(alle.begin(), alle.end(), "    Aufgaben"), alle.end());

    serverFehler("Account", "GetSpecialArchive", std::vector<std::string>{"100"});
    // When GetSpecialArchive fails for 100, the fill reports failure and leaves the tree as it
    // was.
    EXPECT_FALSE(fuelleArchivBaum(account, &baum, ""));
    EXPECT_EQ(knoten(baum), alle);  // the tree keeps what it had
}

TEST_F(Baum, AnUnreachableServerRefusesTheLogon) {
    server->setSetting("reachable", "0");
    ObjectPtr account;
    EXPECT_FALSE(verbindeServer(account));
    // A refused logon leaves the account pointer empty.
    EXPECT_FALSE(account);
}

}  // namespace
}  // namespace zt::config::test
