#pragma once
#include <memory>

#include "zettory/platform/automation.h"
#include "zettory/standin/server_store.h"

namespace zt::standin {

// The API object of the stand-in, without fault rules or call log.
automation::ObjectPtr makeServerApi(std::shared_ptr<ServerStore> store);

}  // namespace zt::standin
