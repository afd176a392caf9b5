#include "zettory/gui/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace zt::gui {

namespace {

// One per window, a child of it, so it goes with the window.
class RadWaechter : public QObject {
public:
    explicit RadWaechter(QWidget* fenster) : QObject(fenster) { setObjectName(QStringLiteral("RadNurMitFokus")); }

protected:
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        if (ereignis->type() != QEvent::Wheel || static_cast<QWidget*>(objekt)->hasFocus()) return false;
        // Kept from the control and left unaccepted: Qt hands it on to the
        // control's parents, up to the scroll area of the page.
        ereignis->ignore();
        return true;
    }
};

bool bewachen(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

}  // namespace

void radNurMitFokus(QWidget* fenster) {
    QObject* waechter = fenster->findChild<QObject*>(QStringLiteral("RadNurMitFokus"), Qt::FindDirectChildrenOnly);
    if (!waechter) waechter = new RadWaechter(fenster);
    // The bit that wheel focus adds to click and Tab focus.
    constexpr int nurDasRad = Qt::WheelFocus & ~Qt::StrongFocus;
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        if (w->window() != fenster || !bewachen(w)) continue;
        w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->focusPolicy() & ~nurDasRad));
        w->installEventFilter(waechter);
    }
}

}  // namespace zt::gui
