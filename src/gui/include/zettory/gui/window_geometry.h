#pragma once
// Windows whose size the user cannot change still have to hold their texts
// whole with the desktop's font and dots per inch; a window is centred with
// the size its layout settled on, not with the one it was created with; and
// a large window must fit a small screen (1024 x 768 at 120 dpi leaves Qt
// about 820 x 600 of its pixels), frame and buttons included, by letting its
// pages scroll.
#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace zt::gui {

// Fixes the window at its designed size, or at what its layout needs with
// the current font where that is more.
void festeGroesse(QWidget* fenster, QSize entwurf);

// A page in a frameless scroll area that asks for the page's whole size: it
// scrolls only when its window is made smaller than the page would like.
QScrollArea* rollbar(QWidget* seite);

// What the window manager's frame adds around the window: the real frame
// once the window has one; before that (a window not yet shown) room for a
// title bar and a border as they come with the desktop's font.
QMargins rahmenUm(const QWidget* fenster);

// Gives the window its natural size, or less where that does not fit the
// free area of a screen with its frame, and puts it, frame included, in the
// middle of that area. The window's minimum size is not undercut.
void passeEin(QWidget* fenster, QSize natuerlich, const QRect& frei);

}  // namespace zt::gui
