#include "zettory/gui/window_geometry.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLayout>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

namespace zt::gui {

namespace {

// A scroll area that asks for its page's whole size; Qt's own caps it at a
// few dozen lines, which would make every page scroll on any screen.
class Rollbereich : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const int rand = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(rand, rand) : QScrollArea::sizeHint();
    }
};

}  // namespace

void festeGroesse(QWidget* fenster, QSize entwurf) {
    QLayout* layout = fenster->layout();
    if (layout) layout->activate();
    const int breite = std::max(entwurf.width(), fenster->minimumSizeHint().width());
    // A label that wraps needs less height the wider it may be.
    const int noetig = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(breite)
                                                             : fenster->minimumSizeHint().height();
    fenster->setFixedSize(breite, std::max(entwurf.height(), noetig));
}

QScrollArea* rollbar(QWidget* seite) {
    auto* bereich = new Rollbereich;
    bereich->setFrameShape(QFrame::NoFrame);
    bereich->setWidgetResizable(true);
    bereich->setWidget(seite);
    // The area is no stop of the keyboard's own: Tab and the page keys go
    // straight to the page's first control, as they did without it, and the
    // area still scrolls the control with the focus into sight.
    bereich->setFocusPolicy(Qt::NoFocus);
    // The page shows the tab's background, as it did without the scroll area.
    bereich->viewport()->setAutoFillBackground(false);
    seite->setAutoFillBackground(false);
    return bereich;
}

QMargins rahmenUm(const QWidget* fenster) {
    const QRect aussen = fenster->frameGeometry();
    const QRect innen = fenster->geometry();
    if (aussen != innen)
        return {innen.left() - aussen.left(), innen.top() - aussen.top(), aussen.right() - innen.right(),
                aussen.bottom() - innen.bottom()};
    // Title bars come about twice as high as a line of the desktop's font;
    // a border takes a few pixels.
    const int zeile = QFontMetrics(fenster->font()).height();
    return {4, 2 * zeile + 4, 4, 4};
}

void passeEin(QWidget* fenster, QSize natuerlich, const QRect& frei) {
    if (QLayout* layout = fenster->layout()) layout->activate();
    const QMargins rahmen = rahmenUm(fenster);
    fenster->resize(natuerlich.boundedTo(frei.marginsRemoved(rahmen).size()).expandedTo(fenster->minimumSize()));
    // A window's position is that of its frame.
    QRect aussen = fenster->rect().marginsAdded(rahmen);
    aussen.moveCenter(frei.center());
    // A window larger than the area after all keeps its title bar and its
    // left edge in it, so that it can still be moved.
    aussen.moveTopLeft(QPoint(std::max(aussen.left(), frei.left()), std::max(aussen.top(), frei.top())));
    fenster->move(aussen.topLeft());
}

}  // namespace zt::gui
