#include "zettory/gui/archive_dialogs.h"

#include <limits>
#include <string>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "zettory/gui/modal.h"
#include "zettory/gui/widget_text.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::gui {

using namespace zt::text::literals;

std::optional<std::int32_t> QtArchiveDialogs::chooseFolder(std::string_view caption) {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("F_Ordnerwahl"));
    dialog.setWindowTitle(alsQString(caption));
    auto* hinweis = new QLabel(alsQString("ID des Zielordners in ELO:"_w), &dialog);
    auto* ordner = new QSpinBox(&dialog);
    ordner->setObjectName(QStringLiteral("SE_Ordner"));
    ordner->setRange(1, std::numeric_limits<std::int32_t>::max());
    hinweis->setBuddy(ordner);
    auto* knoepfe = new QDialogButtonBox(&dialog);
    knoepfe->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("B_OK"));
    knoepfe->addButton(QStringLiteral("&Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("B_Abbrechen"));
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* spalte = new QVBoxLayout(&dialog);
    spalte->addWidget(hinweis);
    spalte->addWidget(ordner);
    spalte->addWidget(knoepfe);
    if (zeigeModal(dialog, QDialog::Rejected) != QDialog::Accepted) return std::nullopt;
    return static_cast<std::int32_t>(ordner->value());
}

bool QtArchiveDialogs::editKeywords(std::int32_t documentId) {
    return zt::platform::ui().confirmOkCancel(
        "Die Verschlagwortung des Dokuments "_w + std::to_string(documentId) +
            " kann hier nicht bearbeitet werden.\n\rMit OK bleibt sie, wie sie ist."_w,
        "Verschlagwortung"_w);
}

}  // namespace zt::gui
