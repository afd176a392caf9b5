#pragma once
// Before a structure transfer: whether the sub-archives are included,
// whether the filing rules apply, and whether messages already marked
// archived are transferred again. The engine presets the fields, shows the
// window and reads the fields back; only "&OK" keeps what the user changed.
#include <QDialog>

class QCheckBox;
class QPushButton;

namespace zt::shell {

class TF_StructOpt : public QDialog {
    Q_OBJECT
public:
    explicit TF_StructOpt(QWidget* parent = nullptr);

    // Read by the engine after the window closed.
    bool inclSubs = true;
    bool useRules = true;
    bool ignoreFlag = false;

    // Each sets the check box and the field.
    void setInclSubs(bool wert);
    void setUseRules(bool wert);
    void setIgnoreFlag(bool wert);

    // Every close ends here; unless it is OK, the boxes go back to the
    // fields.
    void done(int ergebnis) override;

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();
    void FormCreate();

    void B_OKClick();
    void FormClose(int ergebnis);

    QCheckBox* CB_inclSubs = nullptr;
    QCheckBox* CB_useRules = nullptr;
    QCheckBox* CB_ignoreFlag = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Abort = nullptr;
};

}  // namespace zt::shell
