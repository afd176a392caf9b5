/*
 * Implements the modal dialog that asks how an archive structure is transferred: three check boxes
 * plus OK and Abbrechen. The constructor builds the widgets, wires the buttons, lays them out and
 * sets the defaults, in that order, since each later step uses the widgets the first one made. The
 * fields inclSubs, useRules and ignoreFlag hold the accepted choice. They change only through the
 * setters or on OK, and any other close sets the boxes back to them, so a cancelled edit is gone
 * the next time the dialog is shown.
 */
#include "zettory/shell/struct_options_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "zettory/platform/text.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/shell/modal_result.h"
#include "zettory/gui/widget_text.h"
#include "zettory/gui/window_geometry.h"

namespace zt::shell {

using zt::gui::alsQString;
using zt::gui::imHandler;

using namespace zt::text::literals;

TF_StructOpt::TF_StructOpt(QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    verbinde();
    ordne();
    FormCreate();
}

void TF_StructOpt::baueSteuerelemente() {
    setObjectName(QStringLiteral("F_StructOpt"));
    setWindowTitle(alsQString("Archivstruktur übertragen"_w));
    // CustomizeWindowHint limits the frame to the title bar, system menu and close button listed
    // here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    CB_inclSubs = new QCheckBox(QStringLiteral("&Sub-Archive einbeziehen"), this);
    CB_inclSubs->setObjectName(QStringLiteral("CB_inclSubs"));
    CB_useRules = new QCheckBox(alsQString("Übernahme&regeln anwenden"_w), this);
    CB_useRules->setObjectName(QStringLiteral("CB_useRules"));
    CB_ignoreFlag = new QCheckBox(alsQString("Bereits archivierte Nachrichten &erneut übertragen"_w), this);
    CB_ignoreFlag->setObjectName(QStringLiteral("CB_ignoreFlag"));

    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_Abort = new QPushButton(QStringLiteral("&Abbrechen"), this);
    B_Abort->setObjectName(QStringLiteral("B_Abort"));

    // Tab order runs top to bottom, ending at Abbrechen.
    setTabOrder(CB_inclSubs, CB_useRules);
    setTabOrder(CB_useRules, CB_ignoreFlag);
    setTabOrder(CB_ignoreFlag, B_OK);
    setTabOrder(B_OK, B_Abort);
}

void TF_StructOpt::verbinde() {
    // B_OKClick must run before done, because FormClose keeps the boxes only for ModalOk and the
    // fields must already hold them then.
    connect(B_OK, &QPushButton::clicked, this, [this] {
        imHandler([this] { B_OKClick(); });
        done(ModalOk);
    });
    // Abbrechen skips B_OKClick, so the fields keep their old values and FormClose restores the
    // boxes from them.
    connect(B_Abort, &QPushButton::clicked, this, [this] { done(ModalAbort); });
}

void TF_StructOpt::ordne() {
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(B_OK);
    knoepfe->addWidget(B_Abort);
    auto* fenster = new QVBoxLayout(this);
    fenster->addWidget(CB_inclSubs);
    fenster->addWidget(CB_useRules);
    fenster->addWidget(CB_ignoreFlag);
    fenster->addStretch();
    fenster->addLayout(knoepfe);
    zt::gui::festeGroesse(this, QSize(341, 144));
}

void TF_StructOpt::FormCreate() {
    // Defaults: include sub-archives and apply the rules, but do not transfer already archived
    // messages again.
    setInclSubs(true);
    setUseRules(true);
    setIgnoreFlag(false);
    // A start by mistake is undone with Enter.
    B_Abort->setFocus();
}

// Box and field are kept in step, so a later cancel restores this value.
void TF_StructOpt::setInclSubs(bool wert) {
    CB_inclSubs->setChecked(wert);
    inclSubs = wert;
}

void TF_StructOpt::setUseRules(bool wert) {
    CB_useRules->setChecked(wert);
    useRules = wert;
}

void TF_StructOpt::setIgnoreFlag(bool wert) {
    CB_ignoreFlag->setChecked(wert);
    ignoreFlag = wert;
}

void TF_StructOpt::B_OKClick() {
    inclSubs = CB_inclSubs->isChecked();
    useRules = CB_useRules->isChecked();
    ignoreFlag = CB_ignoreFlag->isChecked();
}

void TF_StructOpt::FormClose(int ergebnis) {
    // Any result other than ModalOk resets the boxes. Example: inclSubs is true, the user unticks
    // it and cancels, and the box is ticked again.
    if (ergebnis == ModalOk) return;
    CB_inclSubs->setChecked(inclSubs);
    CB_useRules->setChecked(useRules);
    CB_ignoreFlag->setChecked(ignoreFlag);
}

void TF_StructOpt::done(int ergebnis) {
    // done is overridden, so the close button and Escape also pass through FormClose, since
    // QDialog sends them through reject to done.
    imHandler([this, ergebnis] { FormClose(ergebnis); });
    QDialog::done(ergebnis);
}

}  // namespace zt::shell
