#pragma once
// The mouse wheel turns only a control that the user picked. Over a
// drop-down, spin box or slider that has no keyboard focus the wheel scrolls
// the page the control sits on (or does nothing where nothing scrolls): a
// user scrolling a page would otherwise change the settings that pass under
// the pointer, and OK would save them. A control with the focus keeps Qt's
// own behaviour. Nor does the wheel give such a control the focus, or its
// first step would pick the control for the user.
class QWidget;

namespace zt::gui {

// Guards every drop-down, spin box and slider of the window (not those of
// other windows it owns, nor scroll bars, which are the scrolling itself).
// Called once the window's controls are built; a second call guards those
// added since.
void radNurMitFokus(QWidget* fenster);

}  // namespace zt::gui
