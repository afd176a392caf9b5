#pragma once
// The dialog "Ablageregel" in which the user edits one filing rule: its
// name, the message part searched, the search text and the action. One
// instance serves every rule; it is filled before each showing.
#include <QDialog>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zt::config {

class RadioGroup;

class TF_Regel : public QDialog {
    Q_OBJECT
public:
    explicit TF_Regel(QWidget* parent = nullptr);

    // The rule being edited; read back after the dialog closed with OK.
    zt::common::TRegel Regel;
    // The settings window's ELO object, for the folder path and choice.
    zt::automation::ObjectPtr EloObjekt;

    // Loads Regel into the controls; runs at every showing.
    void FormShow();

protected:
    void showEvent(QShowEvent* ereignis) override;

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();

    void CB_AblageChange(int index);
    void B_ELOClick();
    void B_OKClick();
    bool checkForm();

    QLabel* L_Name = nullptr;
    QLineEdit* E_Name = nullptr;
    QLabel* L_Bedingung = nullptr;
    RadioGroup* RG_Quelle = nullptr;
    QLabel* L_Text = nullptr;
    QLineEdit* E_Text = nullptr;
    QLabel* L_Aktion = nullptr;
    QComboBox* CB_Ablage = nullptr;
    QLabel* L_ELO = nullptr;
    QLineEdit* E_ELO = nullptr;
    QPushButton* B_ELO = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Abbrechen = nullptr;
};

}  // namespace zt::config
