#pragma once
// The programs' icon: the tray icon of the main program and the icon of
// every window of both programs.
#include <QIcon>

namespace zt::gui {

// The icon "zettory" of the desktop's icon theme, where one is installed;
// else one drawn here, so a program run from its build folder has one too.
QIcon programmSymbol();

}  // namespace zt::gui
