// The filing journal's file: what one program writes, another reads.
#include <gtest/gtest.h>

#include "zettory/engine/filing_journal.h"
#include "zettory/test/scratch.h"

namespace zt::engine::test {
namespace {

class JournalDatei : public zt::test::Scratch {};

TEST_F(JournalDatei, KeepsFiledDocumentsUntilTheMessageIsMarked) {
    const auto datei = dir() / "ablage.db";
    auto erster = dateiJournal(datei);
    const std::string n = "C:\\Brisel\\ARCHIVE\\BENUTZER\\Austausch\\M\xE4rz";

    erster->beginne(n, 0, "a.pdf");
    erster->abgelegt(n, 0, 12);
    erster->beginne(n, 1, "b.pdf");  // on its way when the program ended
    erster->beginne(n, Hauptdokument, "");
    erster->abgelegt(n, Hauptdokument, 0);  // stayed in the postbox

    // A second program of the user sees it, without the one on its way.
    auto zweiter = dateiJournal(datei);
    JournalStand s = zweiter->lies(n);
    ASSERT_EQ(s.dokumente.size(), 2u);
    EXPECT_EQ(s.dokumente.at(0).name, "a.pdf");
    EXPECT_EQ(s.dokumente.at(0).id, 12);
    EXPECT_FALSE(s.dokumente.at(0).verknuepft);
    EXPECT_EQ(s.dokumente.at(Hauptdokument).name, "");
    EXPECT_EQ(s.dokumente.at(Hauptdokument).id, 0);
    EXPECT_FALSE(s.verwiesen);
    EXPECT_TRUE(zweiter->lies(n + "x").leer());

    zweiter->verknuepft(n, {0}, true);
    s = erster->lies(n);
    EXPECT_TRUE(s.dokumente.at(0).verknuepft);
    EXPECT_TRUE(s.verwiesen);

    // Filed again after a failed attempt: the new id counts.
    erster->beginne(n, 0, "a.pdf");
    EXPECT_FALSE(erster->lies(n).dokumente.count(0));
    erster->abgelegt(n, 0, 13);
    EXPECT_EQ(zweiter->lies(n).dokumente.at(0).id, 13);

    erster->erledigt(n);
    EXPECT_TRUE(zweiter->lies(n).leer());
    erster.reset();
    EXPECT_TRUE(dateiJournal(datei)->lies(n).leer());
}

TEST_F(JournalDatei, AFileThatCannotBeOpenedIsAJournalError) {
    EXPECT_THROW(dateiJournal(dir() / "fehlt" / "ablage.db"), JournalFehler);
}

}  // namespace
}  // namespace zt::engine::test
