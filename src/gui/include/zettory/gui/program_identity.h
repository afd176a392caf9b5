#pragma once
// Who the two windows programs are: the name, maker and version that Qt,
// the desktop (window manager, QStandardPaths, the desktop entries) and
// the command line see.
#include <optional>
#include <ostream>
#include <string>

namespace zt::gui {

enum class Anwendung { Hauptprogramm, Konfiguration };

// The maker, as in the settings tree.
inline constexpr const char* Hersteller = "Kelvorn";

// "zettory" or "zettorycfg": the program file and its desktop entry.
const char* programmName(Anwendung anwendung);
// The version of this build, such as "1.0.0".
const char* programmVersion();

// "--version" or "--help" as the only argument: writes the version or the
// use of the program (UTF-8) to aus and gives the exit code 0. Any other
// command line is the program's own: nullopt. Needs no QApplication, so it
// answers without a display.
std::optional<int> beantworteAuskunft(Anwendung anwendung, int argc, const char* const* argv, std::ostream& aus);

// After the QApplication exists: its name, maker, version and desktop
// entry for Qt, and the program's icon for every window.
void richteAnwendungEin(Anwendung anwendung);

}  // namespace zt::gui
