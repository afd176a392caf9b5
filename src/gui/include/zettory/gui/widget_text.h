#pragma once
// Texts cross into Qt widgets here and nowhere else: the system keeps
// Windows-1252 bytes, the widgets want Unicode.
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "zettory/platform/text.h"

namespace zt::gui {

// Windows-1252 -> QString. Never fails.
inline QString alsQString(std::string_view w1252) {
    return QString::fromUtf8(zt::text::toUtf8(w1252));
}

// A text of the system with every line break in it (LF CR, CR LF, or a
// lone LF or CR; two LF are two breaks) replaced by `marke`.
QString mitUmbruechenAls(std::string_view w1252, QChar marke);

// A text of the system on one line, as a list or a field shows it: every
// line break in it becomes one visible mark instead of a second line.
QString alsEineZeile(std::string_view w1252);

// QString -> Windows-1252; nullopt when a character has no Windows-1252 form.
inline std::optional<std::string> ausQString(const QString& s) {
    return zt::text::fromUtf8(s.toUtf8().toStdString());
}

}  // namespace zt::gui
