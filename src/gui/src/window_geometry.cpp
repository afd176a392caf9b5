#include "zettory/gui/window_geometry.h"

#include <algorithm>

#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace zt::gui {

void festeGroesse(QWidget* fenster, QSize entwurf) {
    QLayout* layout = fenster->layout();
    if (layout) layout->activate();
    const int breite = std::max(entwurf.width(), fenster->minimumSizeHint().width());
    // A label that wraps needs less height the wider it may be.
    const int noetig = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(breite)
                                                             : fenster->minimumSizeHint().height();
    fenster->setFixedSize(breite, std::max(entwurf.height(), noetig));
}

void zentriere(QWidget* fenster) {
    const QScreen* bildschirm = fenster->screen();
    if (!bildschirm) return;
    if (QLayout* layout = fenster->layout()) layout->activate();
    QRect rahmen = fenster->frameGeometry();
    rahmen.moveCenter(bildschirm->availableGeometry().center());
    fenster->move(rahmen.topLeft());
}

}  // namespace zt::gui
