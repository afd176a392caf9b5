#include "zettory/gui/help_file.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

QString hilfedatei() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zettory.chm"));
}

void oeffneHilfedatei(const QString& datei) {
    const std::string name = ausQString(QDir::toNativeSeparators(datei)).value_or("zettory.chm");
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

}  // namespace zt::gui
