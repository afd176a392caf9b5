// The rule list on the page "Allgemein": every edit changes the rule table
// and the list together, so that line i always shows rule i. A line shows
// the rule's name on one line, a line break in it as one mark. The buttons
// act on the selected line, which is also the line with the focus.
#include <QListWidget>
#include <QPushButton>

#include "zettory/config/store/settings_store.h"
#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/dialog_port.h"
#include "zettory/config/ui/rule_dialog.h"
#include "zettory/gui/widget_text.h"

namespace zt::config {

using zt::gui::alsEineZeile;

void TFAdmin::setzeRegeln() {
    for (const auto& regel : Regeln) LB_Regeln->addItem(alsEineZeile(regel.Name));
}

int TFAdmin::gewaehlteRegel() const {
    const QList<QListWidgetItem*> gewaehlt = LB_Regeln->selectedItems();
    return gewaehlt.isEmpty() ? -1 : LB_Regeln->row(gewaehlt.front());
}

void TFAdmin::aktButtons() {
    const int i = gewaehlteRegel();
    const bool gewaehlt = LB_Regeln->count() > 0 && i >= 0;
    ctl<QPushButton>(QStringLiteral("B_RDelete"))->setEnabled(gewaehlt);
    ctl<QPushButton>(QStringLiteral("B_RChange"))->setEnabled(gewaehlt);
    ctl<QPushButton>(QStringLiteral("B_RUp"))->setEnabled(gewaehlt && i > 0);
    ctl<QPushButton>(QStringLiteral("B_RDown"))->setEnabled(gewaehlt && i < LB_Regeln->count() - 1);
}

bool TFAdmin::getRegel(const zt::common::TRegel& ein, zt::common::TRegel& aus) {
    F_Regel->Regel = ein;
    F_Regel->EloObjekt = EloObjekt;
    if (konfigDialoge().zeigeModal(*F_Regel) != QDialog::Accepted) return false;
    aus = F_Regel->Regel;
    return true;
}

void TFAdmin::neueRegel() {
    zt::common::TRegel regel;
    initRegel(regel);
    if (!getRegel(regel, regel)) return;
    Regeln.push_back(regel);
    LB_Regeln->addItem(alsEineZeile(regel.Name));
    LB_Regeln->setCurrentRow(LB_Regeln->count() - 1);
    aktButtons();
}

void TFAdmin::aendereRegel() {
    const int i = gewaehlteRegel();
    if (i < 0 || i >= static_cast<int>(Regeln.size())) return;
    zt::common::TRegel regel;
    if (!getRegel(Regeln[static_cast<std::size_t>(i)], regel)) return;
    Regeln[static_cast<std::size_t>(i)] = regel;
    LB_Regeln->item(i)->setText(alsEineZeile(regel.Name));
    aktButtons();
}

void TFAdmin::loescheRegel() {
    const int i = gewaehlteRegel();
    if (i < 0 || i >= static_cast<int>(Regeln.size())) return;
    const int letzte = LB_Regeln->count() - 1;
    delete LB_Regeln->takeItem(i);
    Regeln.erase(Regeln.begin() + i);
    if (i < letzte) LB_Regeln->setCurrentRow(i);
    else if (LB_Regeln->count() > 0) LB_Regeln->setCurrentRow(i - 1);
    else LB_Regeln->setCurrentRow(-1);
    aktButtons();
}

void TFAdmin::tauscheRegel(int richtung) {
    const int i = gewaehlteRegel();
    const int j = i + richtung;
    if (i < 0 || j < 0 || j >= LB_Regeln->count() || j >= static_cast<int>(Regeln.size())) return;
    std::swap(Regeln[static_cast<std::size_t>(i)], Regeln[static_cast<std::size_t>(j)]);
    LB_Regeln->item(i)->setText(alsEineZeile(Regeln[static_cast<std::size_t>(i)].Name));
    LB_Regeln->item(j)->setText(alsEineZeile(Regeln[static_cast<std::size_t>(j)].Name));
    LB_Regeln->setCurrentRow(j);
    aktButtons();
}

}  // namespace zt::config
