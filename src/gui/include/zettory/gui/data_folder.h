#pragma once
// Where the programs' data lie (help pages, icons): the share folder that
// belongs to the program's own bin folder. One rule fits a program installed
// below /usr, a package unpacked into any folder, and the build tree, which
// keeps its copy of the data in the same layout beside its bin folder. No
// absolute path is built in, so a moved tree still finds its data.
#include <QString>

namespace zt::gui {

// The folder of the running program file. Read from the system, not from
// argv[0]; works before the QApplication exists.
QString programmOrdner();
// The data root: the program folder's sibling "share" (or whatever the
// build's install layout names), cleaned of "..".
QString datenWurzel();
// A path below the data root.
QString datenPfad(const QString& relativ);

}  // namespace zt::gui
