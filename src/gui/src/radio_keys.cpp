/*
 * Makes a radio button group a single Tab stop. The checked button keeps TabFocus, or the first
 * button when none is checked. All others lose TabFocus but keep their other focus.
 */
#include "zettory/gui/radio_keys.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace zt::gui {

namespace {

void setzeTabStopp(QButtonGroup* gruppe) {
    const QList<QAbstractButton*> knoepfe = gruppe->buttons();
    if (knoepfe.isEmpty()) return;
    const QAbstractButton* stopp = gruppe->checkedButton() ? gruppe->checkedButton() : knoepfe.front();
    for (QAbstractButton* knopf : knoepfe) {
        const auto art = static_cast<int>(knopf->focusPolicy());
        knopf->setFocusPolicy(static_cast<Qt::FocusPolicy>(knopf == stopp ? art | Qt::TabFocus : art & ~Qt::TabFocus));
    }
}

}  // namespace

void tabZurAuswahl(QButtonGroup* gruppe) {
    setzeTabStopp(gruppe);
    // Only the button switched on triggers a reset.
    QObject::connect(gruppe, &QButtonGroup::idToggled, gruppe, [gruppe](int, bool an) {
        if (an) setzeTabStopp(gruppe);
    });
}

}  // namespace zt::gui
