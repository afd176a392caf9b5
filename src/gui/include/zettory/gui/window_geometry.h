#pragma once
// Windows whose size the user cannot change still have to hold their texts
// whole with the desktop's font and dots per inch; and a window is centred
// with the size its layout settled on, not with the one it was created with.
#include <QSize>

class QWidget;

namespace zt::gui {

// Fixes the window at its designed size, or at what its layout needs with
// the current font where that is more.
void festeGroesse(QWidget* fenster, QSize entwurf);
// Puts the window, frame included, in the middle of its screen's free area.
void zentriere(QWidget* fenster);

}  // namespace zt::gui
