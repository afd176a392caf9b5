#pragma once
// Only one configuration program at a time: two windows saving over each
// other would lose one user's changes.
#include <memory>

#include "zettory/platform/instance.h"

namespace zt::config {

// The mutex "zettory Konfiguration", owned for as long as the result lives.
// nullptr, after telling the user, when another instance holds it already
// or the mutex cannot be made; the program then ends without a window.
std::unique_ptr<zt::platform::NamedMutex> pruefeEinzigeInstanz();

}  // namespace zt::config
