#include "zettory/config/ui/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

#include "zettory/gui/radio_keys.h"

namespace zt::config {

RadioGroup::RadioGroup(const QString& titel, const QStringList& eintraege, QWidget* parent)
    : QGroupBox(titel, parent), gruppe_(new QButtonGroup(this)) {
    auto* spalte = new QVBoxLayout(this);
    // Close lines, as radio items stand in a group; the pages must fit a
    // small screen.
    spalte->setSpacing(2);
    for (int i = 0; i < eintraege.size(); ++i) {
        auto* knopf = new QRadioButton(eintraege[i], this);
        gruppe_->addButton(knopf, i);
        spalte->addWidget(knopf);
        knoepfe_.push_back(knopf);
    }
    zt::gui::tabZurAuswahl(gruppe_);
    // The button that loses its tick reports first; only the new one counts.
    connect(gruppe_, &QButtonGroup::idToggled, this, [this](int id, bool an) {
        if (an) emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const { return gruppe_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (index < 0 || index >= count()) return;
    knoepfe_[static_cast<std::size_t>(index)]->setChecked(true);
}

QString RadioGroup::itemText(int index) const {
    if (index < 0 || index >= count()) return {};
    return knoepfe_[static_cast<std::size_t>(index)]->text();
}

void RadioGroup::setItemText(int index, const QString& text) {
    if (index < 0 || index >= count()) return;
    knoepfe_[static_cast<std::size_t>(index)]->setText(text);
}

}  // namespace zt::config
