/*
 * Tests the export-options dialog through the shell's dialog port, driving it from a callback that
 * runs once the dialog is up. Each test registers that callback with beiModalemFenster and then
 * calls QtDialoge().zeigeOptionen, which blocks until the callback closes the window. The callback
 * first snapshots the controls into an Ansicht through lies, then clicks, types or moves focus.
 * The test then checks both the opening view and the returned OptionenAntwort. SetUp installs a
 * RecordingUi as the platform UI and TearDown removes it, so any messages the dialog raises can be
 * inspected.
 */
#include "zettory/shell/options_dialog.h"

#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "zettory/test/link_opener.h"
#include "zettory/test/modal.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/info_dialog.h"
#include "zettory/shell/qt_dialoge.h"
#include "zettory/gui/widget_text.h"
#include "zettory/test/recording_ui.h"

namespace {

using namespace zt::text::literals;
using zt::engine::ModalErgebnis;
using zt::engine::OptionenAnfrage;
using zt::engine::OptionenAntwort;
using zt::test::kind;
using zt::test::klicke;

// What the dialog showed when it came up.
struct Ansicht {
    QString titel;
    // art and ziel hold the index of the checked radio button, or -1 when none is checked. status
    // is the combo's currentIndex, which Qt reports as -1 when there is no current item.
    int art = -1, ziel = -1, status = -1;
    bool zielAn = false, stempelAn = false, htmlAn = false, memoAn = false;
    bool html = false, stempel = false, memo = false;
    bool okHatFokus = false;
};

// Probes the buttons named gruppe_0 up to gruppe_(anzahl-1) and returns the first checked index,
// or -1. For example, "RGArt" with 6 checks RGArt_0 to RGArt_5. The result of kind is dereferenced
// directly, so every one of these buttons must exist.
int gewaehlt(QWidget* fenster, const char* gruppe, int anzahl) {
    for (int i = 0; i < anzahl; ++i) {
        const auto name = std::string(gruppe) + "_" + std::to_string(i);
        if (kind<QRadioButton>(fenster, name.c_str())->isChecked()) return i;
    }
    return -1;
}

// Reads the dialog purely by object names. Every named child must exist, because each kind result
// is used without a null check.
Ansicht lies(QWidget* f) {
    Ansicht a;
    a.titel = f->windowTitle();
    a.art = gewaehlt(f, "RGArt", 6);
    a.ziel = gewaehlt(f, "RGZiel", 2);
    a.status = kind<QComboBox>(f, "CBStatus")->currentIndex();
    a.zielAn = kind<QGroupBox>(f, "RGZiel")->isEnabled();
    a.stempelAn = kind<QCheckBox>(f, "CBStamp")->isEnabled();
    a.htmlAn = kind<QCheckBox>(f, "CBHtml")->isEnabled();
    a.memoAn = kind<QCheckBox>(f, "CBMemo")->isEnabled();
    a.html = kind<QCheckBox>(f, "CBHtml")->isChecked();
    a.stempel = kind<QCheckBox>(f, "CBStamp")->isChecked();
    a.memo = kind<QCheckBox>(f, "CBMemo")->isChecked();
    // OK counts as focused only if it is the dialog's own focus widget, not the application's.
    a.okHatFokus = f->focusWidget() == kind<QPushButton>(f, "BBOK");
    return a;
}

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<zt::platform::RecordingUi>();
        zt::platform::setUi(ui);
    }
    void TearDown() override { zt::platform::setUi(nullptr); }

    // Shows the dialog through the port; handeln acts in it and closes it.
    OptionenAntwort zeige(const OptionenAnfrage& anfrage, std::function<void(QWidget*)> handeln) {
        // The callback must be registered before zeigeOptionen, because that call enters the modal
        // loop and returns only after handeln closes the window. The view is recorded before
        // handeln runs, so ansicht always reflects the state at opening.
        zt::test::beiModalemFenster([this, handeln = std::move(handeln)](QWidget* fenster) {
            ansicht = lies(fenster);
            handeln(fenster);
        });
        return zt::shell::QtDialoge().zeigeOptionen(anfrage);
    }
    OptionenAntwort zeigeUndOk(const OptionenAnfrage& anfrage) {
        return zeige(anfrage, [](QWidget* f) { klicke(f, "BBOK"); });
    }

    // Sets only the attachment count, mode and target; every other request and record field keeps
    // its default.
    static OptionenAnfrage anfrage(std::uint16_t anhaenge, std::int32_t art, std::int32_t ziel) {
        OptionenAnfrage a;
        a.attCount = anhaenge;
        a.rec.stdMethod = art;
        a.rec.stdDest = ziel;
        return a;
    }

    std::shared_ptr<zt::platform::RecordingUi> ui;
    Ansicht ansicht;
};

TEST_F(OptionsDialog, TargetAndStampFollowTheAttachmentMode) {
    struct Fall {
        const char* name;
        std::uint16_t anhaenge;
        std::int32_t art, ziel, status;
        bool fest;
        // shown
        int zeigtArt, zeigtZiel;
        bool zielAn, stempelAn;
        int zeigtStatus;
        // handed back on OK
        std::int32_t artZurueck, zielZurueck;
    };
    // Example row "mode 0 files into the archive": 2 attachments and mode 0 show art 0 and ziel 1,
    // with the target disabled and the stamp enabled, and OK hands back mode 0 and target -1. With
    // no attachments, modes 0 and 1 come up as 3, while mode 5 is kept. In these rows, target
    // index 0 is handed back as 0 and index 1 as -1. An out-of-range mode 7 and status -1 fall
    // back to mode 0 and status 1.
    const Fall faelle[] = {
        {"no attachments, mode 0", 0, 0, 0, 1, false, 3, 1, true, false, 1, 3, -1},
        {"no attachments, mode 1, fixed", 0, 1, 0, 1, true, 3, 1, false, false, 1, 3, -1},
        {"no attachments keep the .eml mode", 0, 5, 0, 1, false, 5, 0, true, false, 1, 5, 0},
        {"mode 0 files into the archive", 2, 0, 0, 1, false, 0, 1, false, true, 1, 0, -1},
        {"mode 2 to the postbox", 2, 2, 0, 1, false, 2, 0, true, false, 1, 2, 0},
        {"mode 2 to a folder", 2, 2, 4711, 0, false, 2, 1, true, false, 0, 2, -1},
        {"folder selected in ELO", 2, 2, -3, 2, true, 2, 1, false, false, 2, 2, -1},
        {"unknown mode and status", 2, 7, 0, -1, false, 0, 1, false, true, 1, 0, -1},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        OptionenAnfrage a = anfrage(f.anhaenge, f.art, f.ziel);
        a.rec.Status = f.status;
        a.fixedTarget = f.fest;
        const OptionenAntwort antwort = zeigeUndOk(a);
        EXPECT_EQ(ansicht.art, f.zeigtArt);
        EXPECT_EQ(ansicht.ziel, f.zeigtZiel);
        EXPECT_EQ(ansicht.zielAn, f.zielAn);
        EXPECT_EQ(ansicht.stempelAn, f.stempelAn);
        EXPECT_EQ(ansicht.status, f.zeigtStatus);
        EXPECT_EQ(antwort.ergebnis, ModalErgebnis::Ok);
        EXPECT_EQ(antwort.rec.stdMethod, f.artZurueck);
        EXPECT_EQ(antwort.rec.stdDest, f.zielZurueck);
        // The returned Status is compared with what was shown, not with the request, because the
        // dialog may have replaced an invalid value.
        EXPECT_EQ(antwort.rec.Status, f.zeigtStatus);
    }
}

TEST_F(OptionsDialog, FillsFromTheRecordAndHandsBackTheEdits) {
    OptionenAnfrage a = anfrage(1, 2, 0);
    a.rec.HTML = false;
    a.rec.withStamp = true;
    a.rec.addMemo = true;
    a.rec.Status = 0;
    // Mask has no control in the dialog, so it must pass through untouched.
    a.rec.Mask = 17;
    const OptionenAntwort antwort = zeige(a, [](QWidget* f) {
        // Clicking toggles each checkbox, so HTML goes from false to true and memo from true to
        // false.
        klicke(f, "CBHtml");
        klicke(f, "CBMemo");
        kind<QComboBox>(f, "CBStatus")->setCurrentIndex(2);
        // Choosing the fifth mode button and the second target button must map back to NurAnhaenge
        // and Ablagedialog.
        klicke(f, "RGArt_4");
        klicke(f, "RGZiel_1");
        klicke(f, "BBOK");
    });
    EXPECT_EQ(ansicht.titel, QString::fromUtf8(">zettory< for SarvoSoftware - Exportoptionen für ELOoffice"));
    EXPECT_TRUE(ansicht.okHatFokus);
    EXPECT_FALSE(ansicht.html);
    EXPECT_TRUE(ansicht.stempel);
    EXPECT_TRUE(ansicht.memo);
    EXPECT_EQ(ansicht.status, 0);

    zt::common::TExportRec erwartet = a.rec;
    erwartet.HTML = true;
    erwartet.addMemo = false;
    erwartet.Status = 2;
    erwartet.stdMethod = zt::common::anhangModus::NurAnhaenge;
    erwartet.stdDest = zt::common::ablageziel::Ablagedialog;
    EXPECT_EQ(antwort.ergebnis, ModalErgebnis::Ok);
    EXPECT_EQ(antwort.rec, erwartet);  // Mask and the other fields pass unchanged
}

TEST_F(OptionsDialog, TabLandsOnTheSelectedItemOfEachGroupAndTheArrowsChoose) {
    // The dialog opens on mode 3 and the postbox, chosen by the program.
    std::string wo;
    const OptionenAntwort antwort = zeige(anfrage(1, 3, 0), [&](QWidget* f) {
        // The dialog must be the active window so that QApplication::focusWidget reports its focus
        // and the key clicks reach it.
        QApplication::setActiveWindow(f);
        auto fokus = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        kind<QCheckBox>(f, "CBHtml")->setFocus(Qt::OtherFocusReason);
        // Backtab from CBHtml must enter the mode group at its checked button, RGArt_3, rather
        // than at its last one. Up then moves to and checks RGArt_2. The second Backtab lands on
        // the checked target RGZiel_0, and Down checks RGZiel_1, which is handed back as -1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        wo += fokus().toStdString() + " ";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        wo += fokus().toStdString() + " ";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        wo += fokus().toStdString() + " ";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        wo += fokus().toStdString();
        klicke(f, "BBOK");
    });
    EXPECT_EQ(wo, "RGArt_3 RGArt_2 RGZiel_0 RGZiel_1");
    EXPECT_EQ(antwort.rec.stdMethod, 2);
    EXPECT_EQ(antwort.rec.stdDest, -1);
}

TEST_F(OptionsDialog, SwitchingToMode0LocksTheTargetUntilSwitchedBack) {
    struct Zustand {
        int ziel;
        bool zielAn, stempelAn;
    };
    Zustand nach0{}, nach2{};
    const OptionenAntwort antwort = zeige(anfrage(1, 2, 0), [&](QWidget* f) {
        // Mode 0 forces the target to index 1, disables the target group and enables the stamp.
        klicke(f, "RGArt_0");
        const Ansicht a0 = lies(f);
        nach0 = {a0.ziel, a0.zielAn, a0.stempelAn};
        // Switching back re-enables the target but leaves it on index 1 instead of restoring the
        // opening index 0. It also disables the stamp again.
        klicke(f, "RGArt_2");
        const Ansicht a2 = lies(f);
        nach2 = {a2.ziel, a2.zielAn, a2.stempelAn};
        klicke(f, "BBOK");
    });
    EXPECT_EQ(ansicht.ziel, 0);
    EXPECT_EQ(nach0.ziel, 1);
    EXPECT_FALSE(nach0.zielAn);
    EXPECT_TRUE(nach0.stempelAn);
    EXPECT_EQ(nach2.ziel, 1);
    EXPECT_TRUE(nach2.zielAn);
    EXPECT_FALSE(nach2.stempelAn);
    EXPECT_EQ(antwort.rec.stdDest, -1);
}

TEST_F(OptionsDialog, EveryWayOfClosingHandsBackTheControls) {
    struct Fall {
        const char* name;
        std::function<void(QWidget*)> schliessen;
        ModalErgebnis ergebnis;
    };
    // Enter behaves like OK and Escape like Abbrechen. The close box is the only path that yields
    // Cancel.
    const Fall faelle[] = {
        {"OK", [](QWidget* f) { klicke(f, "BBOK"); }, ModalErgebnis::Ok},
        {"Enter", [](QWidget* f) { QTest::keyClick(f, Qt::Key_Return); }, ModalErgebnis::Ok},
        {"Abbrechen", [](QWidget* f) { klicke(f, "BBCancel"); }, ModalErgebnis::Abort},
        {"Escape", [](QWidget* f) { QTest::keyClick(f, Qt::Key_Escape); }, ModalErgebnis::Abort},
        {"close box", [](QWidget* f) { f->close(); }, ModalErgebnis::Cancel},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const OptionenAntwort antwort = zeige(anfrage(1, 2, 0), [&f](QWidget* fenster) {
            // Status is changed before every close, so the expectation of 0 shows that the edited
            // controls are handed back even on Abort and Cancel.
            kind<QComboBox>(fenster, "CBStatus")->setCurrentIndex(0);
            f.schliessen(fenster);
        });
        EXPECT_EQ(antwort.ergebnis, f.ergebnis);
        EXPECT_EQ(antwort.rec.Status, 0);
    }
}

TEST_F(OptionsDialog, ControlsThatDoNotApplyAreDisabledButKeepTheirValue) {
    OptionenAnfrage a = anfrage(0, 3, 0);
    a.rec.HTML = false;
    a.rec.withStamp = false;
    a.rec.addMemo = false;
    // Disabling the three checkboxes must not alter their values: they open unchecked and come
    // back false.
    a.htmlEnabled = false;
    a.stampEnabled = false;
    a.memoEnabled = false;
    const OptionenAntwort antwort = zeigeUndOk(a);
    EXPECT_FALSE(ansicht.htmlAn);
    EXPECT_FALSE(ansicht.memoAn);
    EXPECT_FALSE(ansicht.stempelAn);
    EXPECT_FALSE(ansicht.html || ansicht.stempel || ansicht.memo);
    EXPECT_FALSE(antwort.rec.HTML || antwort.rec.withStamp || antwort.rec.addMemo);
}

TEST_F(OptionsDialog, InfoShowsTheVersionBox) {
    QString infoTitel;
    const OptionenAntwort antwort = zeige(anfrage(1, 2, 0), [&](QWidget* f) {
        auto* menue = kind<QMenuBar>(f, "MainMenu");
        ASSERT_NE(menue, nullptr);
        EXPECT_EQ(kind<QAction>(f, "MInfo")->text(), "&Info");
        EXPECT_EQ(kind<QAction>(f, "MInhalt")->text(), "Inha&lt");
        // The info box is modal too, so its callback must be registered before trigger, which
        // blocks until B_OK closes that box.
        zt::test::beiModalemFenster([&](QWidget* info) {
            infoTitel = info->windowTitle();
            EXPECT_NE(qobject_cast<zt::gui::TF_Info*>(info), nullptr);
            klicke(info, "B_OK");
        });
        kind<QAction>(f, "MInfo")->trigger();
        // The options dialog is then cancelled, which gives the expected Abort.
        klicke(f, "BBCancel");
    });
    EXPECT_EQ(infoTitel, QString::fromUtf8("Über >zettory< for SarvoSoftware"));
    EXPECT_EQ(antwort.ergebnis, ModalErgebnis::Abort);
}

TEST_F(OptionsDialog, F1OpensTheHelpOfTheDialogAndInhaltTheIndex) {
    zt::test::Oeffner betrachter;
    // Routes file URLs to betrachter so that help requests are recorded instead of launching a
    // viewer. The handler is unset afterwards so that later tests open files normally.
    QDesktopServices::setUrlHandler("file", &betrachter, "oeffne");
    zeige(anfrage(1, 2, 0), [](QWidget* f) {
        QApplication::setActiveWindow(f);
        QTest::keyClick(f, Qt::Key_F1);
        kind<QAction>(f, "MInhalt")->trigger();
        klicke(f, "BBOK");
    });
    QDesktopServices::unsetUrlHandler("file");
    // F1 must open help page 1010 of this dialog and the Inhalt menu must open the index, in that
    // order.
    EXPECT_EQ(betrachter.geoeffnet, (QList<QUrl>{QUrl::fromLocalFile(zt::gui::hilfeDatei(1010)),
                                                  QUrl::fromLocalFile(zt::gui::hilfeInhalt())}));
    // No message may have gone through the recording UI, so neither help request raised an error.
    EXPECT_TRUE(ui->messages().empty());
}

}  // namespace
