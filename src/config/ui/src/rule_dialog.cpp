/*
 * Edits one rule held in Regel: the caller sets Regel and EloObjekt, then shows the dialog
 * modally. Each non-spontaneous show copies Regel into the widgets. The action list and the folder
 * button write Regel.Dest as the user acts. OK runs checkForm, which writes name, text, condition
 * and a folder target back and accepts only when all checks pass. Changes left in Regel after a
 * cancel do not reach getRegel's caller, since getRegel assigns Regel before every show and reads
 * it only on Accepted.
 */
#include "zettory/config/ui/rule_dialog.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "zettory/config/ui/dialog_port.h"
#include "zettory/config/ui/elo_lookups.h"
#include "zettory/config/ui/radio_group.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/wheel_guard.h"
#include "zettory/gui/widget_text.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::gui::alsQString;
namespace ablageziel = zt::common::ablageziel;

namespace {

// The folder id an edit holds besides its text.
constexpr const char* Tag = "tag";
// The most characters the user can type into the name or the text.
constexpr int MaxEingabe = 255;


}  // namespace

// The widgets must exist before verbinde and ordne use their pointers.
TF_Regel::TF_Regel(QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    verbinde();
    ordne();
}

void TF_Regel::baueSteuerelemente() {
    setObjectName(QStringLiteral("F_Regel"));
    setWindowTitle(alsQString("Ablageregel"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(358, 469);

    auto name = [](QWidget* w, const char* n) { w->setObjectName(QString::fromLatin1(n)); };
    L_Name = new QLabel(alsQString("Name der Regel:"), this);
    name(L_Name, "L_Name");
    E_Name = new QLineEdit(this);
    name(E_Name, "E_Name");
    E_Name->setMaxLength(MaxEingabe);
    E_Name->setToolTip(alsQString("Geben Sie hier den Namen ein, unter dem die Regel angezeigt werden soll"));

    L_Bedingung = new QLabel(alsQString("Bedingung der Regel:"), this);
    name(L_Bedingung, "L_Bedingung");
    QStringList bedingungen;
    for (const auto& t : {"als Absender"_w, "als Empfänger"_w, "als CC oder BCC"_w, "als Empfänger, CC oder BCC"_w,
                          "im Betreff"_w, "im Nachrichtentext"_w, "im Kommentar"_w, "im Marker"_w})
        bedingungen << alsQString(t);
    RG_Quelle = new RadioGroup(alsQString("Nachricht enthält nachfolgenden Text ..."_w), bedingungen, this);
    name(RG_Quelle, "RG_Quelle");
    RG_Quelle->setToolTip(alsQString("Geben Sie hier an, wo der Text für die Bedingung enthalten sein muss"_w));

    L_Text = new QLabel(alsQString("Text für die Bedingung:"_w), this);
    name(L_Text, "L_Text");
    E_Text = new QLineEdit(this);
    name(E_Text, "E_Text");
    E_Text->setMaxLength(MaxEingabe);
    E_Text->setToolTip(
        alsQString("Geben Sie hier den Text ein, der in der Nachricht enthalten sein muss damit diese Regel zutrifft"));

    L_Aktion = new QLabel(alsQString("Aktion für diese Regel:"_w), this);
    name(L_Aktion, "L_Aktion");
    CB_Ablage = new QComboBox(this);
    name(CB_Ablage, "CB_Ablage");
    // Indexes matter: 0 files into a folder, 1 means the postbox and 2 not taking the message;
    // FormShow, CB_AblageChange and checkForm rely on them.
    CB_Ablage->addItems({alsQString("in folgendem Archivziel ablegen"), alsQString("in die Postbox übertragen"_w),
                         alsQString("nicht übernehmen"_w)});

    L_ELO = new QLabel(alsQString("Ablageziel im ELO-Archiv:"), this);
    name(L_ELO, "L_ELO");
    E_ELO = new QLineEdit(this);
    name(E_ELO, "E_ELO");
    E_ELO->setReadOnly(true);
    // Tag 0 means no folder; checkForm needs a tag above 0 for action 0.
    E_ELO->setProperty(Tag, 0);
    B_ELO = new QPushButton(QStringLiteral("..."), this);
    name(B_ELO, "B_ELO");
    QFont fett = B_ELO->font();
    fett.setBold(true);
    B_ELO->setFont(fett);
    // Not auto-default, so Enter stays with B_OK even after this button had focus.
    B_ELO->setAutoDefault(false);
    B_ELO->setFixedWidth(32);

    B_OK = new QPushButton(alsQString("&OK"), this);
    name(B_OK, "B_OK");
    B_OK->setDefault(true);
    B_Abbrechen = new QPushButton(alsQString("&Abbrechen"), this);
    name(B_Abbrechen, "B_Abbrechen");
    B_Abbrechen->setAutoDefault(false);
}

void TF_Regel::verbinde() {
    // Only a pick by the user sets the action; FormShow's selection does not.
    connect(CB_Ablage, &QComboBox::activated, this, [this](int i) { zt::gui::imHandler([&] { CB_AblageChange(i); }); });
    connect(B_ELO, &QPushButton::clicked, this, [this] { zt::gui::imHandler([&] { B_ELOClick(); }); });
    connect(B_OK, &QPushButton::clicked, this, [this] { zt::gui::imHandler([&] { B_OKClick(); }); });
    // Cancel rejects without any check.
    connect(B_Abbrechen, &QPushButton::clicked, this, &QDialog::reject);
    zt::gui::radNurMitFokus(this);
    // F1: the help of the rule dialog.
    zt::gui::beiF1(this, [] {
        konfigDialoge().zeigeHilfe(zt::gui::hilfeDatei(zt::gui::hilfe::Ablageregel).toStdString());
    });
}

void TF_Regel::ordne() {
    auto* spalte = new QVBoxLayout(this);
    spalte->addWidget(L_Name);
    spalte->addWidget(E_Name);
    spalte->addWidget(L_Bedingung);
    spalte->addWidget(RG_Quelle);
    spalte->addWidget(L_Text);
    spalte->addWidget(E_Text);
    spalte->addWidget(L_Aktion);
    spalte->addWidget(CB_Ablage);
    spalte->addWidget(L_ELO);
    auto* ziel = new QHBoxLayout;
    ziel->addWidget(E_ELO, 1);
    ziel->addWidget(B_ELO);
    spalte->addLayout(ziel);
    spalte->addStretch(1);
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch(1);
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abbrechen);
    spalte->addLayout(knoepfe);

    QWidget::setTabOrder(E_Name, RG_Quelle);
    QWidget::setTabOrder(RG_Quelle, E_Text);
    QWidget::setTabOrder(E_Text, CB_Ablage);
    QWidget::setTabOrder(CB_Ablage, B_ELO);
    QWidget::setTabOrder(B_ELO, B_OK);
    QWidget::setTabOrder(B_OK, B_Abbrechen);
    // The read-only path edit comes last in the tab order.
    QWidget::setTabOrder(B_Abbrechen, E_ELO);
}

void TF_Regel::showEvent(QShowEvent* ereignis) {
    QDialog::showEvent(ereignis);
    // The window system's show after a restore from the task bar is no new
    // showing; loading the rule again would throw away what the user typed.
    if (ereignis->spontaneous()) return;
    zt::gui::imHandler([&] { FormShow(); });
}

void TF_Regel::FormShow() {
    // Typing stops at 255 characters, but a longer name or text read from
    // the settings is shown and kept whole rather than cut at that limit.
    for (auto [feld, text] : {std::pair{E_Name, &Regel.Name}, std::pair{E_Text, &Regel.Text}}) {
        const QString t = alsQString(*text);
        // E.g. a stored name of 300 characters raises the limit to 300; shorter ones keep 255.
        feld->setMaxLength(std::max(MaxEingabe, static_cast<int>(t.size())));
        feld->setText(t);
    }
    // An out-of-range condition is ignored by setItemIndex and leaves the tick from an earlier
    // showing.
    RG_Quelle->setItemIndex(Regel.Condition);
    // The tag is not reset here; checkForm's test of the empty text is what keeps a tag from an
    // earlier showing from counting.
    E_ELO->clear();
    CB_Ablage->setCurrentIndex(0);
    // A folder id whose path cannot be read leaves the edit empty, and OK then opens the folder
    // choice. Any other Dest not covered here shows action 0 with no folder.
    if (Regel.Dest >= 1) {
        E_ELO->setProperty(Tag, Regel.Dest);
        E_ELO->setText(alsQString(getELOPfad(EloObjekt, Regel.Dest)));
    } else if (Regel.Dest == ablageziel::Postbox) {
        CB_Ablage->setCurrentIndex(1);
    } else if (Regel.Dest == ablageziel::NichtUebernehmen) {
        CB_Ablage->setCurrentIndex(2);
    }
    E_Name->setFocus();
}

// Action 0 leaves Dest alone; checkForm takes it from the tag on OK.
void TF_Regel::CB_AblageChange(int index) {
    if (index == 1) Regel.Dest = ablageziel::Postbox;
    if (index == 2) Regel.Dest = ablageziel::NichtUebernehmen;
}

void TF_Regel::B_ELOClick() {
    const std::int32_t id = waehleZiel(EloObjekt);
    erzwingeVordergrund(this);
    const std::string pfad = getELOPfad(EloObjekt, id);
    if (id > 0 && !pfad.empty()) {
        Regel.Dest = id;
        E_ELO->setProperty(Tag, id);
        E_ELO->setText(alsQString(pfad));
        // setCurrentIndex does not emit activated, so CB_AblageChange does not run here.
        CB_Ablage->setCurrentIndex(0);
    }
}

void TF_Regel::B_OKClick() {
    // On a failed check the dialog stays open.
    if (checkForm()) accept();
}

bool TF_Regel::checkForm() {
    // Checks run in the order name, text, folder, storable characters; the first failure ends the
    // check.
    if (E_Name->text().isEmpty()) {
        zt::platform::ui().message("Bitte geben Sie einen Namen für diese Regel an"_w);
        E_Name->setFocus();
        return false;
    }
    if (E_Text->text().isEmpty()) {
        zt::platform::ui().message("Bitte geben Sie den Text ein, nach dem gesucht werden soll"_w);
        E_Text->setFocus();
        return false;
    }
    if (CB_Ablage->currentIndex() == 0 && (E_ELO->text().isEmpty() || E_ELO->property(Tag).toInt() <= 0)) {
        // No folder yet: the choice opens at once, and the user confirms
        // again with OK, whatever was chosen.
        B_ELOClick();
        return false;
    }
    // The rules are stored as Windows-1252 texts; a character without that
    // form would be lost on the way, so it is refused here.
    const auto name = zt::gui::ausQString(E_Name->text());
    const auto text = zt::gui::ausQString(E_Text->text());
    if (!name || !text) {
        zt::platform::ui().message(
            "Name und Text der Regel dürfen nur Zeichen enthalten, die gespeichert werden können."_w);
        (name ? E_Text : E_Name)->setFocus();
        return false;
    }
    Regel.Name = *name;
    Regel.Text = *text;
    // No ticked condition is stored as 0.
    Regel.Condition = static_cast<std::uint8_t>(RG_Quelle->itemIndex() < 0 ? 0 : RG_Quelle->itemIndex());
    // For actions 1 and 2 Dest was already set, by CB_AblageChange or, if left untouched, by the
    // stored rule shown in FormShow.
    if (CB_Ablage->currentIndex() == 0) Regel.Dest = E_ELO->property(Tag).toInt();
    return true;
}

}  // namespace zt::config
