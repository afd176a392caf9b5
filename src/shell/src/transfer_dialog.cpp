/*
 * Implements the progress window of a transfer: two bars with lines for archives and messages, a
 * log, and Abbrechen. The engine drives it through setzeArchiv, aktArchive, aktNachrichten,
 * schreibeLog and setzeFertig, and the public counters mirror what the window shows. Every close
 * goes through FormCloseQuery: while fertig is false the user must confirm the abort, and once the
 * window may close, fertig stays true. A hide from code emits versteckt, which ends a waiting
 * loop.
 */
#include "zettory/shell/transfer_dialog.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "zettory/engine/dialogs.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/widget_text.h"
#include "zettory/gui/window_geometry.h"

namespace zt::shell {

using zt::gui::alsQString;
using zt::gui::imHandler;

TF_Transfer::TF_Transfer(QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    verbinde();
    ordne();
    FormCreate();
}

void TF_Transfer::baueSteuerelemente() {
    setObjectName(QStringLiteral("F_Transfer"));
    // The title starts as the engine's progress title; setzeArchiv later appends the top archive's
    // name.
    setWindowTitle(alsQString(zt::engine::fortschrittsTitel()));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    PB_Archives = new QProgressBar(this);
    PB_Archives->setObjectName(QStringLiteral("PB_Archives"));
    // The bars take values from fortschrittInProzent and run from 0 to 100.
    PB_Archives->setRange(0, 100);
    L_Archives = new QLabel(this);
    L_Archives->setObjectName(QStringLiteral("L_Archives"));
    // The lines name the archive in progress; a long name wraps rather than
    // being cut at the window's edge.
    L_Archives->setWordWrap(true);
    PB_Messages = new QProgressBar(this);
    PB_Messages->setObjectName(QStringLiteral("PB_Messages"));
    PB_Messages->setRange(0, 100);
    L_Messages = new QLabel(this);
    L_Messages->setObjectName(QStringLiteral("L_Messages"));
    L_Messages->setWordWrap(true);

    M_Log = new QPlainTextEdit(this);
    M_Log->setObjectName(QStringLiteral("M_Log"));
    M_Log->setReadOnly(true);
    // Long log lines stay on one line. The scroll bars are always shown, so the layout does not
    // shift when lines grow.
    M_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    M_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    M_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A line the user marked stays marked while the focus is on the button.
    QPalette farben = M_Log->palette();
    farben.setColor(QPalette::Inactive, QPalette::Highlight, farben.color(QPalette::Active, QPalette::Highlight));
    farben.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    farben.color(QPalette::Active, QPalette::HighlightedText));
    M_Log->setPalette(farben);

    B_Abort = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("&Abbrechen"), this);
    B_Abort->setObjectName(QStringLiteral("B_Abort"));
}

void TF_Transfer::verbinde() {
    // Abbrechen only asks the window to close; closeEvent decides whether it really closes.
    connect(B_Abort, &QPushButton::clicked, this, [this] { imHandler([this] { B_AbortClick(); }); });
}

void TF_Transfer::ordne() {
    auto* fenster = new QVBoxLayout(this);
    fenster->addWidget(PB_Archives);
    fenster->addWidget(L_Archives);
    fenster->addWidget(PB_Messages);
    fenster->addWidget(L_Messages);
    // With stretch factor 1 the log takes all the height that the bars, lines and button leave.
    fenster->addWidget(M_Log, 1);
    fenster->addWidget(B_Abort, 0, Qt::AlignHCenter);
    zt::gui::festeGroesse(this, QSize(423, 457));
}

void TF_Transfer::FormCreate() {
    // Every counter and line is reset, so a new window shows 0 of 0.
    topArchiveName.clear();
    currentArchive.clear();
    archiveTotal = archivesDone = messageTotal = messagesDone = 0;
    fertig = false;
    PB_Archives->setValue(0);
    L_Archives->setText(alsQString(zt::engine::archivZeile(0, 0)));
    PB_Messages->setValue(0);
    L_Messages->setText(QStringLiteral("0 von 0 Nachrichten aus Archiv verarbeitet"));
    B_Abort->setFocus();
}

void TF_Transfer::setzeArchiv(std::string_view name) {
    topArchiveName = name;
    setWindowTitle(alsQString(zt::engine::fortschrittsTitel() + " " + topArchiveName));
}

void TF_Transfer::aktArchive(std::int32_t n) {
    archivesDone = n;
    // The line shows the total as it was; only then is it raised.
    L_Archives->setText(alsQString(zt::engine::archivZeile(n, archiveTotal)));
    // Example: archiveTotal 3 and n 4. The line reads 4 of 3, then the total becomes 4 and the bar
    // shows fortschrittInProzent(4, 4).
    if (archiveTotal < n) archiveTotal = n;
    PB_Archives->setValue(zt::engine::fortschrittInProzent(n, archiveTotal));
}

void TF_Transfer::aktNachrichten(std::int32_t n) {
    messagesDone = n;
    // Same order as aktArchive: the line uses the old messageTotal and the currentArchive the
    // engine set, then the total is raised to n if n is larger.
    L_Messages->setText(alsQString(zt::engine::nachrichtenZeile(n, messageTotal, currentArchive)));
    if (messageTotal < n) messageTotal = n;
    PB_Messages->setValue(zt::engine::fortschrittInProzent(n, messageTotal));
}

// Only marks the end. The window stays open, and a later close no longer asks.
void TF_Transfer::setzeFertig() { fertig = true; }

void TF_Transfer::schreibeLog(std::string_view zeile) {
    // Empty lines are dropped, so they add no blank rows to the log.
    if (zeile.empty()) return;
    M_Log->appendPlainText(alsQString(zeile));
}

void TF_Transfer::B_AbortClick() { close(); }

bool TF_Transfer::FormCloseQuery() {
    // The user is asked only while fertig is false. A yes sets fertig, so a second close is not
    // asked again; a no leaves it false.
    const bool darfSchliessen = fertig || zt::platform::ui().confirmYesNo(zt::engine::abbruchFrage());
    fertig = darfSchliessen;
    return darfSchliessen;
}

// Escape calls reject, and routing it through close makes it ask like the close button instead of
// hiding at once.
void TF_Transfer::reject() { close(); }

void TF_Transfer::closeEvent(QCloseEvent* ereignis) {
    // Without an answer the window stays and the transfer goes on.
    bool darfSchliessen = false;
    imHandler([&] { darfSchliessen = FormCloseQuery(); });
    // Accepting lets Qt hide the window, which reaches hideEvent.
    if (darfSchliessen)
        ereignis->accept();
    else
        ereignis->ignore();
}

void TF_Transfer::hideEvent(QHideEvent* ereignis) {
    QDialog::hideEvent(ereignis);
    // Only a hide from code, such as after an accepted close, emits versteckt. A spontaneous hide
    // from the window system does not, so a waiting loop goes on.
    if (!ereignis->spontaneous()) emit versteckt();
}

}  // namespace zt::shell
