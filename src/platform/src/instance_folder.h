#pragma once
// What the instance bus and the named mutexes share: the runtime folder,
// opened and checked once per use, and the addresses of its entries.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <sys/un.h>

#include "zettory/platform/file_descriptor.h"

namespace zt::platform::instance_detail {

// The runtime folder does not exist: nobody has listened there.
struct MissingRuntimeFolder : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The runtime folder, opened. Throws std::runtime_error (German text) unless
// it is a folder owned by this user that no one else may enter or change:
// the bus trusts every socket and lock file in it; MissingRuntimeFolder when
// it is not there at all.
class RuntimeFolder {
public:
    enum class Missing { Create, Fail };
    // A sender opens it with Missing::Fail: a folder that does not exist
    // means that nobody listens, and a sender leaves no trace.
    explicit RuntimeFolder(Missing missing = Missing::Create);
    // The folder of the named mutexes' lock files, under the same checks.
    static RuntimeFolder forLocks();

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // The socket address of an entry. The folder's own path is used while it
    // fits into a socket address; a deeper folder is reached through this
    // process's handle of it.
    sockaddr_un address(std::string_view entry) const;
    // Gives the handle up to the caller.
    FileDescriptor release() { return std::move(fd_); }

private:
    explicit RuntimeFolder(std::string path);

    FileDescriptor fd_;
    std::string path_;
};

}  // namespace zt::platform::instance_detail
