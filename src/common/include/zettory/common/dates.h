#pragma once
// The server's time stamps ("StatusTime"): dd.mm.yyyy hh:mm:ss.
#include <string>
#include <string_view>

namespace zt::common {

// The text before the first blank; '' when there is none (or it comes first).
std::string gibDatumsteil(std::string_view stamp);
// The text after the first blank; the whole text when there is none. A first
// blank beyond the 255th character raises zt::automation::RangeError.
std::string gibZeitteil(std::string_view stamp);
// The stamp as the date of a MIME "Date" header ("05 Mar 2004 14:07:09
// +0100"), or '' when it cannot be converted. The stamp is the server's
// local time; the zone is the offset this machine's time-zone rules give it
// (+0100 in a Berlin winter, +0200 in summer). Never raises.
std::string gibMailDatum(std::string_view stamp);

}  // namespace zt::common
