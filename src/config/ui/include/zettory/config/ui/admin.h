#pragma once
// The settings window of the configuration program: one page for the
// general values and the rules, one for the exchange archive, one per
// message type, one for the sent items and one for the structure transfer.
// Every control carries its name as objectName; the window composes the
// names of a page's controls from a prefix, the page's letter and a suffix
// ("CB_" + "m" + "Maske") and finds them at run time.
//
// Check boxes and radio groups react when their value changes, whether the
// user or the code changes it; drop-down lists react only to a pick by the
// user. The loading relies on this.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDialog>
#include <QRect>
#include <QString>

#include "zettory/common/types.h"
#include "zettory/config/store/settings_store.h"
#include "zettory/platform/automation.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zt::gui {
class TF_Info;
}

namespace zt::config {

class RadioGroup;
class TF_Regel;
class TimerFeld;

// The application's title, the caption of its message boxes (Windows-1252).
std::string anwendungsTitel();

class TFAdmin : public QDialog {
    Q_OBJECT
public:
    // The pages by position; a failed check brings a page to the front by it.
    enum Seite {
        SeiteAllgemein,
        SeiteAustausch,
        SeiteEMail,
        SeiteFax,
        SeiteSarvoMail,
        SeiteSms,
        SeiteVoice,
        SeiteVideo,
        SeitePostausgang,
        SeiteArchivstruktur
    };

    explicit TFAdmin(QWidget* parent = nullptr);
    ~TFAdmin() override;

    // The archive id of the exchange archive as read from the settings.
    std::string Source;
    // ELO was connected when the window was created.
    bool eloVerbunden = false;
    zt::automation::ObjectPtr EloObjekt;
    zt::automation::ObjectPtr Account;
    // The rule table in the order of the rule list.
    std::vector<zt::common::TRegel> Regeln;
    // The settings file of an export or import while it runs.
    std::filesystem::path IniDatei;

    // A control of this window by its name; a name that does not exist, or
    // a control of another kind, is a fault of the program.
    template <class T>
    T* ctl(const QString& name) const {
        T* w = findChild<T*>(name);
        if (!w) throw std::logic_error("Steuerelement fehlt: " + name.toStdString());
        return w;
    }

    // Loading: true from the registry, false from the settings file IniDatei.
    void Initialisiere(bool ausRegistry);
    // The first showing: the server and its archive tree, or the end of the
    // program when ELO was not connected.
    void FormShow();
    // Sizes and centres the window in the free area of a screen: as large
    // as its pages would like, or smaller with pages (and tabs) that scroll,
    // so that the window with its frame and its buttons is on the screen.
    // The first showing does it for the window's screen.
    void passeEin(const QRect& frei);

    // Pages.
    void setzeTypMaske(const zt::automation::ObjectPtr& elo, QChar buchstabe, const zt::common::TExportRec& rec);
    void setzeMaske(const QString& praefix);
    void setDest(QLineEdit* ziel);
    void aktAustausch(bool an);
    void aktAusgang(bool an);
    void showAll(bool jede);
    void setEqual();

    // Rules.
    void setzeRegeln();
    // The selected line of the rule list; -1 when none is selected.
    int gewaehlteRegel() const;
    void aktButtons();
    void neueRegel();
    void aendereRegel();
    void loescheRegel();
    void tauscheRegel(int richtung);
    bool getRegel(const zt::common::TRegel& ein, zt::common::TRegel& aus);

    // Checks and saving.
    bool checkForm();
    bool checkStd(QChar buchstabe);
    bool checkExDir();
    void leseStd(QChar buchstabe, zt::common::TExportRec& rec);
    // The window's values as they would be saved; throws std::overflow_error
    // when the timer does not fit.
    TEinstellungen sammleWerte();
    bool leseMaske(bool inRegistry);

    // Buttons and menu.
    void BB_OKClick();
    void BB_ueberClick();
    void BB_CancelClick();
    void MMExportierenClick();
    void MMImportierenClick();
    void MMEndeClick();
    // "Inhalt": the help's index.
    void MMHilfeClick();
    // F1: the help of the page in front, at the page's context number.
    void zeigeSeitenhilfe();
    // The help page that F1 opens on a page.
    static QString seitenHilfe(int seite);
    void MMInfoClick();
    void SE_TimerExit();

    TF_Regel* F_Regel = nullptr;
    zt::gui::TF_Info* F_Info = nullptr;

protected:
    void showEvent(QShowEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void baueSteuerelemente();
    QWidget* baueAllgemein();
    QWidget* baueAustausch();
    QWidget* baueTypSeite(QChar buchstabe);
    QWidget* baueArchivstruktur();
    void baueMenue();
    void verbinde();
    void ordne();
    void FormCreate();
    void FormDestroy();

    void CB_MaskeChange(QChar buchstabe);
    void CB_PostboxClick(QChar buchstabe);
    void RG_ArtClick(QChar buchstabe);
    void CB_StampClick(QChar buchstabe);
    // A page's stamp box can be ticked in the attachment mode "with stamp",
    // on the e-mail page also in the mode that files the message as .eml.
    static bool stempelWaehlbar(QChar buchstabe, int modus);

    void fuelleListen();
    static int seiteVon(QChar buchstabe);

    QTabWidget* PC_Seiten = nullptr;
    QMenuBar* MM_Menue = nullptr;
    QCheckBox* CB_gleich = nullptr;
    QPushButton* BB_OK = nullptr;
    QPushButton* BB_Cancel = nullptr;
    QPushButton* BB_ueber = nullptr;
    QListWidget* LB_Regeln = nullptr;
    TimerFeld* SE_Timer = nullptr;
    QTreeWidget* TV_aOrdner = nullptr;
    bool ersteAnzeige_ = true;
    // The fit is checked once more against the real frame.
    bool rahmenPruefen_ = true;
    // The server answered and its archive tree was built whole.
    bool serverErreicht_ = false;
};

}  // namespace zt::config
