#pragma once
// Qt's own texts (the file dialogs, the edit fields' context menus, the
// names of shortcut keys) in German, like every text of the system's own.
namespace zt::gui {

// Loads Qt's German catalogue into the running application and makes German
// the default locale of its widgets. Called once after the application
// object exists; a second call changes nothing. false when the catalogue is
// not installed: Qt then keeps its English texts, the program works on.
bool ladeQtUebersetzung();

}  // namespace zt::gui
