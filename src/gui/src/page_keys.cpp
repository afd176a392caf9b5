#include "zettory/gui/page_keys.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTabBar>
#include <QTabWidget>

#include "zettory/gui/handler_guard.h"

namespace zt::gui {

namespace {

bool erreichbar(const QTabWidget* seiten, int i) { return seiten->isTabVisible(i) && seiten->isTabEnabled(i); }

// Where Tab would enter the page: its first control, in the window's Tab
// order, that is shown, enabled and takes the focus by Tab.
QWidget* ersterTabStopp(QWidget* seite) {
    QWidget* fenster = seite->window();
    for (QWidget* w = fenster->nextInFocusChain(); w != fenster; w = w->nextInFocusChain()) {
        if (seite->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
            w->isVisibleTo(fenster) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

// The focus stays where the user put it outside the pages (a button below
// them, the tabs); from a page, from nowhere, or from a control that went
// out of sight or grey with its page, it goes along.
bool fokusGehtMit(const QTabWidget* seiten, const QWidget* fokus) {
    if (!fokus || !fokus->isVisible() || !fokus->isEnabled()) return true;
    return fokus != seiten->tabBar() && seiten->isAncestorOf(fokus);
}

// The page from the one in front, one way or the other (+1, -1), round the
// end, that can be used; the one in front when there is no other.
int naechsteSeite(const QTabWidget* seiten, int richtung) {
    const int anzahl = seiten->count();
    const int vorn = seiten->currentIndex();
    for (int schritt = 1; schritt < anzahl; ++schritt) {
        const int i = ((vorn + richtung * schritt) % anzahl + anzahl) % anzahl;
        if (erreichbar(seiten, i)) return i;
    }
    return vorn;
}

void blaettere(QTabWidget* seiten, int richtung) {
    const bool mitnehmen = fokusGehtMit(seiten, QApplication::focusWidget());
    seiten->setCurrentIndex(naechsteSeite(seiten, richtung));
    if (!mitnehmen) return;
    QWidget* stopp = seiten->currentWidget() ? ersterTabStopp(seiten->currentWidget()) : nullptr;
    (stopp ? stopp : seiten->tabBar())->setFocus(Qt::TabFocusReason);
}

}  // namespace

void nurSichtbareSeiten(QTabWidget* seiten) {
    auto taste = [seiten](const char* name, const QList<QKeySequence>& tasten, int richtung) {
        auto* aktion = new QAction(seiten);
        aktion->setObjectName(QString::fromLatin1(name));
        aktion->setShortcuts(tasten);
        aktion->setShortcutContext(Qt::WindowShortcut);
        seiten->addAction(aktion);
        QObject::connect(aktion, &QAction::triggered, seiten, [seiten, richtung] {
            imHandler([&] { blaettere(seiten, richtung); });
        });
    };
    taste("NaechsteSeite", {QKeySequence(Qt::CTRL | Qt::Key_Tab)}, +1);
    // With Shift, X11 reports the Tab key as Backtab; other systems do not.
    taste("VorigeSeite",
          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}, -1);

    // Qt's tabs step to the neighbour, shown or not; the step goes on from
    // there in the same direction.
    auto vorher = std::make_shared<int>(seiten->currentIndex());
    QObject::connect(seiten, &QTabWidget::currentChanged, seiten, [seiten, vorher](int jetzt) {
        if (jetzt >= 0 && !erreichbar(seiten, jetzt)) {
            seiten->setCurrentIndex(naechsteSeite(seiten, jetzt > *vorher ? +1 : -1));
            return;
        }
        *vorher = jetzt;
    });
}

}  // namespace zt::gui
