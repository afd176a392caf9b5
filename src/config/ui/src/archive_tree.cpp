/*
 * Builds a tree widget of the server's archives. verbindeServer logs on and hands back an account
 * object; fuelleArchivBaum then fetches the special archives with codes 103 to 110 into
 * SonderArchive and derives SystemPfad from the root archive, and only after that calls
 * fuegeArchivEin, which adds archives recursively and skips those two kinds, so both globals must
 * be filled first. Each node keeps its archive id under ArchivIdRolle, read back by archivIdVon
 * and cleared by freigebenKnoten; the node whose id equals quelle becomes the selection.
 */
#include "zettory/config/ui/archive_tree.h"

#include <exception>

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "zettory/platform/text.h"
#include "zettory/gui/widget_text.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::automation::Value;

std::array<ObjectPtr, 8> SonderArchive;
std::string SystemPfad;

// The account is replaced only on a successful logon; on failure it keeps its earlier value.
bool verbindeServer(ObjectPtr& account) {
    try {
        ObjectPtr api = zt::automation::createObject("BSOBJAPILib.QuorvexAPI");
        const Value weg{zt::automation::Omitted{}};
        ObjectPtr neu = api->call("Logon", {weg, weg, weg, weg, weg, "AUTH"}).asObject();
        if (!neu) return false;
        account = std::move(neu);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool fuelleArchivBaum(const ObjectPtr& account, QTreeWidget* baum, std::string_view quelle) {
    if (!account) return false;
    // A failed slot is emptied, so an archive from an earlier build is not skipped again.
    for (int i = 0; i < 8; ++i) {
        try {
            SonderArchive[static_cast<std::size_t>(i)] =
                account->call("GetSpecialArchive", {static_cast<unsigned char>(103 + i)}).asObject();
        } catch (const std::exception&) {
            SonderArchive[static_cast<std::size_t>(i)].reset();
        }
    }
    try {
        ObjectPtr wurzel = account->call("GetSpecialArchive", {static_cast<unsigned char>(100)}).asObject();
        // Without a root the old tree stays, as clearing comes only after this check.
        if (!wurzel) return false;
        baum->clear();
        // Both sides of the later test are upper-cased, e.g. root id "ab" gives "AB\SYSTEM" and
        // matches a child id "ab\system".
        SystemPfad = zt::text::asciiUpper(wurzel->get("ID").asText()) + "\\SYSTEM";
        auto* oben = new QTreeWidgetItem(baum, QStringList{zt::gui::alsQString("Sarvo Lumeran")});
        oben->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        fuegeArchivEin(wurzel, oben, baum, quelle);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void fuegeArchivEin(const ObjectPtr& archiv, QTreeWidgetItem* parent, QTreeWidget* baum, std::string_view quelle) {
    std::int64_t anzahl = 0;
    ObjectPtr unterArchive;
    try {
        // Without a readable child list the archive gets no node at all.
        unterArchive = archiv->call("Archives").asObject();
        anzahl = unterArchive->get("Count").asInteger();
    } catch (const std::exception&) {
        return;
    }
    // A failure to read the id ends the whole build (the caller answers false).
    const std::string id = archiv->get("ID").asText();
    QTreeWidgetItem* knoten = nullptr;
    try {
        knoten = new QTreeWidgetItem(parent, QStringList{zt::gui::alsQString(archiv->get("DisplayName").asText())});
    } catch (const std::exception&) {
        return;
    }
    knoten->setData(0, ArchivIdRolle, QByteArray(id.data(), static_cast<qsizetype>(id.size())));
    if (id == quelle) {
        baum->clearSelection();
        baum->setCurrentItem(knoten);
        knoten->setSelected(true);
    }
    if (anzahl <= 0) return;
    knoten->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    baum->expandRecursively(baum->indexFromItem(parent));
    for (std::int64_t i = 0; i < anzahl; ++i) {
        ObjectPtr unter;
        try {
            unter = unterArchive->call("Item", {static_cast<long long>(i)}).asObject();
            bool auslassen = false;
            // The SYSTEM test runs inside this loop, so it applies only when at least one special
            // archive was fetched.
            for (const auto& sonder : SonderArchive) {
                if (!sonder) continue;
                if (unter->call("IsEqual", {sonder}).asBool() ||
                    zt::text::asciiUpper(unter->get("ID").asText()) == SystemPfad) {
                    auslassen = true;
                    break;
                }
            }
            if (auslassen) continue;
        } catch (const std::exception&) {
            // A child whose calls fail is left out; its siblings are still added.
            continue;
        }
        fuegeArchivEin(unter, knoten, baum, quelle);
    }
}

// Clears the stored ids of a subtree; behalten spares only the given node, while its children are
// always cleared.
void freigebenKnoten(QTreeWidgetItem* knoten, bool behalten) {
    if (!knoten) return;
    if (!behalten) knoten->setData(0, ArchivIdRolle, QVariant());
    for (int i = 0; i < knoten->childCount(); ++i) freigebenKnoten(knoten->child(i), false);
}

std::string archivIdVon(const QTreeWidgetItem* knoten) {
    if (!knoten) return {};
    const QByteArray id = knoten->data(0, ArchivIdRolle).toByteArray();
    return std::string(id.constData(), static_cast<std::size_t>(id.size()));
}

}  // namespace zt::config
