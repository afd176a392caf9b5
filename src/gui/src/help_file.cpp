/*
 * Maps help contexts, given by number or by name, to kontext-<x>.html in the data root's help
 * folder, and the contents to index.html. It opens such a file with the desktop's handler for
 * local files and tells the user through the platform's UI when the file is missing or cannot be
 * opened. beiF1 binds F1 in a window to a given action.
 */
#include "zettory/gui/help_file.h"

#include <array>
#include <utility>

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QUrl>
#include <QWidget>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/data_folder.h"
#include "zettory/gui/handler_guard.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

namespace {

// The numbered contexts hilfeKontexte hands out, in this order.
constexpr std::array Kontexte{
    hilfe::Allgemein, hilfe::Ablageregel, hilfe::Austauschordner, hilfe::EMail,   hilfe::Fax,
    hilfe::SarvoMail, hilfe::SMS,         hilfe::Voice,           hilfe::Postausgang, hilfe::Exportoptionen,
};

// The contexts known by name rather than number, as hilfeNamen hands them out.
constexpr std::array Namen{hilfe::Video, hilfe::Archivstruktur};

}  // namespace

std::span<const int> hilfeKontexte() { return Kontexte; }

std::span<const char* const> hilfeNamen() { return Namen; }

QString hilfeOrdner() { return datenPfad(QStringLiteral("zettory/hilfe")); }

QString hilfeSeite(const QString& name) { return QDir(hilfeOrdner()).filePath(name); }

// Context 7 gives kontext-7.html in the help folder.
QString hilfeDatei(int kontext) { return hilfeSeite(QStringLiteral("kontext-%1.html").arg(kontext)); }

QString hilfeDatei(const char* name) {
    return hilfeSeite(QStringLiteral("kontext-%1.html").arg(QString::fromLatin1(name)));
}

QString hilfeInhalt() { return hilfeSeite(QStringLiteral("index.html")); }

void oeffneHilfe(int kontext) { oeffneHilfedatei(hilfeDatei(kontext)); }

void oeffneHilfeInhalt() { oeffneHilfedatei(hilfeInhalt()); }

void oeffneHilfedatei(const QString& datei) {
    // The name shown in the messages uses the platform's separators; a path with a character that
    // has no Windows-1252 form shows as "?".
    const std::string name = ausQString(QDir::toNativeSeparators(datei)).value_or("?");
    // Only a regular file is handed on: the desktop would otherwise open a
    // folder or whatever else stands under that name.
    if (!QFileInfo(datei).isFile()) {
        zt::platform::ui().message("Die Hilfedatei „"_w + name + "“ wurde nicht gefunden."_w);
        return;
    }
    // A file URL, so the name is never read as a command or a web address.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(datei)))
        zt::platform::ui().message("Die Hilfedatei „"_w + name + "“ konnte nicht geöffnet werden."_w);
}

QAction* beiF1(QWidget* fenster, std::function<void()> zeige) {
    auto* f1 = new QAction(fenster);
    f1->setObjectName(QStringLiteral("F1Hilfe"));
    f1->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 acts while any control of this window has the focus, but not in other windows.
    f1->setShortcutContext(Qt::WindowShortcut);
    fenster->addAction(f1);
    // The connection lives only as long as the window, and zeige runs through imHandler, like the
    // other handlers.
    QObject::connect(f1, &QAction::triggered, fenster, [zeige = std::move(zeige)] { imHandler(zeige); });
    return f1;
}

}  // namespace zt::gui
