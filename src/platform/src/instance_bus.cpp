// The registered window message as a bus between the programs of one user.
#include "zettory/platform/instance.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance_folder.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;
using instance_detail::RuntimeFolder;
using Clock = std::chrono::steady_clock;

namespace {

// Frame: "ZTB1", the message name padded with zero bytes to 64, wParam and
// lParam as 8 little-endian bytes each. The receiver answers one byte.
constexpr std::size_t NameSize = 64;
constexpr std::size_t FrameSize = 4 + NameSize + 8 + 8;
constexpr char Magic[4] = {'Z', 'T', 'B', '1'};
constexpr char Ack = 'A';
// A sender writes its frame right after connecting; a receiver waits no
// longer than this for the rest of a frame, so a peer that connects and
// says nothing cannot hold up the receiver's GUI thread.
constexpr std::chrono::milliseconds FrameWait{250};
constexpr std::uint32_t FirstNumber = 0xC000;

using Frame = std::array<unsigned char, FrameSize>;

struct Registered {
    std::mutex lock;
    std::vector<std::string> names;
};

Registered& registered() {
    static Registered r;
    return r;
}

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

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string socketName(InstanceId id) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name(16, '0');
    for (int i = 15; i >= 0; --i, id >>= 4) name[static_cast<std::size_t>(i)] = hex[id & 0xF];
    return name + ".sock";
}

// Only the names this module gives to the sockets of running programs; a
// socket still being set up carries another name and is never touched.
bool isSocketName(const char* name) {
    std::string_view n(name);
    if (n.size() != 21 || n.substr(16) != ".sock") return false;
    for (char c : n.substr(0, 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void putLe(unsigned char* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) at[i] = static_cast<unsigned char>(v & 0xFF);
}

std::uint64_t getLe(const unsigned char* at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

Frame encode(std::string_view name, std::uint64_t wParam, std::int64_t lParam) {
    Frame f{};
    std::memcpy(f.data(), Magic, 4);
    std::memcpy(f.data() + 4, name.data(), name.size());
    putLe(f.data() + 4 + NameSize, wParam);
    putLe(f.data() + 4 + NameSize + 8, static_cast<std::uint64_t>(lParam));
    return f;
}

// The name of a well-formed frame: the magic, a name of 1 to 63 bytes and
// nothing but zero bytes after it. Empty for any other frame.
std::string decodeName(const Frame& f) {
    if (std::memcmp(f.data(), Magic, 4) != 0) return {};
    const unsigned char* name = f.data() + 4;
    std::size_t len = 0;
    while (len < NameSize && name[len] != 0) ++len;
    if (len == 0 || len == NameSize) return {};
    for (std::size_t i = len; i < NameSize; ++i)
        if (name[i] != 0) return {};
    return std::string(reinterpret_cast<const char*>(name), len);
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd until the deadline. false on time-out.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, remainingMs(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool peerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// Reads the whole frame by the deadline; false when the peer closes early,
// says too little, or errs.
bool readFrame(int fd, Frame& f, Clock::time_point deadline) {
    std::size_t have = 0;
    while (have < f.size()) {
        ssize_t n = ::recv(fd, f.data() + have, f.size() - have, MSG_DONTWAIT);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(fd, POLLIN, deadline)) return false;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::send(fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

InstanceId newInstanceId() {
    InstanceId id = 0;
    while (id == 0) {
        if (::getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id))
            id = (static_cast<InstanceId>(::getpid()) << 32) ^
                 static_cast<InstanceId>(Clock::now().time_since_epoch().count());
    }
    return id;
}

enum class Outcome { Delivered, Hung, Stale, Foreign, Gone };

Outcome sendTo(const RuntimeFolder& folder, const char* entry, const Frame& frame,
               std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (sock.get() < 0) return Outcome::Gone;
    sockaddr_un addr = folder.address(entry);
    if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Nobody listens on it any more: the program that made it has ended
        // without removing it. A socket being set up is never under this name.
        if (errno == ECONNREFUSED) {
            ::unlinkat(folder.fd(), entry, 0);
            return Outcome::Stale;
        }
        // A full backlog: the peer has not taken in its messages for long.
        if (errno == EAGAIN) return Outcome::Hung;
        return Outcome::Gone;
    }
    if (!peerIsThisUser(sock.get())) return Outcome::Foreign;
    if (!writeAll(sock.get(), frame.data(), frame.size(), deadline)) return Outcome::Hung;
    char answer = 0;
    while (waitFor(sock.get(), POLLIN, deadline)) {
        ssize_t n = ::recv(sock.get(), &answer, 1, MSG_DONTWAIT);
        if (n == 1 && answer == Ack) return Outcome::Delivered;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    return Outcome::Hung;
}

}  // namespace

std::uint32_t registerWindowMessage(std::string_view name) {
    if (name.empty() || name.size() >= NameSize || name.find('\0') != std::string_view::npos) return 0;
    auto& r = registered();
    std::lock_guard guard(r.lock);
    for (std::size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name) return FirstNumber + static_cast<std::uint32_t>(i);
    if (r.names.size() >= 0x4000) return 0;
    r.names.emplace_back(name);
    return FirstNumber + static_cast<std::uint32_t>(r.names.size() - 1);
}

BroadcastResult broadcastMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                 InstanceId self, std::chrono::milliseconds timeout) {
    BroadcastResult result;
    const std::string name = nameOf(message);
    if (name.empty()) return result;
    const Frame frame = encode(name, wParam, lParam);
    try {
        RuntimeFolder folder;
        // The listing works on a handle of its own, so the folder's handle
        // stays valid for the addresses.
        int listFd = ::dup(folder.fd());
        if (listFd < 0) return result;
        DIR* dir = ::fdopendir(listFd);
        if (!dir) {
            ::close(listFd);
            return result;
        }
        std::vector<std::string> peers;
        const std::string own = self ? socketName(self) : std::string();
        while (const dirent* e = ::readdir(dir)) {
            if (!isSocketName(e->d_name) || own == e->d_name) continue;
            struct stat st {};
            if (::fstatat(folder.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode)) continue;
            peers.emplace_back(e->d_name);
        }
        ::closedir(dir);
        for (const auto& peer : peers) {
            switch (sendTo(folder, peer.c_str(), frame, timeout)) {
            case Outcome::Delivered: ++result.delivered; break;
            case Outcome::Hung: ++result.hung; break;
            case Outcome::Stale: ++result.stale; break;
            case Outcome::Foreign: ++result.foreign; break;
            case Outcome::Gone: break;
            }
        }
    } catch (const std::exception&) {
        // No private runtime folder: there is nobody this user could reach.
    }
    return result;
}

InstanceListener::InstanceListener() {
    RuntimeFolder folder;
    id_ = newInstanceId();
    name_ = socketName(id_);
    // Set up under a name no sender looks at, and renamed only once it
    // listens: a sender would otherwise take the half-made socket for the
    // leftover of an ended program and remove it.
    const std::string setup = ".new-" + name_;
    Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    auto fail = [&](const char* what) {
        int err = errno;
        ::unlinkat(folder.fd(), setup.c_str(), 0);
        throw std::runtime_error("Der Nachrichtenanschluss im Laufzeitordner "_w + text::fromUtf8Lossy(folder.path()) +
                                 " kann nicht angelegt werden ("_w + what + ": " + std::strerror(err) + ").");
    };
    if (sock.get() < 0) fail("socket");
    ::unlinkat(folder.fd(), setup.c_str(), 0);
    sockaddr_un addr = folder.address(setup);
    if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
    if (::fchmodat(folder.fd(), setup.c_str(), 0600, 0) != 0) fail("chmod");
    if (::listen(sock.get(), 64) != 0) fail("listen");
    if (::renameat(folder.fd(), setup.c_str(), folder.fd(), name_.c_str()) != 0) fail("rename");
    fd_ = sock.release();
    folderFd_ = folder.release();
}

InstanceListener::~InstanceListener() {
    if (folderFd_ >= 0) {
        ::unlinkat(folderFd_, name_.c_str(), 0);
        ::close(folderFd_);
    }
    if (fd_ >= 0) ::close(fd_);
}

int InstanceListener::poll(const std::function<void(const InstanceMessage&)>& handler) {
    int handled = 0;
    for (;;) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;  // nothing waits (or the socket is unusable: nothing to take in)
        }
        Fd conn(c);
        if (!peerIsThisUser(conn.get())) continue;
        Frame frame{};
        if (!readFrame(conn.get(), frame, Clock::now() + FrameWait)) continue;
        const std::string name = decodeName(frame);
        if (name.empty()) continue;
        if (std::uint32_t number = numberOf(name)) {
            InstanceMessage m;
            m.message = number;
            m.wParam = getLe(frame.data() + 4 + NameSize);
            m.lParam = static_cast<std::int64_t>(getLe(frame.data() + 4 + NameSize + 8));
            ++handled;
            handler(m);
        }
        // Acknowledged once handled, as a sent window message returns once
        // the window has processed it. A sender that gave up has closed its
        // end; the answer then goes nowhere.
        ::send(conn.get(), &Ack, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    return handled;
}

}  // namespace zt::platform
