/*
 * Wraps each semicolon-separated address in angle brackets and drops every space, so "a; b"
 * becomes "<a>\n\r <b>".
 */
#include "zettory/common/addresses.h"

namespace zt::common {

std::string gibAdresszeilen(std::string_view addresses) {
    if (addresses.empty()) return {};
    std::string out = "<";
    for (char c : addresses) {
        if (c == ' ') continue;
        if (c == ';')
            out += ">\n\r <";
        else
            out += c;
    }
    out += '>';
    return out;
}

}  // namespace zt::common
