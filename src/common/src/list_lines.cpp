#include "zettory/common/list_lines.h"

#include <algorithm>
#include <vector>

#include "zettory/common/integers.h"
#include "zettory/platform/text.h"

namespace zt::common {

TAktivitaet zerlegeListeneintrag(std::string_view line, char delimiter) {
    TAktivitaet a;
    // The delimiter positions are held in a byte.
    if (line.size() > 255) return a;
    std::vector<std::size_t> d;
    for (std::size_t i = 0; i < line.size() && d.size() < 5; ++i)
        if (line[i] == delimiter) d.push_back(i);
    // Without the fifth delimiter neither the last number nor the text can be
    // told apart; the line is passed over like one that cannot be split.
    if (d.size() < 5) return a;
    a.art = std::string(line.substr(0, d[0]));
    std::int32_t* fields[4] = {&a.nr1, &a.nr2, &a.nr3, &a.nr4};
    for (int f = 0; f < 4; ++f) {
        const auto zahl = alsGanzzahl(line.substr(d[f] + 1, d[f + 1] - d[f] - 1));
        if (!zahl) {
            a.nr1 = -1;
            break;
        }
        *fields[f] = *zahl;
    }
    a.rest = std::string(line.substr(d[4] + 1));
    return a;
}

TAktString zerlegeAktivitaet(std::string_view text) {
    TAktString a;
    if (text.size() < 14) return a;
    a.datum = text.substr(0, 10);
    switch (zt::text::asciiUpper(text[13])) {
        case 'A': a.prioritaet = 1; break;
        case 'C': a.prioritaet = 3; break;
        default: a.prioritaet = 2; break;
    }
    // Drop the header up to "] :" and the character after it.
    auto head = text.find("] :");
    std::string_view rest = text.substr(std::min(text.size(), head == std::string_view::npos ? 3 : head + 4));
    auto lf = rest.find('\n');
    if (lf != std::string_view::npos) {
        a.betreff = std::string(rest.substr(0, lf));
        rest.remove_prefix(lf + 1);
    }
    lf = rest.find('\n');
    if (lf != std::string_view::npos) {
        a.von = std::string(rest.substr(0, lf));
        rest.remove_prefix(std::min(rest.size(), lf + 2));
        a.text = std::string(rest);
    }
    return a;
}

}  // namespace zt::common
