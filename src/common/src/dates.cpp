#include "zettory/common/dates.h"

#include "zettory/common/integers.h"
#include "zettory/platform/automation.h"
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
    out += " +0100";
    return out;
}

}  // namespace zt::common
