/*
 * A label that asks for no more width than zeichen_ average characters. When it gets less room
 * than its text needs, it draws the text cut off with an ellipsis at the right and shows the whole
 * text as a tooltip. A tooltip set on the label itself is shown as usual.
 */
#include "zettory/gui/elided_label.h"

#include <algorithm>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace zt::gui {

GekuerztesLabel::GekuerztesLabel(const QString& text, int zeichen, QWidget* parent)
    : QLabel(text, parent), zeichen_(zeichen) {}

QSize GekuerztesLabel::sizeHint() const {
    QSize ganz = QLabel::sizeHint();
    // The width is capped, never raised: with zeichen_ 20 and an average character width of 7
    // pixels, a text needing 200 pixels asks for 140, while one needing 90 asks for 90.
    ganz.setWidth(std::min(ganz.width(), fontMetrics().averageCharWidth() * zeichen_));
    return ganz;
}

// The minimum is the capped hint, so a layout treats that width as the least the label needs.
QSize GekuerztesLabel::minimumSizeHint() const { return sizeHint(); }

bool GekuerztesLabel::gekuerzt() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void GekuerztesLabel::paintEvent(QPaintEvent* ereignis) {
    if (!gekuerzt()) {
        QLabel::paintEvent(ereignis);
        return;
    }
    QPainter maler(this);
    const QRect flaeche = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString kurz = fontMetrics().elidedText(text(), Qt::ElideRight, flaeche.width());
    style()->drawItemText(&maler, flaeche, static_cast<int>(alignment()), palette(), isEnabled(), kurz,
                          foregroundRole());
}

bool GekuerztesLabel::event(QEvent* ereignis) {
    // Handling the event here, and returning true for it, keeps QLabel from showing a tooltip when
    // the text is not cut.
    if (ereignis->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (gekuerzt())
            QToolTip::showText(static_cast<QHelpEvent*>(ereignis)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(ereignis);
}

}  // namespace zt::gui
