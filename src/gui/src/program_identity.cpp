/*
 * Answers the two informational command-line questions and sets the application-wide identity, for
 * either the main program or the settings program. beantworteAuskunft returns an exit code only
 * when the sole argument is --version or --help. On nullopt the caller carries on with its normal
 * start. richteAnwendungEin then gives Qt the program's name, organization, version, desktop file
 * name and window icon. programmName feeds both paths, so output, settings and desktop matching
 * all use the same name.
 */
#include "zettory/gui/program_identity.h"

#include <string_view>

#include <QApplication>
#include <QUrl>

#include "zettory/platform/text.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/program_icon.h"

#ifndef ZETTORY_VERSION
#error "ZETTORY_VERSION must name the build's version"
#endif

namespace zt::gui {

using namespace zt::text::literals;

namespace {

// Any value other than Hauptprogramm gets the settings program's text. The text is written with _w
// literals, so callers pass it through toUtf8 before printing.
std::string verwendung(Anwendung anwendung) {
    if (anwendung == Anwendung::Hauptprogramm)
        return "Aufruf: zettory [Schalter] [Nachricht | Archiv]\n"
               "Überträgt die Nachrichten des Kommunikationsservers in das ELO-Archiv.\n"
               "\n"
               "  /T          bleibt im Benachrichtigungsbereich, überträgt sofort und dann\n"
               "              im eingestellten Abstand die neuen Nachrichten\n"
               "  /S Archiv   überträgt ein Archiv des Servers mit seinen Unterarchiven\n"
               "              in eine gleiche Ordnerstruktur in ELO\n"
               "  /H          legt die Nachricht ohne Rückfrage nach den Ablageregeln ab\n"
               "  /R          legt die Nachricht in den Ordner, der in ELO gewählt ist\n"
               "  /M          öffnet das erste Dokument jeder Nachricht zur Verschlagwortung\n"
               "  /W Skript   führt nach jeder Ablage das ELO-Skript aus\n"
               "  Nachricht   der Pfad der gespeicherten Nachricht ohne die Endung \".001\"\n"
               "  --version   zeigt die Version und endet\n"
               "  --help      zeigt diese Übersicht und endet\n"
               "\n"
               "Ein Programm im Zeitgebermodus (/T) beendet der Befehl ztend.\n"_w;
    return "Aufruf: zettorycfg\n"
           "Bearbeitet die Einstellungen von zettory für den angemeldeten Benutzer.\n"
           "\n"
           "  --version   zeigt die Version und endet\n"
           "  --help      zeigt diese Übersicht und endet\n"_w;
}

}  // namespace

// The name also becomes the desktop file name, so it must match the installed desktop entry.
const char* programmName(Anwendung anwendung) {
    return anwendung == Anwendung::Hauptprogramm ? "zettory" : "zettorycfg";
}

const char* programmVersion() { return ZETTORY_VERSION; }

std::optional<int> beantworteAuskunft(Anwendung anwendung, int argc, const char* const* argv, std::ostream& aus) {
    // Exactly one argument is needed. "zettory --help extra", or no argument at all, yields
    // nullopt. For example, argv[1] "--version" prints "zettory", a space and the version, then
    // the manufacturer line, and returns 0.
    if (argc != 2) return std::nullopt;
    const std::string_view frage = argv[1];
    if (frage == "--version") {
        aus << programmName(anwendung) << ' ' << programmVersion() << '\n'
            << zt::text::toUtf8("Hersteller: "_w) << Hersteller << '\n';
        return 0;
    }
    if (frage == "--help") {
        aus << zt::text::toUtf8(verwendung(anwendung)) << '\n'
            << "Hilfe: " << QUrl::fromLocalFile(hilfeInhalt()).toString().toStdString() << '\n';
        return 0;
    }
    return std::nullopt;
}

void richteAnwendungEin(Anwendung anwendung) {
    // Qt's settings classes take their default storage location from these application and
    // organization names.
    QCoreApplication::setApplicationName(QString::fromLatin1(programmName(anwendung)));
    QCoreApplication::setOrganizationName(QString::fromLatin1(Hersteller));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(programmVersion()));
    // The window manager matches the windows to the desktop entry by it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(programmName(anwendung)));
    QApplication::setWindowIcon(programmSymbol());
}

}  // namespace zt::gui
