#pragma once
// The help file "zettory.chm" in the program's folder. There is no viewer
// for it built in: the file is handed to the desktop, which opens it with
// whatever the user has associated with it.
#include <QString>

namespace zt::gui {

// The help file's full path: the folder of the running program file.
QString hilfedatei();
// Opens the help file as a local file (never through a shell). A missing
// file, or one the desktop cannot open, is reported in a message box.
void oeffneHilfedatei(const QString& datei = hilfedatei());

}  // namespace zt::gui
