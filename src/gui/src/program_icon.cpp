#include "zettory/gui/program_icon.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace zt::gui {

namespace {

QIcon gezeichnetesSymbol() {
    QIcon symbol;
    for (int groesse : {16, 22, 32, 48, 64}) {
        QPixmap bild(groesse, groesse);
        bild.fill(Qt::transparent);
        QPainter maler(&bild);
        maler.setRenderHint(QPainter::Antialiasing);
        maler.setBrush(QColor(255, 102, 51));
        maler.setPen(Qt::NoPen);
        const qreal rand = groesse / 32.0;
        maler.drawRoundedRect(QRectF(rand, rand, groesse - 2 * rand, groesse - 2 * rand), groesse / 5.0,
                              groesse / 5.0);
        maler.setPen(Qt::white);
        QFont schrift = maler.font();
        schrift.setBold(true);
        schrift.setPixelSize(groesse * 11 / 16);
        maler.setFont(schrift);
        maler.drawText(bild.rect(), Qt::AlignCenter, QStringLiteral("z"));
        maler.end();
        symbol.addPixmap(bild);
    }
    return symbol;
}

}  // namespace

QIcon programmSymbol() { return QIcon::fromTheme(QStringLiteral("zettory"), gezeichnetesSymbol()); }

}  // namespace zt::gui
