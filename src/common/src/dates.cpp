#include "zettory/common/dates.h"

#include <cstdio>

#include "zettory/common/integers.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/clock.h"
#include "zettory/platform/text.h"

namespace zt::common {

using namespace zt::text::literals;

std::string gibDatumsteil(std::string_view stamp) {
    auto blank = stamp.find(' ');
    if (blank == std::string_view::npos) return {};
    return std::string(stamp.substr(0, blank));
}

std::string gibZeitteil(std::string_view stamp) {
    auto blank = stamp.find(' ');
    if (blank == std::string_view::npos) return std::string(stamp);
    // The position is held in a byte.
    if (blank + 1 > 255) throw zt::automation::RangeError("Fehler bei Bereichsprüfung"_w);
    return std::string(stamp.substr(blank + 1));
}

namespace {

// " +0100": the offset the zone rules give the stamp's local time, so that
// the date names the instant; a stamp that reads as no time takes the
// offset of the present.
std::string zonenText(std::string_view stamp) {
    const auto zeit = zt::platform::parseGermanDateTime(stamp);
    const int minuten = zt::platform::utcOffsetMinutes(zeit ? *zeit : zt::platform::clock().now());
    const int betrag = minuten < 0 ? -minuten : minuten;
    char text[16];
    std::snprintf(text, sizeof text, " %c%02d%02d", minuten < 0 ? '-' : '+', betrag / 60 % 100, betrag % 60);
    return text;
}

}  // namespace

std::string gibMailDatum(std::string_view stamp) {
    static constexpr const char* kMonate[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (stamp.size() < 19) return {};
    const std::int32_t month = alsGanzzahl(stamp.substr(3, 2)).value_or(0);
    if (month < 1 || month > 12) return {};
    std::string out(stamp.substr(0, 2));
    out += ' ';
    out += kMonate[month - 1];
    out += ' ';
    out += stamp.substr(6, 4);
    out += ' ';
    out += stamp.substr(11, 8);
    out += zonenText(stamp.substr(0, 19));
    return out;
}

}  // namespace zt::common
