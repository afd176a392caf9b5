#pragma once
// The filing-options dialog of the interactive single-message mode: for the
// one message about to be filed, the user decides how its attachments are
// handled, where the document goes, whether it becomes a web archive, and
// which document status it gets. "&Abbrechen" skips the message.
#include <cstdint>

#include <QDialog>

#include "zettory/common/types.h"
#include "zettory/engine/dialogs.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QShowEvent;
class QWidget;

namespace zt::shell {

class TF_Options : public QDialog {
    Q_OBJECT
public:
    explicit TF_Options(QWidget* parent = nullptr);

    // Set by the caller before showing.
    std::uint32_t attCount = 0;
    zt::common::TExportRec rec;
    bool fixedTarget = false;

    // What a filing function does before showing: caption, attachment
    // count, settings, the folder selected in ELO, and the controls that do
    // not apply to the message.
    void uebernimmAnfrage(const zt::engine::OptionenAnfrage& anfrage);

    // Every close ends here: the controls go into rec first.
    void done(int ergebnis) override;
    // The close box: the cancel result, which the callers take like OK.
    void reject() override;

protected:
    void showEvent(QShowEvent* ereignis) override;
    void keyPressEvent(QKeyEvent* ereignis) override;

private:
    void baueSteuerelemente();
    void baueMenue();
    void verbinde();
    void ordne();
    void FormCreate();

    void FormShow();
    void RGArtClick();
    void keinAnhang();
    void leseWerte();
    void MInfoClick();
    void MInhaltClick();

    int RGArtItemIndex() const;
    int RGZielItemIndex() const;
    void waehleRGArt(int item);
    void waehleRGZiel(int item);

    QWidget* Flaeche = nullptr;  // the client area below the menu
    QLabel* L_Art = nullptr;
    QGroupBox* RGZiel = nullptr;
    QButtonGroup* RGZielKnoepfe = nullptr;
    QGroupBox* RGArt = nullptr;
    QButtonGroup* RGArtKnoepfe = nullptr;
    QCheckBox* CBHtml = nullptr;
    QCheckBox* CBStamp = nullptr;
    QCheckBox* CBMemo = nullptr;
    QLabel* LStatus = nullptr;
    QComboBox* CBStatus = nullptr;
    QPushButton* BBOK = nullptr;
    QPushButton* BBCancel = nullptr;
    QMenuBar* MainMenu = nullptr;
    QMenu* MMHilfe = nullptr;
    QAction* MInfo = nullptr;
    QAction* MInhalt = nullptr;
};

}  // namespace zt::shell
