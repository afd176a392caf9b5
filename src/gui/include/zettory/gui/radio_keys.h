#pragma once
// A group of radio buttons as the keyboard expects it: Tab enters the group
// on the selected button, whether the user or the program selected it, and
// from there the arrow keys move the selection. Left to itself, Qt lets Tab
// land on the button that last had the focus; on a button that is not the
// selected one the arrow keys only move the focus and choose nothing.
class QButtonGroup;

namespace zt::gui {

// Keeps the group's Tab stop on its selected button from now on (on its
// first button while none is selected).
void tabZurAuswahl(QButtonGroup* gruppe);

}  // namespace zt::gui
