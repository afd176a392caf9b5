/*
 * Checks the wheel guard that radNurMitFokus puts on a window. A wheel step over a combo box, spin
 * box or slider that lacks the focus must leave the control's value and focus alone, and must
 * scroll the enclosing scroll area instead. A control that holds the focus keeps Qt's own wheel
 * handling, and the page stays put. Each test builds a fresh Seite for every control in
 * steuerelemente, so no value or scroll position carries over, then sends one step through
 * dreheRad.
 */
#include "zettory/gui/wheel_guard.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include "zettory/gui/window_geometry.h"

namespace {

// One wheel step down over the middle of `ueber`, as the window system
// delivers it: to the window, which finds the widget under the pointer.
void dreheRad(QWidget* ueber) {
    QWidget* fenster = ueber->window();
    const QPoint mitte = ueber->rect().center();
    // The first point is in the window's coordinates and the second is global, because the event
    // goes to the top-level window and not to the widget; a negative y delta of one standard step
    // turns the wheel downward.
    QWheelEvent rad(QPointF(ueber->mapTo(fenster, mitte)), QPointF(ueber->mapToGlobal(mitte)), QPoint(),
                    QPoint(0, -QWheelEvent::DefaultDeltasPerStep), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
    QSpontaneKeyEvent::setSpontaneous(&rad);
    // Handing the event to the window's QWindow lets Qt find the widget under the pointer itself,
    // which is the path real wheel events take and the one the guard has to act on.
    QApplication::instance()->notify(fenster->windowHandle(), &rad);
}

// A page taller than its window, in a scroll area, with one control of
// each kind at its top, below an edit field that has the focus.
class Seite {
public:
    Seite() {
        auto* seite = new QWidget;
        auto* spalte = new QVBoxLayout(seite);
        auto* feld = new QLineEdit(seite);
        spalte->addWidget(feld);
        liste = new QComboBox(seite);
        liste->addItems({QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
        liste->setCurrentIndex(1);
        zahl = new QSpinBox(seite);
        zahl->setValue(5);
        regler = new QSlider(Qt::Horizontal, seite);
        regler->setValue(5);
        for (QWidget* w : {static_cast<QWidget*>(liste), static_cast<QWidget*>(zahl), static_cast<QWidget*>(regler)})
            spalte->addWidget(w);
        // The spacing makes the page far taller than the 200-pixel-high window, so the scroll area
        // gets a vertical range and a scroll shows as a scroll bar value above 0.
        spalte->addSpacing(2000);
        bereich = zt::gui::rollbar(seite);
        auto* aussen = new QVBoxLayout(&fenster);
        aussen->addWidget(bereich);
        fenster.resize(300, 200);
        zt::gui::radNurMitFokus(&fenster);
        fenster.show();
        QApplication::setActiveWindow(&fenster);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fenster));
        // Focus goes to the edit field last, after the window is shown and active, so none of the
        // three controls under test starts with it.
        feld->setFocus(Qt::OtherFocusReason);
    }

    // Owns the whole widget tree through its layouts; the pointers below point into that tree and
    // go away with each Seite.
    QWidget fenster;
    QScrollArea* bereich = nullptr;
    QComboBox* liste = nullptr;
    QSpinBox* zahl = nullptr;
    QSlider* regler = nullptr;
};

struct Steuerelement {
    const char* art;
    std::function<QWidget*(Seite&)> von;
    std::function<int(Seite&)> wert;
};

const Steuerelement steuerelemente[] = {
    {"Liste", [](Seite& s) { return s.liste; }, [](Seite& s) { return s.liste->currentIndex(); }},
    {"Zahl", [](Seite& s) { return s.zahl; }, [](Seite& s) { return s.zahl->value(); }},
    {"Regler", [](Seite& s) { return s.regler; }, [](Seite& s) { return s.regler->value(); }},
};

TEST(RadNurMitFokus, OverAControlWithoutTheFocusTheWheelScrollsThePageAndChangesNothing) {
    for (const auto& s : steuerelemente) {
        SCOPED_TRACE(s.art);
        Seite seite;
        QWidget* w = s.von(seite);
        const int vorher = s.wert(seite);
        dreheRad(w);
        EXPECT_EQ(s.wert(seite), vorher);
        EXPECT_FALSE(w->hasFocus());
        EXPECT_GT(seite.bereich->verticalScrollBar()->value(), 0);
    }
}

TEST(RadNurMitFokus, AControlWithTheFocusKeepsQtsWheel) {
    for (const auto& s : steuerelemente) {
        SCOPED_TRACE(s.art);
        Seite seite;
        QWidget* w = s.von(seite);
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(w->hasFocus());
        const int vorher = s.wert(seite);
        dreheRad(w);
        EXPECT_NE(s.wert(seite), vorher);
        EXPECT_EQ(seite.bereich->verticalScrollBar()->value(), 0);
    }
}

}  // namespace
