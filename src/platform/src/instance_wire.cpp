// What the two ends of the instance bus share: the registered names and
// their numbers, the frame on the wire, the names of the sockets, and who
// may speak.
#include "instance_wire.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "short_hash.h"
#include "zettory/platform/file_descriptor.h"

namespace zt::platform {

namespace instance_detail {

namespace {

// Every frame begins with these four bytes; decodeName refuses any frame that lacks them.
constexpr char Magic[4] = {'Z', 'T', 'B', '1'};
// Registered names are numbered from here in order of registration: the first gets 0xC000, the
// third 0xC002.
constexpr std::uint32_t FirstNumber = 0xC000;

// The process-wide list of registered names; entries are only appended, so a number never changes
// once given.
struct Registered {
    std::mutex lock;
    std::vector<std::string> names;
};

Registered& registered() {
    static Registered r;
    return r;
}

bool isHex16(std::string_view s) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Reads at most 256 bytes in one call; a missing or empty file gives "", which sends machineTag on
// to its next source.
std::string readSmallFile(const char* path) {
    FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return {};
    char buffer[256];
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// This machine, as the sockets' names carry it: the machine id the system
// keeps (the host name where there is none), shortened to 64 bits.
const std::string& machineTag() {
    static const std::string tag = [] {
        std::string identity = readSmallFile("/etc/machine-id");
        if (identity.empty()) identity = readSmallFile("/var/lib/dbus/machine-id");
        if (identity.empty()) {
            char host[256] = {};
            ::gethostname(host, sizeof host - 1);
            identity = host;
        }
        return detail::shortHash(identity);
    }();
    return tag;
}

// Only the names this module gives to the sockets of running programs; a
// socket still being set up carries another name and is never touched.
bool isSocketName(std::string_view n) {
    // 16 hex digits of id, '-', 16 of machine tag and ".sock": 16 + 1 + 16 + 5 = 38.
    return n.size() == 38 && isHex16(n.substr(0, 16)) && n[16] == '-' && isHex16(n.substr(17, 16)) &&
           n.substr(33) == ".sock";
}

// Least significant byte first: 0x0102 is written as 02 01 followed by six zeros; getLe reads it
// back the same way.
void putLe(unsigned char* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xFF);
}

std::uint64_t getLe(const unsigned char* at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

}  // namespace

// 0xC001 gives names[1]; a number below FirstNumber or past the list gives an empty name, and
// broadcastMessage then sends nothing.
std::string nameOf(std::uint32_t message) {
    auto& r = registered();
    std::lock_guard guard(r.lock);
    if (message < FirstNumber || message - FirstNumber >= r.names.size()) return {};
    return r.names[message - FirstNumber];
}

std::uint32_t numberOf(std::string_view name) {
    auto& r = registered();
    std::lock_guard guard(r.lock);
    for (std::size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name) return FirstNumber + static_cast<std::uint32_t>(i);
    return 0;
}

std::string socketName(InstanceId id) { return detail::hex16(id) + "-" + machineTag() + ".sock"; }

// Sockets of other machines give no id; otherwise the first 16 characters are read as hex, so
// "00000000000000ff-…" gives 255.
std::optional<InstanceId> idOfThisMachine(std::string_view socket) {
    if (!isSocketName(socket) || socket.substr(17, 16) != machineTag()) return std::nullopt;
    InstanceId id = 0;
    for (char c : socket.substr(0, 16)) id = (id << 4) | static_cast<InstanceId>(c <= '9' ? c - '0' : c - 'a' + 10);
    return id;
}

// Names come from nameOf, kept shorter than NameSize by registerWindowMessage, so at least one
// zero follows the name in its field.
Frame encode(std::string_view name, std::uint64_t wParam, std::int64_t lParam) {
    Frame f{};
    std::memcpy(f.data(), Magic, 4);
    std::memcpy(f.data() + 4, name.data(), name.size());
    putLe(f.data() + 4 + NameSize, wParam);
    putLe(f.data() + 4 + NameSize + 8, static_cast<std::uint64_t>(lParam));
    return f;
}

std::string decodeName(const Frame& f) {
    if (std::memcmp(f.data(), Magic, 4) != 0) return {};
    const unsigned char* name = f.data() + 4;
    std::size_t len = 0;
    while (len < NameSize && name[len] != 0) ++len;
    // An empty name, one filling the whole field, or stray bytes after the first zero make the
    // frame unreadable, so each name has one encoding only.
    if (len == 0 || len == NameSize) return {};
    for (std::size_t i = len; i < NameSize; ++i)
        if (name[i] != 0) return {};
    return std::string(reinterpret_cast<const char*>(name), len);
}

std::uint64_t wParamOf(const Frame& f) { return getLe(f.data() + 4 + NameSize); }

std::int64_t lParamOf(const Frame& f) { return static_cast<std::int64_t>(getLe(f.data() + 4 + NameSize + 8)); }

int remainingMs(Clock::time_point deadline) {
    // Rounded up, so 0.2 ms left gives 1 rather than 0; a passed deadline gives 0, and long waits
    // are capped at INT_MAX.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
}

bool peerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // Credentials that cannot be read count as another user's.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

std::vector<std::string> peersIn(const RuntimeFolder& folder, InstanceId self) {
    std::vector<std::string> peers;
    // The listing works on a handle of its own, so the folder's handle stays
    // valid for the addresses.
    int listFd = ::dup(folder.fd());
    if (listFd < 0) return peers;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return peers;
    }
    const std::string own = self ? socketName(self) : std::string();
    while (const dirent* e = ::readdir(dir)) {
        // Its own socket and other names are skipped; AT_SYMLINK_NOFOLLOW then passes over links
        // and anything that is not a socket.
        if (!isSocketName(e->d_name) || own == e->d_name) continue;
        struct stat st {};
        if (::fstatat(folder.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) continue;
        peers.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return peers;
}

}  // namespace instance_detail

using namespace instance_detail;

std::uint32_t registerWindowMessage(std::string_view name) {
    // Empty names, names of NameSize bytes or more, and names with a zero byte get 0, as unknown
    // names do from numberOf.
    if (name.empty() || name.size() >= NameSize || name.find('\0') != std::string_view::npos) return 0;
    auto& r = registered();
    std::lock_guard guard(r.lock);
    for (std::size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name) return FirstNumber + static_cast<std::uint32_t>(i);
    // At most 0x4000 names, so the last number is 0xFFFF; a name already known returns its number
    // without a new entry.
    if (r.names.size() >= 0x4000) return 0;
    r.names.emplace_back(name);
    return FirstNumber + static_cast<std::uint32_t>(r.names.size() - 1);
}

}  // namespace zt::platform
