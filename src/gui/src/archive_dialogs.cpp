#include "zettory/gui/archive_dialogs.h"

#include <string>
#include <unordered_map>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zettory/gui/modal.h"
#include "zettory/gui/widget_text.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::gui {

using namespace zt::text::literals;

std::optional<std::int32_t> QtArchiveDialogs::chooseFolder(std::string_view caption,
                                                           const std::vector<zt::platform::ArchiveFolder>& folders) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("F_Ordnerwahl"));
    dialog.setWindowTitle(alsQString(caption));
    dialog.resize(360, 420);
    auto* baum = new QTreeWidget(&dialog);
    baum->setObjectName(QStringLiteral("TV_Ordner"));
    baum->setHeaderHidden(true);
    // A parent comes before its folders; one that is missing puts the
    // folder at the top rather than losing it.
    std::unordered_map<std::int32_t, QTreeWidgetItem*> knoten;
    for (const auto& ordner : folders) {
        auto oben = knoten.find(ordner.parent);
        auto* k = oben != knoten.end() ? new QTreeWidgetItem(oben->second) : new QTreeWidgetItem(baum);
        k->setText(0, alsQString(ordner.name));
        k->setData(0, Qt::UserRole, ordner.id);
        knoten.emplace(ordner.id, k);
    }
    baum->expandAll();
    auto* knoepfe = new QDialogButtonBox(&dialog);
    auto* ok = knoepfe->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("B_OK"));
    ok->setEnabled(false);
    knoepfe->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("B_Abbrechen"));
    // OK only once a folder is chosen, and what OK takes is the folder that
    // looks chosen: the tree gives the first row the focus frame without
    // selecting it. A double click or Enter on a folder chooses it.
    auto gewaehlt = [baum]() -> QTreeWidgetItem* {
        const auto auswahl = baum->selectedItems();
        return auswahl.isEmpty() ? nullptr : auswahl.front();
    };
    QObject::connect(baum, &QTreeWidget::itemSelectionChanged, ok, [ok, gewaehlt] { ok->setEnabled(gewaehlt()); });
    QObject::connect(baum, &QTreeWidget::itemActivated, &dialog, [&dialog, gewaehlt] {
        if (gewaehlt()) dialog.accept();
    });
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* spalte = new QVBoxLayout(&dialog);
    spalte->addWidget(baum);
    spalte->addWidget(knoepfe);
    if (zeigeModal(dialog, QDialog::Rejected) != QDialog::Accepted || !gewaehlt()) return std::nullopt;
    return gewaehlt()->data(0, Qt::UserRole).toInt();
}

bool QtArchiveDialogs::editKeywords(std::int32_t documentId) {
    return zt::platform::ui().confirmOkCancel(
        "Die Verschlagwortung des Dokuments "_w + std::to_string(documentId) +
            " kann hier nicht bearbeitet werden.\n\rMit OK bleibt sie, wie sie ist."_w,
        "Verschlagwortung"_w);
}

}  // namespace zt::gui
