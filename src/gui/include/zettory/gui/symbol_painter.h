#pragma once
// Paints the program's picture (symbol_shape.h) into a square that starts at
// the painter's origin: for the icon files drawn at build time and the picture
// the program draws when it finds none. Needs only Qt's painting.
#include <QColor>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include "zettory/gui/symbol_shape.h"

namespace zt::gui::symbol {

inline void male(QPainter& maler, int groesse) {
    maler.setRenderHint(QPainter::Antialiasing);
    maler.scale(groesse / Feld, groesse / Feld);
    maler.setPen(Qt::NoPen);
    maler.setBrush(QColor(Grund.r, Grund.g, Grund.b));
    maler.drawRoundedRect(QRectF(Rand, Rand, Seite, Seite), Ecke, Ecke);
    QPolygonF zett;
    for (const auto& p : Zett) zett << QPointF(p.x, p.y);
    maler.setBrush(QColor(Zeichen.r, Zeichen.g, Zeichen.b));
    maler.drawPolygon(zett);
}

}  // namespace zt::gui::symbol
