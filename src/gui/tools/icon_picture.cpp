// Draws the program's icon at build time, in the layout of the desktop's
// icon theme below the given folder:
//   <folder>/scalable/apps/zettory.svg
//   <folder>/<n>x<n>/apps/zettory.png   for every size in symbol::Groessen
//
//   zt_icon_picture <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "zettory/gui/symbol_shape.h"

namespace symbol = zt::gui::symbol;

namespace {

// Prints each channel as two lowercase hex digits, e.g. {28, 62, 110} gives "#1c3e6e". That is 7
// characters plus the terminator.
std::string hex(symbol::Farbe f) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", f.r, f.g, f.b);
    return text;
}

// %g drops trailing zeros, e.g. 12.0 prints "12" and 0.5 prints "0.5".
std::string zahl(double wert) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", wert);
    return text;
}

// Writes the same rounded square and polygon that gezeichnetesSymbol in program_icon.cpp draws at
// run time. The polygon's points are space-separated "x,y" pairs.
bool schreibeSvg(const QString& datei) {
    std::string punkte;
    for (const auto& p : symbol::Zett) {
        if (!punkte.empty()) punkte += ' ';
        punkte += zahl(p.x) + "," + zahl(p.y);
    }
    std::ofstream aus(datei.toStdString());
    aus << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << zahl(symbol::Feld) << "\" height=\""
        << zahl(symbol::Feld) << "\" viewBox=\"0 0 " << zahl(symbol::Feld) << ' ' << zahl(symbol::Feld) << "\">\n"
        << "  <rect x=\"" << zahl(symbol::Rand) << "\" y=\"" << zahl(symbol::Rand) << "\" width=\""
        << zahl(symbol::Seite) << "\" height=\"" << zahl(symbol::Seite) << "\" rx=\"" << zahl(symbol::Ecke)
        << "\" ry=\"" << zahl(symbol::Ecke) << "\" fill=\"" << hex(symbol::Grund) << "\"/>\n"
        << "  <polygon points=\"" << punkte << "\" fill=\"" << hex(symbol::Zeichen) << "\"/>\n"
        << "</svg>\n";
    // False if the file could not be opened or any write failed.
    return static_cast<bool>(aus.flush());
}

bool schreibePng(const QString& datei, int groesse) {
    QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
    bild.fill(Qt::transparent);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    // Maps the design field of side Feld onto the image's side, so every size shares one set of
    // coordinates.
    maler.scale(groesse / symbol::Feld, groesse / symbol::Feld);
    maler.setPen(Qt::NoPen);
    maler.setBrush(QColor(symbol::Grund.r, symbol::Grund.g, symbol::Grund.b));
    maler.drawRoundedRect(QRectF(symbol::Rand, symbol::Rand, symbol::Seite, symbol::Seite), symbol::Ecke,
                          symbol::Ecke);
    QPolygonF zett;
    for (const auto& p : symbol::Zett) zett << QPointF(p.x, p.y);
    maler.setBrush(QColor(symbol::Zeichen.r, symbol::Zeichen.g, symbol::Zeichen.b));
    maler.drawPolygon(zett);
    // The painter is ended before saving, so all drawing is in the image.
    maler.end();
    return bild.save(datei, "PNG");
}

// Creates missing parent folders too; an existing folder counts as success.
bool ordner(const QString& pfad) { return QDir().mkpath(pfad); }

}  // namespace

// Returns 2 on wrong usage and 1 on the first failed write. Files already written are left in
// place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString wurzel = QString::fromLocal8Bit(argv[1]);
    const QString skalierbar = wurzel + QStringLiteral("/scalable/apps");
    if (!ordner(skalierbar) || !schreibeSvg(skalierbar + QStringLiteral("/zettory.svg"))) {
        std::fprintf(stderr, "%s: cannot write the scalable icon\n", argv[0]);
        return 1;
    }
    // One PNG per size in symbol::Groessen, the same list that mitgelieferteDateien in
    // program_icon.cpp looks for at run time.
    for (const int groesse : symbol::Groessen) {
        const QString apps = wurzel + QStringLiteral("/%1x%1/apps").arg(groesse);
        if (!ordner(apps) || !schreibePng(apps + QStringLiteral("/zettory.png"), groesse)) {
            std::fprintf(stderr, "%s: cannot write the %dx%d icon\n", argv[0], groesse, groesse);
            return 1;
        }
    }
    return 0;
}
