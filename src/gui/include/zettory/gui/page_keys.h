#pragma once
// A tab widget whose pages come and go (hidden by a switch, greyed out):
// Ctrl+Tab and Ctrl+Shift+Tab go only to pages the user can see and use,
// wherever the focus is in the window, and the focus goes along into the
// page. Left to itself, Qt walks into hidden pages, where no tab is lit,
// and a page whose controls are all greyed leaves the focus nowhere to go;
// its arrow keys on the tabs do the same.
class QTabWidget;

namespace zt::gui {

// Keeps the tab widget to its pages in sight: gives its window the two
// keys (actions of the tab widget, named "NaechsteSeite" and "VorigeSeite"),
// which go to the next or the previous usable page round the end; and where
// something else brings a hidden or greyed page to the front (the arrow
// keys on the tabs, the mouse wheel over them), the next usable page in
// that direction comes instead. From a page, the focus goes along onto the
// new page's first control (onto the tabs when it has none that takes it);
// on a control outside the pages or on the tabs it stays.
void nurSichtbareSeiten(QTabWidget* seiten);

}  // namespace zt::gui
