/*
 * Lets the user set how one message is filed and returns the choice in rec. The constructor builds
 * the controls, menu, signal links and layout, then FormCreate sets defaults. The caller passes
 * its request through uebernimmAnfrage, and on each non-spontaneous show FormShow copies rec into
 * the controls. While the dialog is open, RGArtClick keeps the filing target and the stamp box in
 * line with the attachment mode. Every close goes through done, which writes the controls back
 * into rec; the result code tells OK, abort and the close box apart.
 */
#include "zettory/shell/options_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "zettory/platform/text.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/modal.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/info_dialog.h"
#include "zettory/gui/radio_keys.h"
#include "zettory/shell/modal_result.h"
#include "zettory/gui/wheel_guard.h"
#include "zettory/gui/widget_text.h"

namespace zt::shell {

using zt::gui::alsQString;
using zt::gui::imHandler;
using zt::gui::TF_Info;
using zt::gui::oeffneHilfe;
using zt::gui::oeffneHilfeInhalt;

using namespace zt::text::literals;

namespace {

// The least size of the client area below the menu, in pixels; the fixed-size layout may grow the
// window beyond it for wider texts, never shrink it.
constexpr int Breite = 340;
constexpr int Hoehe = 388;

namespace anhangModus = zt::common::anhangModus;
namespace ablageziel = zt::common::ablageziel;
// Button ids in RGZiel, matching the order of its two items below; leseWerte maps them to the
// ablageziel values.
constexpr int ZielPostbox = 0;
constexpr int ZielAuswahldialog = 1;

// A radio group: a titled box whose buttons are numbered from 0 in the
// order given, one below the other.
QGroupBox* radioGruppe(QWidget* eltern, const char* name, const std::string& titel,
                       const std::vector<std::string>& items, QButtonGroup*& knoepfe) {
    // Each button's id is its index in items, so checkedId() returns that index, or -1 while no
    // button is checked.
    auto* box = new QGroupBox(alsQString(titel), eltern);
    box->setObjectName(QString::fromLatin1(name));
    knoepfe = new QButtonGroup(box);
    knoepfe->setExclusive(true);
    auto* spalte = new QVBoxLayout(box);
    spalte->setContentsMargins(8, 4, 8, 4);
    spalte->setSpacing(0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* knopf = new QRadioButton(alsQString(items[i]), box);
        knopf->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i));
        knoepfe->addButton(knopf, static_cast<int>(i));
        spalte->addWidget(knopf);
    }
    zt::gui::tabZurAuswahl(knoepfe);
    return box;
}

}  // namespace

// verbinde runs before FormCreate, so FormCreate's choice of MitStempel already fires RGArtClick
// through idToggled: RGZiel ends up disabled on the selection dialog and CBStamp enabled.
TF_Options::TF_Options(QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    baueMenue();
    verbinde();
    ordne();
    FormCreate();
}

void TF_Options::baueSteuerelemente() {
    setObjectName(QStringLiteral("F_Options"));
    // The stored caption; every caller puts its own before showing.
    setWindowTitle(alsQString(">zettory< for SarvoSoftware - Exportoptionen für ELOprofessional"_w));
    // No maximize button: the layout fixes the size anyway.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    Flaeche = new QWidget(this);

    L_Art = new QLabel(alsQString("Art der Übernahme:"_w), Flaeche);
    L_Art->setObjectName(QStringLiteral("L_Art"));

    RGZiel = radioGruppe(Flaeche, "RGZiel", "Ablage&ziel:",
                         {"Ablage in die Postbox", "Ablage ins Archiv über Auswahldialog"_w}, RGZielKnoepfe);

    // The ids follow the order of anhangModus::namen(), so the anhangModus constants serve
    // directly as button ids and as rec.stdMethod.
    RGArt = radioGruppe(Flaeche, "RGArt", "Anhang&übernahme"_w, anhangModus::namen(), RGArtKnoepfe);

    CBHtml = new QCheckBox(alsQString("Mail als &HTML-Seite übernehmen"_w), Flaeche);
    CBHtml->setObjectName(QStringLiteral("CBHtml"));

    CBStamp = new QCheckBox(alsQString("&Stempel hinzufügen"_w), Flaeche);
    CBStamp->setObjectName(QStringLiteral("CBStamp"));

    CBMemo = new QCheckBox(alsQString("Mailtext als &Zusatztext übernehmen"_w), Flaeche);
    CBMemo->setObjectName(QStringLiteral("CBMemo"));

    LStatus = new QLabel(QStringLiteral("Dokumentenstatus:"), Flaeche);
    LStatus->setObjectName(QStringLiteral("LStatus"));

    CBStatus = new QComboBox(Flaeche);
    CBStatus->setObjectName(QStringLiteral("CBStatus"));
    CBStatus->setEditable(false);
    // The item's index is the status value: rec.Status is read and written as CBStatus's current
    // index.
    for (const auto& item : {"freie Bearbeitung möglich"_w, "Versionenkontrolle eingeschaltet"_w,
                             "Revisionssicher abgelegt"_w})
        CBStatus->addItem(alsQString(item));

    BBOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), Flaeche);
    BBOK->setObjectName(QStringLiteral("BBOK"));
    BBOK->setDefault(true);

    BBCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("&Abbrechen"), Flaeche);
    BBCancel->setObjectName(QStringLiteral("BBCancel"));

    setTabOrder(RGZiel, RGArt);
    setTabOrder(RGArt, CBHtml);
    setTabOrder(CBHtml, CBStamp);
    setTabOrder(CBStamp, CBMemo);
    setTabOrder(CBMemo, CBStatus);
    setTabOrder(CBStatus, BBOK);
    setTabOrder(BBOK, BBCancel);
}

void TF_Options::baueMenue() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MMHilfe = MainMenu->addMenu(QStringLiteral("&Hilfe"));
    MMHilfe->setObjectName(QStringLiteral("MMHilfe"));
    MInfo = MMHilfe->addAction(QStringLiteral("&Info"));
    MInfo->setObjectName(QStringLiteral("MInfo"));
    MInhalt = MMHilfe->addAction(QStringLiteral("Inha&lt"));
    MInhalt->setObjectName(QStringLiteral("MInhalt"));
    // "Inhalt" opens the help's index, F1 the help of this dialog. F1 works
    // wherever the focus is in the window, also with the menu closed.
    zt::gui::beiF1(this, [] { oeffneHilfe(zt::gui::hilfe::Exportoptionen); });
}

void TF_Options::verbinde() {
    // Runs on every change of the selection, by the user or by code, and
    // not when the item already selected is selected again.
    connect(RGArtKnoepfe, &QButtonGroup::idToggled, this, [this](int, bool an) {
        if (an) imHandler([this] { RGArtClick(); });
    });
    // OK and "&Abbrechen" both close through done, so the controls reach rec in either case; only
    // the result code differs.
    connect(BBOK, &QPushButton::clicked, this, [this] { done(ModalOk); });
    connect(BBCancel, &QPushButton::clicked, this, [this] { done(ModalAbort); });
    connect(MInfo, &QAction::triggered, this, [this] { imHandler([this] { MInfoClick(); }); });
    connect(MInhalt, &QAction::triggered, this, [this] { imHandler([this] { MInhaltClick(); }); });
    zt::gui::radNurMitFokus(this);
}

void TF_Options::ordne() {
    // Top to bottom as designed; the texts set the widths, so each is shown
    // whole with the desktop's font at any dots per inch.
    auto* status = new QHBoxLayout;
    status->addWidget(LStatus);
    status->addWidget(CBStatus, 1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(BBOK);
    knoepfe->addStretch(1);
    knoepfe->addWidget(BBCancel);
    auto* spalte = new QVBoxLayout(Flaeche);
    spalte->setContentsMargins(8, 8, 8, 8);
    spalte->addWidget(L_Art);
    spalte->addWidget(RGZiel);
    spalte->addWidget(RGArt);
    spalte->addWidget(CBHtml);
    spalte->addWidget(CBStamp);
    spalte->addWidget(CBMemo);
    spalte->addLayout(status);
    spalte->addStretch(1);
    spalte->addLayout(knoepfe);
    // The designed client area is the least it takes; no resizing.
    Flaeche->setMinimumSize(Breite, Hoehe);

    auto* fenster = new QVBoxLayout(this);
    fenster->setContentsMargins(0, 0, 0, 0);
    fenster->setSpacing(0);
    fenster->setMenuBar(MainMenu);
    fenster->addWidget(Flaeche);
    // The window takes its layout's size hint and cannot be resized.
    fenster->setSizeConstraint(QLayout::SetFixedSize);
}

// Defaults for a show whose rec holds out-of-range values; index 1 is "Versionenkontrolle
// eingeschaltet".
void TF_Options::FormCreate() {
    fixedTarget = false;
    waehleRGZiel(ZielAuswahldialog);
    RGZiel->setEnabled(false);
    waehleRGArt(anhangModus::MitStempel);
    CBHtml->setChecked(true);
    CBStamp->setChecked(true);
    CBMemo->setChecked(false);
    CBStatus->setCurrentIndex(1);
}

// Controls are only disabled here, never enabled; the values of rec reach the controls later, in
// FormShow.
void TF_Options::uebernimmAnfrage(const zt::engine::OptionenAnfrage& anfrage) {
    setWindowTitle(alsQString(anfrage.caption));
    attCount = anfrage.attCount;
    rec = anfrage.rec;
    if (!anfrage.htmlEnabled) CBHtml->setEnabled(false);
    if (!anfrage.stampEnabled) CBStamp->setEnabled(false);
    if (!anfrage.memoEnabled) CBMemo->setEnabled(false);
    fixedTarget = anfrage.fixedTarget;
}

void TF_Options::showEvent(QShowEvent* ereignis) {
    // A window restored from the task bar is not shown anew.
    if (!ereignis->spontaneous()) imHandler([this] { FormShow(); });
    QDialog::showEvent(ereignis);
}

void TF_Options::FormShow() {
    // Out-of-range values keep the current choice: with three status items, rec.Status = 5 leaves
    // index 1 from FormCreate.
    if (rec.stdMethod >= 0 && rec.stdMethod < RGArtKnoepfe->buttons().size()) waehleRGArt(rec.stdMethod);
    if (rec.Status >= 0 && rec.Status < CBStatus->count()) CBStatus->setCurrentIndex(rec.Status);
    CBHtml->setChecked(rec.HTML);
    CBStamp->setChecked(rec.withStamp);
    CBMemo->setChecked(rec.addMemo);
    // rec.stdDest 0 with no fixed target gives the Postbox; any positive value, or a fixed target,
    // gives the selection dialog.
    waehleRGZiel(rec.stdDest > 0 || fixedTarget ? ZielAuswahldialog : ZielPostbox);
    // Called directly because idToggled does not fire when rec.stdMethod names the button already
    // checked, e.g. MitStempel from FormCreate; the target and stamp box must still follow it.
    RGArtClick();
    // Switching to KeineAnhaenge toggles the group and runs RGArtClick once more, which may enable
    // RGZiel again.
    if (attCount == 0) keinAnhang();
    // After RGArtClick and keinAnhang, so a fixed target stays locked whatever the mode allowed.
    if (fixedTarget) RGZiel->setEnabled(false);
    BBOK->setFocus();
}

void TF_Options::RGArtClick() {
    const int art = RGArtItemIndex();
    // Modes that file the attachments into the archive: the document then
    // has to go there too, through the folder dialog.
    if (art == anhangModus::MitStempel || art == anhangModus::AlsLinks) {
        waehleRGZiel(ZielAuswahldialog);
        RGZiel->setEnabled(false);
    } else if (!fixedTarget) {
        RGZiel->setEnabled(true);
    }
    // The stamp applies only to MitStempel; the box's checked state is kept while it is disabled
    // and still read by leseWerte.
    CBStamp->setEnabled(art == anhangModus::MitStempel);
}

void TF_Options::keinAnhang() {
    // Tests the mode stored in rec, not the button checked now: an AlsEml request keeps AlsEml
    // even with no attachments.
    if (rec.stdMethod != anhangModus::AlsEml) waehleRGArt(anhangModus::KeineAnhaenge);
}

void TF_Options::leseWerte() {
    rec.HTML = CBHtml->isChecked();
    rec.withStamp = CBStamp->isChecked();
    rec.stdMethod = RGArtItemIndex();
    rec.Status = CBStatus->currentIndex();
    rec.addMemo = CBMemo->isChecked();
    // Any id other than ZielPostbox, including -1 with no button checked, is stored as the filing
    // dialog.
    rec.stdDest = RGZielItemIndex() == ZielPostbox ? ablageziel::Postbox : ablageziel::Ablagedialog;
}

void TF_Options::MInfoClick() {
    TF_Info info(TF_Info::Programm::Hauptprogramm);
    zt::gui::zeigeModal(info, QDialog::Rejected);
}

void TF_Options::MInhaltClick() { oeffneHilfeInhalt(); }

// Runs for every result, so rec holds the controls' state even after "&Abbrechen" or the close
// box; the caller decides by the result code.
void TF_Options::done(int ergebnis) {
    imHandler([this] { leseWerte(); });
    QDialog::done(ergebnis);
}

// The close box and Qt's own reject paths give ModalCancel, which alsModalErgebnis maps to Cancel,
// apart from the abort result.
void TF_Options::reject() { done(ModalCancel); }

void TF_Options::keyPressEvent(QKeyEvent* ereignis) {
    // Escape is the "&Abbrechen" button; Qt would take it for the close box.
    if (ereignis->key() == Qt::Key_Escape && ereignis->modifiers() == Qt::NoModifier) {
        done(ModalAbort);
        return;
    }
    QDialog::keyPressEvent(ereignis);
}

int TF_Options::RGArtItemIndex() const { return RGArtKnoepfe->checkedId(); }
int TF_Options::RGZielItemIndex() const { return RGZielKnoepfe->checkedId(); }

// The id is the index in the group's item list, and checking a button fires idToggled like a
// user's click.
void TF_Options::waehleRGArt(int item) { RGArtKnoepfe->button(item)->setChecked(true); }
void TF_Options::waehleRGZiel(int item) { RGZielKnoepfe->button(item)->setChecked(true); }

}  // namespace zt::shell
