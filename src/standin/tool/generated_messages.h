#pragma once
// Messages made up by the stand-in tool for measurements and demo worlds: a
// fixed round of kinds, each message a little different, the same for the
// same number every time.
#include <cstdint>

#include "zettory/standin/server_store.h"

namespace zt::standin::tool {

// Message number i (from 0) of the round: an HTML e-mail with an inline
// picture that its HTML shows and two attachments, a plain e-mail with one
// attachment, an SMS, a fax.
MessageIn generatedMessage(std::int64_t i);

}  // namespace zt::standin::tool
