#pragma once
// The help: German HTML pages that come with the programs, one per window,
// and an index. A window's help opens at its context number; every number
// has a small page of its own that forwards the browser to the place of
// that number on the window's page ("#kontext-1004"), so the place is
// reached also where the desktop hands a file to the browser without the
// part after "#". A named place goes the same way ("#kontext-video").
// The pages are handed to the desktop as local files, never through a shell.
#include <functional>
#include <span>

#include <QString>

class QAction;
class QWidget;

namespace zt::gui {

// The context numbers of the windows' help.
namespace hilfe {
inline constexpr int Allgemein = 1000;        // settings window, page "Allgemein"
inline constexpr int Ablageregel = 1001;      // the rule dialog
inline constexpr int Austauschordner = 1002;  // settings window, page "Austauschordner"
inline constexpr int EMail = 1004;            // settings window, page "eMail"
inline constexpr int Fax = 1005;
inline constexpr int SarvoMail = 1006;
inline constexpr int SMS = 1007;
inline constexpr int Voice = 1008;
inline constexpr int Postausgang = 1009;
inline constexpr int Exportoptionen = 1010;  // the filing-options dialog
// The settings window's pages without a number have a named place of their
// own, reached in the same way.
inline constexpr const char* Video = "video";
inline constexpr const char* Archivstruktur = "archivstruktur";
}  // namespace hilfe

// Every context number at which the programs open the help.
std::span<const int> hilfeKontexte();
// Every named place at which they open it.
std::span<const char* const> hilfeNamen();

// The folder of the help pages below the data root.
QString hilfeOrdner();
// A page of the help by its file name.
QString hilfeSeite(const QString& name);
// The page that leads to the place of a context number ("kontext-1004.html"),
// or of a named place ("kontext-video.html").
QString hilfeDatei(int kontext);
QString hilfeDatei(const char* name);
// The index of the help.
QString hilfeInhalt();

// Opens the help at a context number, or its index.
void oeffneHilfe(int kontext);
void oeffneHilfeInhalt();
// Opens one file of the help as a local file. A missing file, or one the
// desktop cannot open, is reported in a message box.
void oeffneHilfedatei(const QString& datei);

// Gives a window its F1 key: wherever the focus is in the window, also with
// its menu closed, F1 runs zeige (through the handler guard). The action is
// the window's own, named "F1Hilfe".
QAction* beiF1(QWidget* fenster, std::function<void()> zeige);

}  // namespace zt::gui
