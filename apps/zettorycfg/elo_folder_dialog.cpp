#include "elo_folder_dialog.h"

#include <exception>
#include <functional>

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/standin/elo/elo_standin.h"

using namespace zt::text::literals;
using zt::gui::alsQString;
namespace se = zt::standin::elo;

std::optional<std::int32_t> EloOrdnerDialoge::chooseFolder(std::string_view caption) {
    QDialog dialog;
    dialog.setWindowTitle(alsQString(caption));
    dialog.resize(360, 420);
    auto* baum = new QTreeWidget(&dialog);
    baum->setHeaderHidden(true);
    // The whole tree is filled inside this block, so a read error in any subfolder stops before
    // the dialog is built.
    try {
        se::EloStore archiv;
        // Recurses depth-first and skips entries that are not folders. A null parent puts the item
        // at the top level. The folder id is kept in UserRole for the result.
        std::function<void(std::int32_t, QTreeWidgetItem*)> fuelle = [&](std::int32_t parent, QTreeWidgetItem* oben) {
            for (const auto& kind : archiv.children(parent)) {
                if (!kind.folder) continue;
                auto* knoten = oben ? new QTreeWidgetItem(oben) : new QTreeWidgetItem(baum);
                knoten->setText(0, alsQString(kind.shortName));
                knoten->setData(0, Qt::UserRole, kind.id);
                fuelle(kind.id, knoten);
            }
        };
        fuelle(se::RootId, nullptr);
    } catch (const std::exception& e) {
        zt::platform::ui().message("Das ELO-Archiv kann nicht gelesen werden: "_w + e.what());
        return std::nullopt;
    }
    baum->expandAll();
    auto* knoepfe = new QDialogButtonBox(&dialog);
    knoepfe->addButton(alsQString("OK"), QDialogButtonBox::AcceptRole);
    knoepfe->addButton(alsQString("&Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* spalte = new QVBoxLayout(&dialog);
    spalte->addWidget(baum);
    spalte->addWidget(knoepfe);
    // Cancel, or OK with no item selected, both give nullopt.
    if (dialog.exec() != QDialog::Accepted || !baum->currentItem()) return std::nullopt;
    return baum->currentItem()->data(0, Qt::UserRole).toInt();
}

// Always returns false and shows nothing.
bool EloOrdnerDialoge::editKeywords(std::int32_t) { return false; }
