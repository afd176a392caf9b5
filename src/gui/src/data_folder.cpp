#include "zettory/gui/data_folder.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ZETTORY_DATA_FROM_BIN
#error "ZETTORY_DATA_FROM_BIN must name the data root relative to the program folder"
#endif

namespace zt::gui {

QString programmOrdner() {
    // The link names the program file even when it was started through a
    // symbolic link or a relative path.
    std::error_code fehler;
    const auto datei = std::filesystem::read_symlink("/proc/self/exe", fehler);
    if (!fehler) return QFileInfo(QString::fromStdString(datei.string())).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString datenWurzel() {
    return QDir::cleanPath(programmOrdner() + QLatin1Char('/') + QStringLiteral(ZETTORY_DATA_FROM_BIN));
}

QString datenPfad(const QString& relativ) { return datenWurzel() + QLatin1Char('/') + relativ; }

}  // namespace zt::gui
