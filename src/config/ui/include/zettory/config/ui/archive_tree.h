#pragma once
// The communication server's archives as the settings window offers them for
// the exchange archive: a tree below the node "Sarvo Lumeran" with the user's
// inbox and everything below it, except the server's special archives 103 to
// 110 and the archive "\SYSTEM" directly below the inbox. Each archive node
// holds the archive's id (Windows-1252 bytes) under ArchivIdRolle.
#include <array>
#include <string>
#include <string_view>

#include <Qt>

#include "zettory/platform/automation.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace zt::config {

using zt::automation::ObjectPtr;

// The item data role under which a node keeps its archive id (a QByteArray).
inline constexpr int ArchivIdRolle = Qt::UserRole;

// The special archives 103 to 110 of the last fill; empty where the server gave none.
extern std::array<ObjectPtr, 8> SonderArchive;
// The inbox id of the last fill, upper-cased (ASCII), followed by "\SYSTEM".
extern std::string SystemPfad;

// Logs on to the server; shows nothing. The account stays logged on until
// the program ends.
bool verbindeServer(ObjectPtr& account);
// Rebuilds the tree and selects the node whose archive id equals quelle
// exactly. False when the tree could not be built (completely).
bool fuelleArchivBaum(const ObjectPtr& account, QTreeWidget* baum, std::string_view quelle);
// Adds the archive below parent, and its sub-archives below it.
void fuegeArchivEin(const ObjectPtr& archiv, QTreeWidgetItem* parent, QTreeWidget* baum, std::string_view quelle);
// Drops the archive ids held by the node (unless behalten) and by every node below it.
void freigebenKnoten(QTreeWidgetItem* knoten, bool behalten);

// The archive id a node holds; '' for the top node.
std::string archivIdVon(const QTreeWidgetItem* knoten);

}  // namespace zt::config
