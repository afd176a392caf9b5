#include "zettory/gui/program_icon.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

#include "zettory/gui/data_folder.h"
#include "zettory/gui/symbol_painter.h"
#include "zettory/gui/symbol_shape.h"

namespace zt::gui {

namespace {

// The PNG files below the data root, every size that is there. The SVG
// beside them is for the desktop: Qt reads it only with a plug-in that the
// programs do not need otherwise.
QIcon mitgelieferteDateien() {
    QIcon icon;
    const QString thema = datenPfad(QStringLiteral("icons/hicolor"));
    for (const int groesse : symbol::Groessen) {
        const QString png = thema + QStringLiteral("/%1x%1/apps/zettory.png").arg(groesse);
        if (QFileInfo(png).isFile()) icon.addFile(png, QSize(groesse, groesse));
    }
    return icon;
}

}  // namespace

QPixmap gezeichnetesSymbol(int groesse) {
    QPixmap bild(groesse, groesse);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    symbol::male(maler, groesse);
    return bild;
}

QIcon programmSymbol() {
    QIcon dateien = mitgelieferteDateien();
    if (dateien.isNull()) {
        for (const int groesse : {16, 32, 64}) dateien.addPixmap(gezeichnetesSymbol(groesse));
    }
    return QIcon::fromTheme(QStringLiteral("zettory"), dateien);
}

}  // namespace zt::gui
