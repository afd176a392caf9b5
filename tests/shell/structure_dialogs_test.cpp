/*
 * Tests the two Qt windows of a structure transfer: the options window TF_StructOpt, built
 * directly and through the port that QtDialoge creates, and the progress window TF_Transfer, built
 * directly and through its progress port. Each fixture sets a RecordingUi as the process's Ui in
 * SetUp and clears it in TearDown, so any question a window asks is recorded and answered from the
 * recorder's confirmations instead of being shown. Modal windows are driven through
 * beiModalemFenster, which takes a function that is run on the window once it is up; every such
 * function here ends by closing the window, so the following zeigeModal returns. kind<T> looks up
 * a child widget by object name, and klicke clicks one.
 */
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/shell/qt_dialoge.h"
#include "zettory/shell/struct_options_dialog.h"
#include "zettory/shell/transfer_dialog.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::engine::ModalErgebnis;
using zt::engine::StrukturOptionen;
using zt::test::kind;
using zt::test::klicke;

// The three boxes are read in the order inclSubs, useRules, ignoreFlag, which is the order the
// braced StrukturOptionen values in these tests are written in, so {true, true, false} means
// sub-archives and rules on, the flag off.
StrukturOptionen boxen(QWidget* f) {
    return {kind<QCheckBox>(f, "CB_inclSubs")->isChecked(), kind<QCheckBox>(f, "CB_useRules")->isChecked(),
            kind<QCheckBox>(f, "CB_ignoreFlag")->isChecked()};
}

// A modal window asks the Ui whether the program is ending.
class StructureOptions : public ::testing::Test {
protected:
    // The recorder is kept only through the Ui, since these tests never ask it what was recorded.
    void SetUp() override { zt::platform::setUi(std::make_shared<zt::platform::RecordingUi>()); }
    void TearDown() override { zt::platform::setUi(nullptr); }
};

// The window is built directly here, without the port, so its defaults show both in the boxes and
// in the public fields inclSubs, useRules and ignoreFlag.
TEST_F(StructureOptions, OpensOnItsDefaultsWithAbbrechenFocused) {
    zt::shell::TF_StructOpt fenster;
    EXPECT_EQ(fenster.windowTitle(), QString::fromUtf8("Archivstruktur übertragen"));
    EXPECT_EQ(boxen(&fenster), (StrukturOptionen{true, true, false}));
    EXPECT_TRUE(fenster.inclSubs && fenster.useRules && !fenster.ignoreFlag);
    EXPECT_EQ(kind<QCheckBox>(&fenster, "CB_inclSubs")->text(), "&Sub-Archive einbeziehen");
    EXPECT_EQ(kind<QCheckBox>(&fenster, "CB_useRules")->text(), QString::fromUtf8("Übernahme&regeln anwenden"));
    EXPECT_EQ(kind<QCheckBox>(&fenster, "CB_ignoreFlag")->text(),
              QString::fromUtf8("Bereits archivierte Nachrichten &erneut übertragen"));
    EXPECT_EQ(kind<QPushButton>(&fenster, "B_OK")->text(), "&OK");
    EXPECT_EQ(kind<QPushButton>(&fenster, "B_Abort")->text(), "&Abbrechen");
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    EXPECT_EQ(fenster.focusWidget(), kind<QPushButton>(&fenster, "B_Abort"));

    // A structure start by mistake is undone with Enter: it presses the
    // focused "&Abbrechen", not "&OK".
    auto port = zt::shell::QtDialoge().erzeugeStrukturOptionen();
    // Return goes to the focused widget, or to the window itself when nothing has focus, so the
    // key always reaches the dialog; pressing it on the focused "&Abbrechen" yields Abort, not Ok.
    zt::test::beiModalemFenster([](QWidget* w) {
        QApplication::setActiveWindow(w);
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
    });
    EXPECT_EQ(port->zeigeModal(), ModalErgebnis::Abort);
}

// Four ways of closing: only B_OK yields Ok; B_Abort yields Abort, while Escape and the close box
// both yield Cancel, which is a result of its own.
TEST_F(StructureOptions, OnlyOkKeepsTheEdits) {
    struct Fall {
        const char* name;
        std::function<void(QWidget*)> schliessen;
        ModalErgebnis ergebnis;
    };
    const Fall faelle[] = {
        {"OK", [](QWidget* f) { klicke(f, "B_OK"); }, ModalErgebnis::Ok},
        {"Abbrechen", [](QWidget* f) { klicke(f, "B_Abort"); }, ModalErgebnis::Abort},
        {"Escape", [](QWidget* f) { QTest::keyClick(f, Qt::Key_Escape); }, ModalErgebnis::Cancel},
        {"close box", [](QWidget* f) { f->close(); }, ModalErgebnis::Cancel},
    };
    // The two values are exact opposites, so clicking each box once turns the one into the other:
    // {true, false, true} toggled box by box gives {false, true, false}.
    const StrukturOptionen voreinstellung{true, false, true};
    const StrukturOptionen bearbeitet{false, true, false};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto fenster = zt::shell::QtDialoge().erzeugeStrukturOptionen();
        fenster->setInclSubs(voreinstellung.inclSubs);
        fenster->setUseRules(voreinstellung.useRules);
        fenster->setIgnoreFlag(voreinstellung.ignoreFlag);

        // Records what the boxes showed when the window came up, before the clicks, to prove that
        // the setters reached them.
        StrukturOptionen gezeigt{};
        zt::test::beiModalemFenster([&](QWidget* w) {
            gezeigt = boxen(w);
            klicke(w, "CB_inclSubs");
            klicke(w, "CB_useRules");
            klicke(w, "CB_ignoreFlag");
            f.schliessen(w);
        });
        EXPECT_EQ(fenster->zeigeModal(), f.ergebnis);
        EXPECT_EQ(gezeigt, voreinstellung);
        const bool ok = f.ergebnis == ModalErgebnis::Ok;
        // Worked case: after Escape the three toggles are dropped and optionen() still gives
        // {true, false, true}; only after OK does it give {false, true, false}.
        EXPECT_EQ(fenster->optionen(), ok ? bearbeitet : voreinstellung);

        // Shown again, the boxes hold the fields, not the abandoned edits.
        zt::test::beiModalemFenster([&](QWidget* w) {
            // Read at the second showing, before anything is clicked: the fields, not the edits
            // left in the boxes last time.
            gezeigt = boxen(w);
            klicke(w, "B_Abort");
        });
        // The result of this showing is not checked; it is only closed with "&Abbrechen" so that
        // the boxes can be read.
        fenster->zeigeModal();
        EXPECT_EQ(gezeigt, ok ? bearbeitet : voreinstellung);
    }
}

// fenster is a member, so it is built in the fixture's constructor before SetUp sets the Ui, and
// destroyed only after TearDown has cleared it again.
class TransferDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }
    void TearDown() override { zt::platform::setUi(nullptr); }

    QString label(const char* name) { return kind<QLabel>(&fenster, name)->text(); }
    int balken(const char* name) { return kind<QProgressBar>(&fenster, name)->value(); }
    // Every event the recorder holds counts as one question the window asked.
    std::size_t fragen() const { return ui->events().size(); }

    std::shared_ptr<zt::platform::RecordingUi> ui;
    zt::shell::TF_Transfer fenster;
};

TEST_F(TransferDialog, StartsEmptyAndNamesTheArchiveInTheCaption) {
    EXPECT_EQ(fenster.windowTitle(), QString::fromUtf8("Übernahme des Archivs"));
    EXPECT_EQ(label("L_Archives"), "0 von 0 Archiven verarbeitet");
    EXPECT_EQ(label("L_Messages"), "0 von 0 Nachrichten aus Archiv verarbeitet");
    EXPECT_EQ(balken("PB_Archives"), 0);
    EXPECT_EQ(balken("PB_Messages"), 0);
    auto* log = kind<QPlainTextEdit>(&fenster, "M_Log");
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(log->toPlainText().isEmpty());
    EXPECT_EQ(kind<QPushButton>(&fenster, "B_Abort")->text(), "&Abbrechen");
    EXPECT_FALSE(fenster.fertig);

    // The name goes into the caption after a space and is kept in topArchiveName.
    fenster.setzeArchiv("Büro"_w);
    EXPECT_EQ(fenster.windowTitle(), QString::fromUtf8("Übernahme des Archivs Büro"));
    EXPECT_EQ(fenster.topArchiveName, "Büro"_w);
}

// Worked numbers for the bar: 1 of 8 is 12.5 and shows 12, 3 of 8 is 37.5 and shows 38, so the two
// halves do not round the same way.
TEST_F(TransferDialog, CountingLinesShowTheTotalBeforeItIsRaised) {
    fenster.archiveTotal = 8;
    fenster.aktArchive(1);
    EXPECT_EQ(label("L_Archives"), "1 von 8 Archiven verarbeitet");
    EXPECT_EQ(balken("PB_Archives"), 12);
    fenster.aktArchive(3);
    EXPECT_EQ(balken("PB_Archives"), 38);
    // A count above the total raises the total to it, but the line is written with the old total
    // first: it reads "9 von 8" while archiveTotal becomes 9 and the bar 100.
    fenster.aktArchive(9);
    EXPECT_EQ(label("L_Archives"), "9 von 8 Archiven verarbeitet");
    EXPECT_EQ(fenster.archiveTotal, 9);
    EXPECT_EQ(fenster.archivesDone, 9);
    EXPECT_EQ(balken("PB_Archives"), 100);

    fenster.messageTotal = 2;
    fenster.aktNachrichten(3);
    // With no archive name set, the name's place in the line stays empty, hence the two spaces;
    // the count 3 above the total 2 raises it to 3.
    EXPECT_EQ(label("L_Messages"), "3 von 2 Nachrichten aus Archiv  verarbeitet");
    EXPECT_EQ(fenster.messageTotal, 3);
    EXPECT_EQ(balken("PB_Messages"), 100);
    // currentArchive is set directly; the next aktNachrichten(0) puts it in the line and sets
    // messagesDone and the bar back to 0.
    fenster.currentArchive = "Kunden";
    fenster.aktNachrichten(0);
    EXPECT_EQ(label("L_Messages"), "0 von 3 Nachrichten aus Archiv Kunden verarbeitet");
    EXPECT_EQ(balken("PB_Messages"), 0);
    EXPECT_EQ(fenster.messagesDone, 0);
}

// An empty string adds no line, a single space is kept as a line of its own, and the lines are
// joined with newlines.
TEST_F(TransferDialog, LogDropsEmptyLinesButKeepsABlank) {
    fenster.schreibeLog("Fehler beim Speichern in ELO (a, Archiv X)");
    fenster.schreibeLog("");
    fenster.schreibeLog(" ");
    fenster.schreibeLog("Vorgang abgeschlossen!");
    EXPECT_EQ(kind<QPlainTextEdit>(&fenster, "M_Log")->toPlainText(),
              "Fehler beim Speichern in ELO (a, Archiv X)\n \nVorgang abgeschlossen!");
}

// Each of the three ways asks the same yes/no question through the Ui; a "no" leaves the window
// open and fertig false, a "yes" closes it and sets fertig.
TEST_F(TransferDialog, ClosingEarlyAsksAndOnlyJaAborts) {
    struct Fall {
        const char* name;
        std::function<void(QWidget*)> schliessen;
    };
    const Fall faelle[] = {
        {"Abbrechen", [](QWidget* f) { klicke(f, "B_Abort"); }},
        {"close box", [](QWidget* f) { f->close(); }},
        {"Escape", [](QWidget* f) { QTest::keyClick(f, Qt::Key_Escape); }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        zt::shell::TF_Transfer t;
        t.show();
        // The answer the recorder gives to the next question.
        ui->confirmations = {false};
        f.schliessen(&t);
        EXPECT_TRUE(t.isVisible());
        EXPECT_FALSE(t.fertig);
        ASSERT_FALSE(ui->events().empty());
        EXPECT_EQ(ui->events().back().kind, zt::platform::UiEvent::Kind::ConfirmYesNo);
        EXPECT_EQ(ui->events().back().text, "Soll der Vorgang wirklich abgebrochen werden?");

        ui->confirmations = {true};
        f.schliessen(&t);
        EXPECT_FALSE(t.isVisible());
        EXPECT_TRUE(t.fertig);
    }
}

// After setzeFertig neither the button nor the close box asks anything: both close at once, and no
// event is recorded.
TEST_F(TransferDialog, AfterSetzeFertigItClosesWithoutAQuestion) {
    fenster.show();
    fenster.setzeFertig();
    klicke(&fenster, "B_Abort");
    EXPECT_FALSE(fenster.isVisible());
    fenster.show();
    fenster.close();
    EXPECT_FALSE(fenster.isVisible());
    EXPECT_EQ(fragen(), 0u);
}

// The engine's side: a run that the user aborts between two messages, and
// the wait at the end that the user's close ends.
TEST_F(TransferDialog, PortAbortsBetweenMessagesAndWaitsForTheClose) {
    // The port does not hand out its window, so the tests find it among the visible top-level
    // widgets by its object name F_Transfer.
    auto fortschritt = zt::shell::QtDialoge().erzeugeFortschritt();
    fortschritt->setzeArchiv("Posteingang");
    fortschritt->zeige();
    ASSERT_TRUE(fortschritt->sichtbar());
    QWidget* w = nullptr;
    for (QWidget* oben : QApplication::topLevelWidgets())
        if (oben->objectName() == "F_Transfer" && oben->isVisible()) w = oben;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Übernahme des Archivs Posteingang"));

    // The loop stands for the engine filtering messages and polling done() between them; on the
    // second round a zero timer schedules the click on "&Abbrechen", processEvents delivers it,
    // the confirmed question closes the window, and done() stops the loop after 2 of 5, which is
    // 40 percent.
    fortschritt->setMessageTotal(5);
    ui->confirmations = {true};
    int gefiltert = 0;
    while (!fortschritt->done() && gefiltert < 5) {
        ++gefiltert;
        fortschritt->aktNachrichten(fortschritt->messagesDone() + 1);
        if (gefiltert == 2) QTimer::singleShot(0, w, [w] { klicke(w, "B_Abort"); });
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(gefiltert, 2);
    EXPECT_FALSE(fortschritt->sichtbar());
    // setzeArchiv named only the caption, not the archive in this line, so its place stays empty.
    EXPECT_EQ(kind<QLabel>(w, "L_Messages")->text(), "2 von 5 Nachrichten aus Archiv  verarbeitet");
    EXPECT_EQ(kind<QProgressBar>(w, "PB_Messages")->value(), 40);

    // Aborted: the window is gone already, the engine's wait ends at once.
    fortschritt->schreibeLog("Vorgang abgeschlossen!");
    // The window is hidden already, so warteBisGeschlossen returns at once; the one recorded event
    // is the abort question from the loop.
    fortschritt->setzeFertig();
    fortschritt->warteBisGeschlossen();
    EXPECT_EQ(fragen(), 1u);
}

// warteBisGeschlossen runs events while it waits, which lets the 20 ms timer first see that the
// finished window is still open and then click it shut; setzeFertig came first, so no question is
// asked.
TEST_F(TransferDialog, PortWaitsUntilTheUserClosesTheFinishedWindow) {
    auto fortschritt = zt::shell::QtDialoge().erzeugeFortschritt();
    fortschritt->zeige();
    QWidget* w = nullptr;
    for (QWidget* oben : QApplication::topLevelWidgets())
        if (oben->objectName() == "F_Transfer" && oben->isVisible()) w = oben;
    ASSERT_NE(w, nullptr);
    fortschritt->setzeFertig();
    bool nochOffen = false;
    QTimer::singleShot(20, w, [&] {
        nochOffen = fortschritt->sichtbar();
        klicke(w, "B_Abort");
    });
    fortschritt->warteBisGeschlossen();
    EXPECT_TRUE(nochOffen);
    EXPECT_FALSE(fortschritt->sichtbar());
    EXPECT_EQ(fragen(), 0u);
}

}  // namespace
