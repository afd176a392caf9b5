#pragma once
// The program's icon for its windows and the notification area.
#include <QIcon>

namespace zt::gui {

// The icon "zettory" of the desktop's icon theme; else the icon files that
// came with the program (below the data root, in the theme's layout); else
// the same picture drawn here, so a program without its files still has it.
QIcon programmSymbol();
// The picture drawn in code at the given square size.
QPixmap gezeichnetesSymbol(int groesse);

}  // namespace zt::gui
