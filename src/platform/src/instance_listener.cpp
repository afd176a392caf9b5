// The listening end of the instance bus. Frames are taken in by a thread of
// the listener's own, the moment they arrive, whatever the owner's thread is
// doing; the owner acts on them when it next handles its messages, and only
// then are they acknowledged, as a sent window message returns once the
// window has processed it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance_folder.h"
#include "instance_wire.h"
#include "zettory/platform/file_descriptor.h"
#include "zettory/platform/instance.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;
using namespace instance_detail;

namespace {

// A sender writes its frame right after connecting. One that has not said
// all of it is kept aside for as long as a sender waits for its answer; it
// costs the receiver nothing but a descriptor meanwhile.
constexpr std::chrono::milliseconds FrameWait = BroadcastTimeout;
// New connections taken in at a time, so that a peer that keeps connecting
// cannot hold the lock that the owner's thread waits for.
constexpr int AcceptAtOnce = 16;
// Connections kept aside at most; the oldest gives way to a new one.
constexpr std::size_t MaxPending = 64;
// How long the thread rests when no descriptor is left for a new connection.
constexpr std::chrono::milliseconds OutOfDescriptorsPause{50};

// The order in which the programs of a runtime folder began to listen, as
// their ids tell it: larger than every id of this machine in the folder, and
// growing with the machine's clock. Called while the folder is locked, from
// before the id is taken to after the socket is in place, so that a program
// that takes its id later finds this one's socket when it sends.
InstanceId nextId(const RuntimeFolder& folder) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    InstanceId id = static_cast<InstanceId>(now.tv_sec) * 1000000000ULL + static_cast<InstanceId>(now.tv_nsec);
    for (const auto& peer : peersIn(folder, 0))
        if (auto other = idOfThisMachine(peer); other && *other >= id) id = *other + 1;
    return std::max<InstanceId>(id, 1);
}

// Holds the runtime folder's own lock while a listener takes its place.
class FolderLock {
public:
    explicit FolderLock(int fd) : fd_(fd) {
        int r;
        do r = ::flock(fd_, LOCK_EX);
        while (r != 0 && errno == EINTR);
    }
    ~FolderLock() { ::flock(fd_, LOCK_UN); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

void signal(int eventFd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(eventFd, &one, sizeof one);
}

void drain(int eventFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t ignored = ::read(eventFd, &count, sizeof count);
}

// A connection whose frame is not whole yet.
struct Pending {
    enum class Reading { Complete, More, Closed };

    Pending(int epoll, FileDescriptor conn, Clock::time_point until)
        : pollFd(epoll), fd(std::move(conn)), deadline(until) {}
    // Out of the watch list before the descriptor closes.
    ~Pending() {
        if (watched) ::epoll_ctl(pollFd, EPOLL_CTL_DEL, fd.get(), nullptr);
    }
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    // Reads what has arrived, without waiting.
    Reading read() {
        while (have < frame.size()) {
            ssize_t n = ::recv(fd.get(), frame.data() + have, frame.size() - have, MSG_DONTWAIT);
            if (n > 0) {
                have += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return Reading::More;
            } else {
                return Reading::Closed;
            }
        }
        return Reading::Complete;
    }

    bool watch() {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd.get();
        watched = ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd.get(), &ev) == 0;
        return watched;
    }

    int pollFd;
    FileDescriptor fd;
    Clock::time_point deadline;
    Frame frame{};
    std::size_t have = 0;
    bool watched = false;
};

// A whole frame and the connection its answer goes back on.
struct Received {
    Frame frame;
    FileDescriptor conn;
};

// Hands a whole frame to the handler and answers it. A sender that gave up
// has closed its end, and the answer goes nowhere.
int deliver(const Received& r, const std::function<void(const InstanceMessage&)>& handler) {
    const std::string name = decodeName(r.frame);
    if (name.empty()) return 0;
    int handled = 0;
    if (std::uint32_t number = numberOf(name)) {
        handled = 1;
        handler(InstanceMessage{number, wParamOf(r.frame), lParamOf(r.frame)});
    }
    ::send(r.conn.get(), &Ack, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    return handled;
}

}  // namespace

// Everything the two threads share, behind one lock.
struct InstanceListener::Intake {
    Intake(FileDescriptor listening, FileDescriptor watch, FileDescriptor folder, std::string socket)
        : fd(std::move(listening)), watchFd(std::move(watch)), folderFd(std::move(folder)), name(std::move(socket)) {}

    ~Intake() {
        signal(stopFd.get());
        if (thread.joinable()) thread.join();
        // The connections first, while the watch list they are on is open;
        // the descriptors close after the socket's name has gone.
        pending.clear();
        inbox.clear();
        if (folderFd.valid()) ::unlinkat(folderFd.get(), name.c_str(), 0);
    }
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    void start() {
        readyFd.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        stopFd.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!readyFd.valid() || !stopFd.valid()) throw std::system_error(errno, std::generic_category(), "eventfd");
        thread = std::thread([this] { serve(); });
    }

    // The listener's own thread: takes in what arrives until it is told to stop.
    void serve() {
        for (;;) {
            int wait = -1;
            {
                std::lock_guard guard(lock);
                if (auto first = firstDeadline()) wait = remainingMs(*first) + 1;
            }
            pollfd fds[2] = {{watchFd.get(), POLLIN, 0}, {stopFd.get(), POLLIN, 0}};
            if (::poll(fds, 2, wait) < 0 && errno != EINTR) std::this_thread::sleep_for(OutOfDescriptorsPause);
            if (fds[1].revents != 0) return;
            bool outOfDescriptors = false;
            {
                std::lock_guard guard(lock);
                outOfDescriptors = !takeIn();
            }
            if (outOfDescriptors) std::this_thread::sleep_for(OutOfDescriptorsPause);
        }
    }

    // What the connections kept aside have said meanwhile, and new
    // connections, a few at a time; whole frames go into the inbox, and time
    // is up for those that said too little. Called with the lock held.
    // False when a new connection could not be taken for lack of
    // descriptors (it stays waiting).
    bool takeIn() {
        const auto now = Clock::now();
        using Reading = Pending::Reading;
        for (std::size_t i = 0; i < pending.size();) {
            const Reading r = pending[i]->read();
            if (r == Reading::More && now < pending[i]->deadline) {
                ++i;
                continue;
            }
            std::unique_ptr<Pending> p = std::move(pending[i]);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            if (r == Reading::Complete) receive(p->frame, std::move(p->fd));
        }
        bool room = true;
        for (int taken = 0; taken < AcceptAtOnce; ++taken) {
            FileDescriptor conn(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!conn.valid()) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                room = errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
                break;  // nothing waits (or the socket is unusable: nothing to take in)
            }
            if (!peerIsThisUser(conn.get())) continue;
            auto p = std::make_unique<Pending>(watchFd.get(), std::move(conn), now + FrameWait);
            const Reading r = p->read();
            if (r == Reading::Complete) {
                receive(p->frame, std::move(p->fd));
                continue;
            }
            if (r == Reading::Closed) continue;
            if (pending.size() >= MaxPending) pending.erase(pending.begin());
            if (p->watch()) pending.push_back(std::move(p));
        }
        return room;
    }

    void receive(const Frame& frame, FileDescriptor conn) {
        if (arrival) {
            if (const std::string message = decodeName(frame); !message.empty()) arrival(message, wParamOf(frame));
        }
        inbox.push_back(Received{frame, std::move(conn)});
        signal(readyFd.get());
    }

    std::optional<Clock::time_point> firstDeadline() const {
        if (pending.empty()) return std::nullopt;
        auto first = pending.front()->deadline;
        for (const auto& p : pending) first = std::min(first, p->deadline);
        return first;
    }

    // Closed in the reverse order: the runtime folder first, the listening
    // socket last.
    FileDescriptor fd;
    FileDescriptor watchFd;
    FileDescriptor folderFd;
    FileDescriptor readyFd;
    FileDescriptor stopFd;
    std::string name;

    mutable std::mutex lock;
    std::vector<std::unique_ptr<Pending>> pending;
    std::vector<Received> inbox;
    ArrivalHook arrival;
    std::thread thread;
};

InstanceListener::InstanceListener() {
    RuntimeFolder folder;
    FileDescriptor sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    FileDescriptor watch(::epoll_create1(EPOLL_CLOEXEC));
    std::string setup;
    auto fail = [&](const char* what) {
        int err = errno;
        if (!setup.empty()) ::unlinkat(folder.fd(), setup.c_str(), 0);
        throw std::runtime_error("Der Nachrichtenanschluss im Laufzeitordner "_w + text::fromUtf8Lossy(folder.path()) +
                                 " kann nicht angelegt werden ("_w + what + ": " + std::strerror(err) + ").");
    };
    if (sock.get() < 0) fail("socket");
    if (watch.get() < 0) fail("epoll");
    std::string name;
    {
        FolderLock order(folder.fd());
        id_ = nextId(folder);
        name = socketName(id_);
        // Set up under a name no sender looks at, and renamed only once it
        // listens: a sender would otherwise take the half-made socket for the
        // leftover of an ended program and remove it.
        setup = ".new-" + name;
        ::unlinkat(folder.fd(), setup.c_str(), 0);
        sockaddr_un addr = folder.address(setup);
        if (::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) fail("bind");
        if (::fchmodat(folder.fd(), setup.c_str(), 0600, 0) != 0) fail("chmod");
        if (::listen(sock.get(), SOMAXCONN) != 0) fail("listen");
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = sock.get();
        if (::epoll_ctl(watch.get(), EPOLL_CTL_ADD, sock.get(), &ev) != 0) fail("epoll");
        if (::renameat(folder.fd(), setup.c_str(), folder.fd(), name.c_str()) != 0) fail("rename");
    }
    intake_ = std::make_unique<Intake>(std::move(sock), std::move(watch), folder.release(), std::move(name));
    try {
        intake_->start();
    } catch (const std::system_error& e) {
        intake_.reset();
        errno = e.code().value();
        setup.clear();
        fail("thread");
    }
}

InstanceListener::~InstanceListener() = default;

int InstanceListener::fileDescriptor() const { return intake_->readyFd.get(); }

void InstanceListener::onArrival(ArrivalHook hook) {
    std::lock_guard guard(intake_->lock);
    intake_->arrival = std::move(hook);
    // What came before and waits for the owner counts as arriving now.
    if (intake_->arrival)
        for (const auto& r : intake_->inbox)
            if (const std::string name = decodeName(r.frame); !name.empty()) intake_->arrival(name, wParamOf(r.frame));
}

std::optional<std::chrono::milliseconds> InstanceListener::nextTimeout() const {
    std::lock_guard guard(intake_->lock);
    if (auto first = intake_->firstDeadline()) return std::chrono::milliseconds(remainingMs(*first));
    return std::nullopt;
}

int InstanceListener::poll(const std::function<void(const InstanceMessage&)>& handler) {
    if (polling_) return 0;
    polling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{polling_};

    // What has arrived up to now, also what the listener's thread has not
    // come to yet.
    std::vector<Received> frames;
    {
        std::lock_guard guard(intake_->lock);
        intake_->takeIn();
        frames.swap(intake_->inbox);
        drain(intake_->readyFd.get());
    }
    int handled = 0;
    for (const auto& r : frames) handled += deliver(r, handler);
    return handled;
}

}  // namespace zt::platform
