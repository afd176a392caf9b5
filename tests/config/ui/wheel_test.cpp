// In every window of both programs that holds drop-downs, spin boxes or
// sliders, the wheel turns none of them unless the user picked it: the
// event passes over a control without the focus, which keeps its value, and
// the wheel never gives the focus.
#include <string>

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

#include "config_fixture.h"
#include "zettory/shell/options_dialog.h"

namespace zt::config::test {
namespace {

bool radEmpfindlich(const QWidget* w) {
    return !qobject_cast<const QScrollBar*>(w) && (qobject_cast<const QComboBox*>(w) ||
                                                   qobject_cast<const QAbstractSpinBox*>(w) ||
                                                   qobject_cast<const QAbstractSlider*>(w));
}

std::string stand(const QWidget* w) {
    if (const auto* liste = qobject_cast<const QComboBox*>(w)) return std::to_string(liste->currentIndex());
    if (const auto* zahl = qobject_cast<const QAbstractSpinBox*>(w)) return zahl->text().toStdString();
    return std::to_string(qobject_cast<const QAbstractSlider*>(w)->value());
}

class Mausrad : public KonfigTest {};

TEST_F(Mausrad, NoControlOfAnyWindowTurnsWithoutTheFocus) {
    speichere(TEinstellungen{});
    auto f = oeffne();
    zt::shell::TF_Options optionen;
    const struct {
        const char* fenster;
        QWidget* wurzel;
    } faelle[] = {
        {"Einstellungen", f.get()},
        {"Ablageregel", f->F_Regel},
        {"Exportoptionen", &optionen},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.fenster);
        int gesehen = 0;
        for (QWidget* w : fall.wurzel->findChildren<QWidget*>()) {
            if (w->window() != fall.wurzel || !radEmpfindlich(w)) continue;
            ++gesehen;
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_NE(w->focusPolicy(), Qt::WheelFocus);
            const std::string vorher = stand(w);
            QWheelEvent rad(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &rad);
            // Left for the page behind the control.
            EXPECT_FALSE(rad.isAccepted());
            EXPECT_EQ(stand(w), vorher);
        }
        EXPECT_GT(gesehen, 0);
    }
}

}  // namespace
}  // namespace zt::config::test
