#include "zettory/gui/widget_text.h"

namespace zt::gui {

QString mitUmbruechenAls(std::string_view w1252, QChar marke) {
    const QString text = alsQString(w1252);
    QString ergebnis;
    ergebnis.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') {
            ergebnis += c;
            continue;
        }
        // LF CR and CR LF are one break, two LF are two.
        if (i + 1 < text.size() && (text.at(i + 1) == u'\n' || text.at(i + 1) == u'\r') && text.at(i + 1) != c) ++i;
        ergebnis += marke;
    }
    return ergebnis;
}

QString alsEineZeile(std::string_view w1252) {
    // The pilcrow, which every font of the desktop has.
    return mitUmbruechenAls(w1252, QChar(0x00B6));
}

}  // namespace zt::gui
