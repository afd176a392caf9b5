// The filing journal's file: what one program writes, another reads.
#include <gtest/gtest.h>

#include "zettory/engine/filing_journal.h"
#include "zettory/test/scratch.h"

namespace zt::engine::test {
namespace {

using elo::Ablageschritt;

class JournalDatei : public zt::test::Scratch {};

TEST_F(JournalDatei, KeepsEachStepUntilTheMessageIsMarked) {
    const auto datei = dir() / "ablage.db";
    auto erster = dateiJournal(datei);
    const std::string n = "C:\\Brisel\\ARCHIVE\\BENUTZER\\Austausch\\M\xE4rz";
    const Nachrichtmerkmale merkmale{"Angebot\x1F" "14.12.2026 09:30:00", "Archiv"};

    JournalDokument a{"a.pdf", Ablageschritt::Gespeichert, 12};
    erster->notiere(n, merkmale, 0, a, true);
    a.schritt = Ablageschritt::AmZiel;
    a.ziel = 7;
    erster->notiere(n, merkmale, 0, a, false);
    // Stored in place of a copy whose id the archive never told.
    erster->notiere(n, merkmale, 1, JournalDokument{"b.pdf", Ablageschritt::Gespeichert, 0, 0, true}, true);
    erster->notiere(n, merkmale, Hauptdokument, JournalDokument{"", Ablageschritt::Fertig, 13, 7}, false);

    // A second program of the user sees it.
    auto zweiter = dateiJournal(datei);
    JournalStand s = zweiter->lies(n);
    EXPECT_EQ(s.merkmale.kennung, merkmale.kennung);
    EXPECT_EQ(s.merkmale.archiv, "Archiv");
    ASSERT_EQ(s.dokumente.size(), 3u);
    const JournalDokument& gelesen = s.dokumente.at(0);
    EXPECT_EQ(gelesen.name, "a.pdf");
    EXPECT_EQ(gelesen.schritt, Ablageschritt::AmZiel);
    EXPECT_EQ(gelesen.id, 12);
    EXPECT_EQ(gelesen.ziel, 7);
    EXPECT_FALSE(gelesen.ersetzt);
    EXPECT_TRUE(s.dokumente.at(1).ersetzt);
    EXPECT_EQ(s.dokumente.at(Hauptdokument).schritt, Ablageschritt::Fertig);
    EXPECT_TRUE(zweiter->lies(n + "x").leer());

    zweiter->verknuepft(n, 0);
    zweiter->verwiesen(n, "Cc:d@example.org");
    s = erster->lies(n);
    EXPECT_TRUE(s.dokumente.at(0).verknuepft);
    EXPECT_EQ(s.verweise, std::set<std::string>{"Cc:d@example.org"});

    // The main document is gone from the archive: the links and references
    // made to it go with it, the attachments stay.
    erster->vergiss(n, Hauptdokument);
    s = zweiter->lies(n);
    EXPECT_FALSE(s.dokumente.count(Hauptdokument));
    EXPECT_FALSE(s.dokumente.at(0).verknuepft);
    EXPECT_EQ(s.dokumente.at(0).schritt, Ablageschritt::AmZiel);
    EXPECT_TRUE(s.verweise.empty());

    erster->erledigt(n);
    EXPECT_TRUE(zweiter->lies(n).leer());
    erster.reset();
    s = dateiJournal(datei)->lies(n);
    EXPECT_TRUE(s.leer());
    EXPECT_TRUE(s.merkmale.kennung.empty());
}

TEST_F(JournalDatei, AFileThatCannotBeOpenedIsAJournalError) {
    EXPECT_THROW(dateiJournal(dir() / "fehlt" / "ablage.db"), JournalFehler);
}

}  // namespace
}  // namespace zt::engine::test
