/*
 * Tests the rounding and label text of the transfer progress, and the scripted dialog port that
 * setzeDialoge installs and dialoge() returns. ScriptedDialoge hands out queued answers in order,
 * answers Ok once its queue is empty, and records every request and window. A test can therefore
 * both drive it and inspect it afterwards. The ScriptedPort fixture installs it beside a
 * RecordingUi that answers the abort questions. The progress test drives a window as the engine
 * does, through counters, log lines and an abort.
 */
#include "zettory/engine/dialogs.h"

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scripted_dialogs.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::engine::ModalErgebnis;
using zt::engine::ScriptedDialoge;

// Traced: 1/8 is 12.5, giving 12; 3/8 is 37.5, giving 38; 3/200 is 1.5 and 5/200 is 2.5, both
// giving 2. A total of 0 gives 0. At INT_MAX, n*100 would not fit in 32 bits, yet 100 and 0 are
// expected.
TEST(Progress, BarRoundsHalvesToTheEvenNeighbour) {
    struct Fall {
        std::int32_t n, total, prozent;
    };
    const Fall faelle[] = {
        {1, 8, 12},   {3, 8, 38},   {5, 8, 62},  {7, 8, 88},   {1, 200, 0},         {3, 200, 2},
        {5, 200, 2},  {1, 3, 33},   {2, 3, 67},  {0, 0, 0},    {5, 0, 0},           {4, 4, 100},
        {0, 17, 0},   {INT_MAX, INT_MAX, 100},   {INT_MAX - 1, INT_MAX, 100},       {1, INT_MAX, 0},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(zt::engine::fortschrittInProzent(f.n, f.total), f.prozent) << f.n << "/" << f.total;
}

TEST(Progress, CountingLines) {
    EXPECT_EQ(zt::engine::archivZeile(1, 8), "1 von 8 Archiven verarbeitet");
    // Counts are not clamped: 3 of 2 is printed as given.
    EXPECT_EQ(zt::engine::nachrichtenZeile(3, 2, "Kunden"), "3 von 2 Nachrichten aus Archiv Kunden verarbeitet");
    // An archive without a name leaves two blanks.
    EXPECT_EQ(zt::engine::nachrichtenZeile(0, 0, ""), "0 von 0 Nachrichten aus Archiv  verarbeitet");
    EXPECT_EQ(zt::engine::nachrichtenZeile(1, 1, "Büro"_w), "1 von 1 Nachrichten aus Archiv Büro verarbeitet"_w);
}

class ScriptedPort : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
        dialoge = std::make_shared<ScriptedDialoge>();
        zt::engine::setzeDialoge(dialoge);
    }
    // The tests keep windows in the globals F_StructOpt and F_Transfer, so these are released
    // before the port is removed.
    void TearDown() override {
        zt::engine::F_StructOpt.reset();
        zt::engine::F_Transfer.reset();
        zt::engine::setzeDialoge(nullptr);
        zt::platform::setUi(nullptr);
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
    std::shared_ptr<ScriptedDialoge> dialoge;
};

TEST_F(ScriptedPort, FilingOptionsAnswerFromTheScriptAndRecordTheRequest) {
    zt::common::TExportRec bearbeitet;
    bearbeitet.stdMethod = zt::common::anhangModus::KeineAnhaenge;
    bearbeitet.stdDest = 0;
    // An answer without a record returns the request's record unchanged. An answer with a record
    // returns that record in place of the shown values.
    dialoge->optionenAntworten = {{ModalErgebnis::Abort, std::nullopt}, {ModalErgebnis::Cancel, bearbeitet}};

    zt::engine::OptionenAnfrage anfrage;
    anfrage.attCount = 2;
    anfrage.rec.stdDest = 4711;
    anfrage.htmlEnabled = false;
    EXPECT_EQ(anfrage.caption, ">zettory< for SarvoSoftware - Exportoptionen für ELOoffice"_w);

    const auto erste = zt::engine::dialoge().zeigeOptionen(anfrage);
    EXPECT_EQ(erste.ergebnis, ModalErgebnis::Abort);
    EXPECT_EQ(erste.rec, anfrage.rec);
    const auto zweite = zt::engine::dialoge().zeigeOptionen(anfrage);
    EXPECT_EQ(zweite.ergebnis, ModalErgebnis::Cancel);
    EXPECT_EQ(zweite.rec, bearbeitet);
    // With the script used up, OK with the values as shown.
    const auto dritte = zt::engine::dialoge().zeigeOptionen(anfrage);
    EXPECT_EQ(dritte.ergebnis, ModalErgebnis::Ok);
    EXPECT_EQ(dritte.rec, anfrage.rec);

    ASSERT_EQ(dialoge->optionenAnfragen().size(), 3u);
    EXPECT_EQ(dialoge->optionenAnfragen()[0].attCount, 2);
    EXPECT_FALSE(dialoge->optionenAnfragen()[0].htmlEnabled);
}

TEST_F(ScriptedPort, StructureOptionsKeepThePresetsUnlessOk) {
    const zt::engine::StrukturOptionen aus{false, false, true};
    dialoge->strukturAntworten = {{ModalErgebnis::Abort, aus}, {ModalErgebnis::Cancel, aus}, {ModalErgebnis::Ok, aus}};

    zt::engine::F_StructOpt = zt::engine::dialoge().erzeugeStrukturOptionen();
    auto& fenster = *zt::engine::F_StructOpt;
    // A new window starts at {true, true, false}. Abort and Cancel keep what was set on it; only
    // Ok takes the scripted values. The one window records all three showings.
    EXPECT_EQ(fenster.optionen(), (zt::engine::StrukturOptionen{true, true, false}));
    fenster.setInclSubs(true);
    fenster.setUseRules(true);
    fenster.setIgnoreFlag(false);

    EXPECT_EQ(fenster.zeigeModal(), ModalErgebnis::Abort);
    EXPECT_EQ(fenster.optionen(), (zt::engine::StrukturOptionen{true, true, false}));
    EXPECT_EQ(fenster.zeigeModal(), ModalErgebnis::Cancel);
    EXPECT_EQ(fenster.optionen(), (zt::engine::StrukturOptionen{true, true, false}));
    EXPECT_EQ(fenster.zeigeModal(), ModalErgebnis::Ok);
    EXPECT_EQ(fenster.optionen(), aus);

    ASSERT_EQ(dialoge->strukturFenster().size(), 1u);
    EXPECT_EQ(dialoge->strukturFenster()[0]->gezeigt().size(), 3u);
}

// The window keeps working after its port is removed and dropped: it answers Ok and keeps the
// option set on it.
TEST_F(ScriptedPort, WindowOutlivingItsScriptAnswersOk) {
    auto fenster = zt::engine::dialoge().erzeugeStrukturOptionen();
    fenster->setUseRules(false);
    zt::engine::setzeDialoge(nullptr);
    dialoge.reset();
    EXPECT_EQ(fenster->zeigeModal(), ModalErgebnis::Ok);
    EXPECT_FALSE(fenster->useRules());
}

// A structure transfer as the engine drives the progress window: two
// archives, the user tries to abort after the second message, says "Nein",
// then "Ja" after the third.
TEST_F(ScriptedPort, ProgressCountsLogsAndAborts) {
    zt::engine::F_Transfer = zt::engine::dialoge().erzeugeFortschritt();
    auto& fortschritt = *zt::engine::F_Transfer;
    // The same window as the port recorded it, used to read its caption, labels, bars and log. Its
    // starting message label has one blank before verarbeitet, unlike nachrichtenZeile(0, 0, "").
    auto& gesehen = *dialoge->fortschrittsFenster().at(0);
    EXPECT_EQ(gesehen.caption(), "Übernahme des Archivs"_w);
    EXPECT_EQ(gesehen.archivLabel(), "0 von 0 Archiven verarbeitet");
    EXPECT_EQ(gesehen.nachrichtenLabel(), "0 von 0 Nachrichten aus Archiv verarbeitet");
    EXPECT_FALSE(fortschritt.done());
    EXPECT_FALSE(fortschritt.sichtbar());

    fortschritt.setArchiveTotal(2);
    fortschritt.setzeArchiv("Posteingang");
    EXPECT_EQ(gesehen.caption(), "Übernahme des Archivs Posteingang"_w);
    fortschritt.zeige();

    // The two abort questions are answered in order: first no, then yes.
    ui->confirmations = {false, true};
    // Traced: after message 1 nothing happens. After message 2 the user closes, is asked and says
    // no, so the run goes on. After message 3 the second question gets yes, done() turns true and
    // the window hides. The loop therefore runs three times and shows 3 of 4 with a bar of 75.
    gesehen.nachAktNachrichten = [](zt::engine::ScriptedFortschritt& f) {
        if (f.messagesDone() >= 2) f.benutzerSchliesst();
    };
    fortschritt.setCurrentArchive("Kunden");
    fortschritt.aktNachrichten(0);
    fortschritt.setMessageTotal(4);
    int gefiltert = 0;
    while (!fortschritt.done() && fortschritt.messagesDone() < 4) {
        ++gefiltert;
        // Empty log lines are not kept. Of the six lines written here only the three error lines
        // stay; with the two below that makes five, with the blank one at index 3.
        fortschritt.schreibeLog("");
        fortschritt.schreibeLog("Fehler beim Speichern in ELO (x, Archiv " + fortschritt.currentArchive() + ")");
        fortschritt.aktNachrichten(fortschritt.messagesDone() + 1);
    }
    EXPECT_EQ(gefiltert, 3);
    EXPECT_TRUE(fortschritt.done());
    EXPECT_FALSE(fortschritt.sichtbar());
    EXPECT_EQ(gesehen.nachrichtenLabel(), "3 von 4 Nachrichten aus Archiv Kunden verarbeitet");
    EXPECT_EQ(gesehen.nachrichtenBalken(), 75);
    ASSERT_EQ(ui->events().size(), 2u);
    EXPECT_EQ(ui->events()[0].text, "Soll der Vorgang wirklich abgebrochen werden?");

    fortschritt.aktArchive(fortschritt.archivesDone() + 1);
    EXPECT_EQ(gesehen.archivLabel(), "1 von 2 Archiven verarbeitet");
    EXPECT_EQ(gesehen.archivBalken(), 50);
    fortschritt.schreibeLog(" ");
    fortschritt.schreibeLog("Vorgang abgeschlossen!");
    fortschritt.setzeFertig();
    fortschritt.warteBisGeschlossen();
    EXPECT_EQ(gesehen.log().size(), 5u);
    EXPECT_EQ(gesehen.log()[3], " ");
    // The finished window closed without asking again.
    EXPECT_EQ(ui->events().size(), 2u);
}

// A counter above its total raises the total, but the label just written still shows the old one.
// Here 3 of 2 messages gives a total of 3 and a full bar, and 1 of 0 archives gives a total of 1.
TEST_F(ScriptedPort, TotalsRiseWithTheirCounter) {
    auto fortschritt = zt::engine::dialoge().erzeugeFortschritt();
    auto& gesehen = *dialoge->fortschrittsFenster().at(0);
    fortschritt->setMessageTotal(2);
    fortschritt->aktNachrichten(3);
    EXPECT_EQ(gesehen.nachrichtenLabel(), "3 von 2 Nachrichten aus Archiv  verarbeitet");
    EXPECT_EQ(fortschritt->messageTotal(), 3);
    EXPECT_EQ(gesehen.nachrichtenBalken(), 100);
    // A new archive: the line keeps the old total until the engine sets it.
    fortschritt->setCurrentArchive("Neu");
    fortschritt->aktNachrichten(0);
    EXPECT_EQ(gesehen.nachrichtenLabel(), "0 von 3 Nachrichten aus Archiv Neu verarbeitet");
    fortschritt->aktArchive(1);
    EXPECT_EQ(fortschritt->archiveTotal(), 1);
    EXPECT_EQ(gesehen.archivLabel(), "1 von 0 Archiven verarbeitet");
    EXPECT_EQ(gesehen.archivBalken(), 100);
}

// Without a port, dialoge() throws logic_error instead of returning anything.
TEST(DialogPort, WithoutAnInstalledPortNothingIsAnswered) {
    zt::engine::setzeDialoge(nullptr);
    EXPECT_THROW(zt::engine::dialoge(), std::logic_error);
}

}  // namespace
