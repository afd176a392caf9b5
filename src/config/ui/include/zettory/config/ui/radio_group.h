#pragma once
// A framed group of radio buttons whose items are addressed by index, as the
// settings window's attachment modes and the rule dialog's conditions need:
// selecting an item, by the user or in code, reports the new index once, and
// only when it differs from the old one.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace zt::config {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& titel, const QStringList& eintraege, QWidget* parent = nullptr);

    // -1 while no item is selected.
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const { return static_cast<int>(knoepfe_.size()); }
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* gruppe_ = nullptr;
    std::vector<QRadioButton*> knoepfe_;
};

}  // namespace zt::config
