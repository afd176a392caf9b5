#pragma once
// An object reference that may be empty: the account before the first logon,
// an entry that was never found. A member called on it fails like any other
// server call, and the caller's handler answers as for a server failure.
#include "zettory/platform/automation.h"

namespace zt::server::detail {

inline const automation::ObjectPtr& objekt(const automation::ObjectPtr& o) {
    if (!o) throw automation::AutomationError("Objektvariable nicht festgelegt");
    return o;
}

}  // namespace zt::server::detail
