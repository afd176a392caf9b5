#pragma once
// Address texts. The linked lists of addresses and BCC recipients and their
// operations are declared with the records (types.h).
#include <string>
#include <string_view>

#include "zettory/common/types.h"

namespace zt::common {

// The address lines of a MIME header from a "; "-separated address text:
// every address in angle brackets, blanks removed, lines joined by LF CR and
// one blank; '' for an empty text.
std::string gibAdresszeilen(std::string_view addresses);

}  // namespace zt::common
