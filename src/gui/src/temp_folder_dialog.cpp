#include "zettory/gui/temp_folder_dialog.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/folder_tree.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

std::string GewaehlterOrdner;

TFTempordner::TFTempordner(const std::filesystem::path& inBenutzung, QWidget* parent) : QDialog(parent) {
    baueSteuerelemente();
    verbinde();
    ordne();
    FormCreate();
    oeffneBei(inBenutzung);
}

void TFTempordner::baueSteuerelemente() {
    setWindowTitle(alsQString("Bitte wählen Sie den temoprären Ordner:"_w));

    // Folders only, from the root of the file system; not watched, since the
    // window lives for one choice.
    ordnerModell_ = new Ordnerbaum(this);

    STV_Ordner = new QTreeView(this);
    STV_Ordner->setObjectName("STV_Ordner");
    STV_Ordner->setModel(ordnerModell_);
    STV_Ordner->setHeaderHidden(true);
    STV_Ordner->setRootIsDecorated(false);
    STV_Ordner->setIndentation(19);
    // As wide as its deepest folder shown: a folder deep down is reached
    // sideways, not cut off at the right edge.
    STV_Ordner->header()->setStretchLastSection(false);
    STV_Ordner->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    STV_Ordner->setSelectionMode(QAbstractItemView::SingleSelection);
    STV_Ordner->setContextMenuPolicy(Qt::CustomContextMenu);
    STV_Ordner->setMinimumSize(305, 345);

    BB_Abbruch = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                 QStringLiteral("Abbrechen"), this);
    BB_Abbruch->setObjectName("BB_Abbruch");
    BB_OK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BB_OK->setObjectName("BB_OK");
    BB_OK->setDefault(true);
}

void TFTempordner::verbinde() {
    connect(BB_Abbruch, &QPushButton::clicked, this, &QDialog::reject);
    connect(BB_OK, &QPushButton::clicked, this, [this] { imHandler([this] { BB_OKClick(); }); });
    // A right click selects the folder under the mouse.
    connect(STV_Ordner, &QWidget::customContextMenuRequested, this, [this](const QPoint& punkt) {
        const QModelIndex ordner = STV_Ordner->indexAt(punkt);
        if (ordner.isValid()) STV_Ordner->setCurrentIndex(ordner);
    });
}

void TFTempordner::ordne() {
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(BB_Abbruch);
    knoepfe->addWidget(BB_OK);
    auto* fenster = new QVBoxLayout(this);
    fenster->addWidget(STV_Ordner, 1);
    fenster->addLayout(knoepfe);
    resize(333, 412);
}

void TFTempordner::FormCreate() { GewaehlterOrdner.clear(); }

void TFTempordner::oeffneBei(const std::filesystem::path& inBenutzung) {
    if (inBenutzung.empty()) {
        oeffneZuhause();
        return;
    }
    ordnerModell_->suche(
        inBenutzung, [this](const QModelIndex& ordner) { stelleEin(ordner, true); }, [this] { oeffneZuhause(); });
}

void TFTempordner::oeffneZuhause() {
    // The user's own folder is where a temporary folder is most likely
    // looked for when none is in use; it is only a place to start from.
    const std::filesystem::path zuhause(QFile::encodeName(QDir::homePath()).toStdString());
    ordnerModell_->suche(zuhause, [this](const QModelIndex& ordner) { stelleEin(ordner, false); }, {});
}

void TFTempordner::stelleEin(const QModelIndex& start, bool waehlen) {
    for (QModelIndex i = start; i.isValid(); i = i.parent()) STV_Ordner->expand(i);
    if (waehlen) STV_Ordner->setCurrentIndex(start);
    start_ = start;
    zeigeStart();
}

void TFTempordner::zeigeStart() {
    if (!start_.isValid()) return;
    STV_Ordner->scrollTo(start_, QAbstractItemView::PositionAtCenter);
    // The tree scrolls sideways by whole columns only: a folder deep down
    // is brought in so that its name begins one level from the left edge.
    const QRect ort = STV_Ordner->visualRect(start_);
    if (ort.left() < 0 || ort.right() >= STV_Ordner->viewport()->width()) {
        QScrollBar* seitlich = STV_Ordner->horizontalScrollBar();
        seitlich->setValue(seitlich->value() + ort.left() - STV_Ordner->indentation());
    }
}

void TFTempordner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Found before the window had its size: in sight at the size it has.
    QTimer::singleShot(0, this, [this] { zeigeStart(); });
}

void TFTempordner::BB_OKClick() {
    GewaehlterOrdner.clear();
    const QModelIndexList auswahl = STV_Ordner->selectionModel()->selectedRows();
    if (!auswahl.isEmpty()) {
        const auto ordner = ausQString(QFile::decodeName(ordnerModell_->pfad(auswahl.front()).c_str()));
        if (!ordner) {
            // Temporary files are named by the system's own texts; a folder
            // it cannot name is of no use. The window stays open.
            zt::platform::ui().message(
                "Der Name dieses Ordners enthält Zeichen, die nicht verarbeitet werden können.\n\r"
                "Bitte wählen Sie einen anderen Ordner."_w);
            return;
        }
        GewaehlterOrdner = *ordner;
    }
    accept();
}

}  // namespace zt::gui
