// The settings window and the rule dialog worked with the keyboard alone:
// Tab into a radio group lands on its selected item and the arrow keys
// choose, Ctrl+Tab goes through the pages in sight only and onto the first
// control of the page, the menu's keys work inside an edit field, and in the
// rule list the line with the focus is the selected line.
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest/QTest>

#include "config_fixture.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/config/ui/timer_field.h"

namespace zt::config::test {
namespace {

using zt::common::TRegel;

class Tastatur : public KonfigTest {
protected:
    std::unique_ptr<TFAdmin> fenster(std::vector<TRegel> regeln = {}) {
        TEinstellungen w;
        for (auto& t : w.typen) t.Mask = 3;
        w.regeln = std::move(regeln);
        speichere(w);
        auto f = oeffne();
        QApplication::setActiveWindow(f.get());
        return f;
    }

    // A key pressed where the focus is, as the user presses it.
    static void taste(QWidget* fenster, Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : fenster;
        QTest::keyClick(ziel, k, mod);
    }
    static void tippe(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // The item of the group that has the focus; -1 when the focus is elsewhere.
    static int fokusIn(const RadioGroup* gruppe) {
        const QList<QRadioButton*> knoepfe = gruppe->findChildren<QRadioButton*>();
        for (int i = 0; i < knoepfe.size(); ++i)
            if (knoepfe[i]->hasFocus()) return i;
        return -1;
    }

    static QListWidget* liste(TFAdmin& f) { return f.ctl<QListWidget>(QStringLiteral("LB_Regeln")); }
};

TEST_F(Tastatur, TabLandsOnTheSelectedAttachmentModeAndTheArrowsChoose) {
    auto f = fenster();
    f->ctl<QTabWidget>(QStringLiteral("PC_Seiten"))->setCurrentIndex(TFAdmin::SeiteEMail);
    auto* art = f->ctl<RadioGroup>(QStringLiteral("RG_mArt"));
    auto* postbox = f->ctl<QCheckBox>(QStringLiteral("CB_mPostbox"));

    // The user visits the group once, on its selected item.
    postbox->setFocus(Qt::OtherFocusReason);
    taste(f.get(), Qt::Key_Tab);
    EXPECT_EQ(fokusIn(art), 2);
    taste(f.get(), Qt::Key_Down);
    EXPECT_EQ(art->itemIndex(), 3);
    EXPECT_EQ(fokusIn(art), 3);

    // The program chooses another item; Tab still finds the selected one.
    art->setItemIndex(5);
    postbox->setFocus(Qt::OtherFocusReason);
    taste(f.get(), Qt::Key_Tab);
    EXPECT_EQ(fokusIn(art), 5);
    taste(f.get(), Qt::Key_Up);
    EXPECT_EQ(art->itemIndex(), 4);
    // Its reaction runs as for a click: no stamp in mode 4.
    EXPECT_FALSE(f->ctl<QCheckBox>(QStringLiteral("CB_mStamp"))->isEnabled());

    // Back from the next control with Shift+Tab, too.
    f->ctl<QCheckBox>(QStringLiteral("CB_mStamp"))->setEnabled(true);
    f->ctl<QCheckBox>(QStringLiteral("CB_mStamp"))->setFocus(Qt::OtherFocusReason);
    taste(f.get(), Qt::Key_Backtab);
    EXPECT_EQ(fokusIn(art), 4);
}

TEST_F(Tastatur, CtrlTabVisitsOnlyThePagesInSightAndTakesTheFocusAlong) {
    enum : int { A = TFAdmin::SeiteAllgemein, X = TFAdmin::SeiteAustausch, M = TFAdmin::SeiteEMail,
                 F = TFAdmin::SeiteFax, T = TFAdmin::SeiteSarvoMail, S = TFAdmin::SeiteSms, V = TFAdmin::SeiteVoice,
                 D = TFAdmin::SeiteVideo, O = TFAdmin::SeitePostausgang, R = TFAdmin::SeiteArchivstruktur };
    const struct {
        bool austausch, ausgang, gleich;
        std::vector<int> seiten;
    } faelle[] = {
        {true, true, false, {A, X, M, F, T, S, V, D, O, R}},
        {false, false, false, {A, M, F, T, S, V, D, R}},
        {true, true, true, {A, X, M, O, R}},
        {true, false, true, {A, X, M, R}},
        {false, false, true, {A, M, R}},
        {false, true, false, {A, M, F, T, S, V, D, O, R}},
    };
    // Where the focus lands: the page's first control that takes it (the
    // sent items' target list is greyed while the postbox is ticked).
    const char* const ersteSteuerung[] = {"CB_aUse", "E_aZiel", "E_mZiel", "E_fZiel", "E_tZiel",
                                          "E_sZiel", "E_vZiel", "E_dZiel", "CB_oPostbox", "CB_inclSubs"};
    auto f = fenster();
    auto* seiten = f->ctl<QTabWidget>(QStringLiteral("PC_Seiten"));
    for (const auto& fall : faelle) {
        SCOPED_TRACE(testing::PrintToString(fall.seiten));
        // The switches, as the user sets them on the first page.
        seiten->setCurrentIndex(A);
        f->ctl<QCheckBox>(QStringLiteral("CB_aUse"))->setChecked(fall.austausch);
        f->ctl<QCheckBox>(QStringLiteral("CB_oUse"))->setChecked(fall.ausgang);
        f->ctl<QCheckBox>(QStringLiteral("CB_gleich"))->setChecked(fall.gleich);
        f->ctl<QCheckBox>(QStringLiteral("CB_aUse"))->setFocus(Qt::OtherFocusReason);
        const auto n = static_cast<int>(fall.seiten.size());

        // Round and round, forwards and back (Shift+Tab comes as Backtab on
        // X11, as Tab elsewhere): each page in sight once, F1 there opens
        // that page's help, and the focus is on a control of that page.
        const struct {
            Qt::Key taste;
            Qt::KeyboardModifiers mod;
            int schritt;
        } runden[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, n - 1},
                      {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, n - 1}};
        for (const auto& runde : runden) {
            for (int k = 1; k <= n; ++k) {
                taste(f.get(), runde.taste, runde.mod);
                const int erwartet = fall.seiten[static_cast<std::size_t>(k * runde.schritt % n)];
                ASSERT_EQ(seiten->currentIndex(), erwartet) << k;
                QWidget* fokus = QApplication::focusWidget();
                ASSERT_NE(fokus, nullptr);
                EXPECT_EQ(fokus->objectName().toStdString(), ersteSteuerung[erwartet]);
                EXPECT_TRUE(fokus->isVisible() && fokus->isEnabled()) << fokus->objectName().toStdString();
                dialoge->hilfe.clear();
                taste(f.get(), Qt::Key_F1);
                ASSERT_EQ(dialoge->hilfe.size(), 1u);
                EXPECT_EQ(dialoge->hilfe[0], TFAdmin::seitenHilfe(erwartet).toStdString());
            }
        }
    }

    // The arrow keys on the tabs, too, pass over the hidden pages.
    f->ctl<QCheckBox>(QStringLiteral("CB_gleich"))->setChecked(true);
    seiten->setCurrentIndex(TFAdmin::SeiteEMail);
    seiten->tabBar()->setFocus(Qt::OtherFocusReason);
    taste(f.get(), Qt::Key_Right);
    EXPECT_EQ(seiten->currentIndex(), TFAdmin::SeitePostausgang);
    taste(f.get(), Qt::Key_Left);
    EXPECT_EQ(seiten->currentIndex(), TFAdmin::SeiteEMail);
    // The focus stays on the tabs for the next arrow; Tab goes from there
    // straight to the page's first control.
    EXPECT_EQ(QApplication::focusWidget(), seiten->tabBar());
    taste(f.get(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f->ctl<QWidget>(QStringLiteral("E_mZiel")));

    // From a button below the pages, or from the tabs, the page changes
    // and the focus stays where the user put it.
    QWidget* ok = f->ctl<QPushButton>(QStringLiteral("BB_OK"));
    for (QWidget* dort : {ok, static_cast<QWidget*>(seiten->tabBar())}) {
        dort->setFocus(Qt::OtherFocusReason);
        const int vorher = seiten->currentIndex();
        taste(f.get(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_NE(seiten->currentIndex(), vorher);
        EXPECT_EQ(QApplication::focusWidget(), dort);
    }
}

TEST_F(Tastatur, ARuleEnteredWithTheKeyboardAloneKeepsTheConditionChosen) {
    auto f = fenster({{"Werbung", "Angebot", 4, -1}});
    liste(*f)->setCurrentRow(0);

    // Editing the rule: Tab from the name goes to its condition "im Betreff",
    // the arrow moves it on, Enter saves.
    spieleRegel([&](TF_Regel& d) {
        QApplication::setActiveWindow(&d);
        auto* quelle = d.findChild<RadioGroup*>(QStringLiteral("RG_Quelle"));
        EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("E_Name"))->hasFocus());
        taste(&d, Qt::Key_Tab);
        EXPECT_EQ(fokusIn(quelle), 4);
        taste(&d, Qt::Key_Down);
        taste(&d, Qt::Key_Return);
    });
    f->ctl<QPushButton>(QStringLiteral("B_RChange"))->click();
    ASSERT_EQ(f->Regeln.size(), 1u);
    EXPECT_EQ(f->Regeln[0], (TRegel{"Werbung", "Angebot", 5, -1}));

    // A new rule in the same dialog: it opens on "als Absender", and Tab
    // lands there, not where the focus was last time.
    spieleRegel([&](TF_Regel& d) {
        QApplication::setActiveWindow(&d);
        auto* quelle = d.findChild<RadioGroup*>(QStringLiteral("RG_Quelle"));
        taste(&d, Qt::Key_A, Qt::ControlModifier);
        tippe(QStringLiteral("Rechnungen"));
        taste(&d, Qt::Key_Tab);
        EXPECT_EQ(fokusIn(quelle), 0);
        taste(&d, Qt::Key_Down);
        taste(&d, Qt::Key_Down);
        taste(&d, Qt::Key_Tab);
        tippe(QStringLiteral("Rechnung"));
        taste(&d, Qt::Key_Tab);
        taste(&d, Qt::Key_Down);  // "in die Postbox übertragen"
        taste(&d, Qt::Key_Return);
    });
    f->ctl<QPushButton>(QStringLiteral("B_RAdd"))->click();
    ASSERT_EQ(f->Regeln.size(), 2u);
    EXPECT_EQ(f->Regeln[1], (TRegel{"Rechnungen", "Rechnung", 2, 0}));
    EXPECT_TRUE(ui->messages().empty());
}

// An edit field keeps Ctrl+E and Ctrl+I for itself, as it does on an X11
// desktop, where Ctrl+E moves to the end of the line.
class HaeltTasten : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* ereignis) override {
        if (ereignis->type() == QEvent::ShortcutOverride) {
            auto* taste = static_cast<QKeyEvent*>(ereignis);
            if (taste->modifiers() == Qt::ControlModifier && (taste->key() == Qt::Key_E || taste->key() == Qt::Key_I))
                taste->accept();
        }
        return false;
    }
};

TEST_F(Tastatur, ExportAndImportKeysWorkWhileAnEditFieldHasTheFocus) {
    auto f = fenster();
    const auto datei = dir() / "tasten.zt";
    dialoge->datei = datei;
    HaeltTasten wieAufX11;
    for (QLineEdit* feld : f->findChildren<QLineEdit*>()) feld->installEventFilter(&wieAufX11);
    auto* timer = f->ctl<TimerFeld>(QStringLiteral("SE_Timer"));
    timer->setFocus(Qt::OtherFocusReason);
    timer->setText(QStringLiteral("7"));
    taste(f.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(std::filesystem::exists(datei));
    EXPECT_EQ(timer->text(), QStringLiteral("7"));

    timer->setText(QStringLiteral("9"));
    f->ctl<QLineEdit>(QStringLiteral("E_mZiel"))->setFocus(Qt::OtherFocusReason);
    taste(f.get(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(timer->text(), QStringLiteral("7"));
    EXPECT_TRUE(ui->messages().empty());
}

TEST_F(Tastatur, TheRuleWithTheFocusIsTheSelectedRule) {
    auto f = fenster({{"A", "a", 0, 0}, {"B", "b", 1, -1}, {"C", "c", 2, 0}});
    auto* regeln = liste(*f);
    auto gewaehlt = [&] {
        std::vector<int> zeilen;
        for (int i = 0; i < regeln->count(); ++i)
            if (regeln->item(i)->isSelected()) zeilen.push_back(i);
        return zeilen;
    };

    // Tab into the list: the line that gets the focus is selected with it.
    regeln->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(regeln->currentRow(), 0);
    EXPECT_EQ(gewaehlt(), std::vector<int>{0});

    // Neither Ctrl with an arrow nor Ctrl+Space parts focus and selection.
    QTest::keyClick(regeln, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(regeln->currentRow(), 1);
    EXPECT_EQ(gewaehlt(), std::vector<int>{1});
    QTest::keyClick(regeln, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(gewaehlt(), std::vector<int>{1});

    // "&Löschen" deletes the line that looks selected.
    f->ctl<QPushButton>(QStringLiteral("B_RDelete"))->click();
    ASSERT_EQ(f->Regeln.size(), 2u);
    EXPECT_EQ(f->Regeln[0].Name, "A");
    EXPECT_EQ(f->Regeln[1].Name, "C");
}

TEST_F(Tastatur, ALineBreakInARuleNameShowsAsOneMark) {
    const std::string name = "Zeile eins\n\rZeile zwei\r\nZeile drei\nvier"_w;
    auto f = fenster({{name, "a", 0, 0}});
    ASSERT_EQ(liste(*f)->count(), 1);
    EXPECT_EQ(liste(*f)->item(0)->text(), QString::fromUtf8("Zeile eins¶Zeile zwei¶Zeile drei¶vier"));
    // The rule keeps its name as stored.
    EXPECT_EQ(f->Regeln[0].Name, name);
}

}  // namespace
}  // namespace zt::config::test
