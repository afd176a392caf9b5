#include "zettory/gui/program_icon.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include "zettory/gui/data_folder.h"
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
    maler.setRenderHint(QPainter::Antialiasing);
    maler.scale(groesse / symbol::Feld, groesse / symbol::Feld);
    maler.setPen(Qt::NoPen);
    maler.setBrush(QColor(symbol::Grund.r, symbol::Grund.g, symbol::Grund.b));
    maler.drawRoundedRect(QRectF(symbol::Rand, symbol::Rand, symbol::Seite, symbol::Seite), symbol::Ecke,
                          symbol::Ecke);
    QPolygonF zett;
    for (const auto& p : symbol::Zett) zett << QPointF(p.x, p.y);
    maler.setBrush(QColor(symbol::Zeichen.r, symbol::Zeichen.g, symbol::Zeichen.b));
    maler.drawPolygon(zett);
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
