#include "zettory/gui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zt::gui {

namespace {
const QString KatalogName = QStringLiteral("zettory-qtbase-de");
}

// Installs Qt's German catalog once per application. It returns false when no application exists
// or the catalog cannot be loaded.
bool ladeQtUebersetzung() {
    QCoreApplication* anwendung = QCoreApplication::instance();
    if (!anwendung) return false;
    // A repeat call finds the earlier translator by its object name and loads nothing again.
    if (anwendung->findChild<QTranslator*>(KatalogName, Qt::FindDirectChildrenOnly)) return true;

    const QLocale deutsch(QLocale::German, QLocale::Germany);
    QLocale::setDefault(deutsch);
    auto* katalog = new QTranslator(anwendung);
    katalog->setObjectName(KatalogName);
    if (!katalog->load(deutsch, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted on failure, so no named child is left behind and a later call tries again.
        delete katalog;
        return false;
    }
    QCoreApplication::installTranslator(katalog);
    return true;
}

}  // namespace zt::gui
