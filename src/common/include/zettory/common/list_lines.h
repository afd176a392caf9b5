#pragma once
// The lines ELO's list functions deliver for follow-ups and activities.
#include <string_view>

#include "zettory/common/types.h"

namespace zt::common {

// Splits "kind|n1|n2|n3|n4|rest" at the delimiter. A line that cannot be split
// (more than 255 characters, fewer than five delimiters, a number field that
// cannot be read) gives nr1 = -1.
TAktivitaet zerlegeListeneintrag(std::string_view line, char delimiter);

// Splits the text of an ELO activity into date, priority, subject, sender and text.
TAktString zerlegeAktivitaet(std::string_view text);

}  // namespace zt::common
