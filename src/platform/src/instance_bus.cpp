// The registered window message as a bus between the programs of one user:
// the sending end.
#include "zettory/platform/instance.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "instance_folder.h"
#include "instance_wire.h"
#include "zettory/platform/file_descriptor.h"

namespace zt::platform {

using namespace instance_detail;

namespace {

enum class Outcome { Pending, Delivered, Hung, Stale, Foreign, Unreachable, Gone };

// One peer of a broadcast, from the connection to its acknowledgement.
class Delivery {
public:
    Delivery(std::string entry, const Frame& frame) : entry_(std::move(entry)), frame_(frame) {}

    Outcome outcome() const { return outcome_; }
    // The events to wait for; 0 while the connection is to be tried again.
    short events() const {
        if (outcome_ != Outcome::Pending || sock_.get() < 0) return 0;
        return written_ < frame_.size() ? POLLOUT : POLLIN;
    }
    int fd() const { return sock_.get(); }
    bool waitsToConnect() const { return outcome_ == Outcome::Pending && sock_.get() < 0; }

    void connect(const RuntimeFolder& folder) {
        FileDescriptor sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (sock.get() < 0) return finish(Outcome::Gone);
        sockaddr_un addr = folder.address(entry_);
        int r;
        do r = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        while (r != 0 && errno == EINTR);
        if (r != 0) {
            switch (errno) {
            case EAGAIN:
                // Its queue of connections is full: tried again shortly.
                return;
            case EINPROGRESS:
                break;
            case ECONNREFUSED:
                // Nobody listens on it. Made here, it is the leftover of a
                // program that ended without removing it; made on another
                // machine, its program may well run there.
                if (!idOfThisMachine(entry_)) return finish(Outcome::Unreachable);
                ::unlinkat(folder.fd(), entry_.c_str(), 0);
                return finish(Outcome::Stale);
            default:
                return finish(Outcome::Gone);
            }
        } else if (!peerIsThisUser(sock.get())) {
            return finish(Outcome::Foreign);
        }
        sock_ = std::move(sock);
        write();
    }

    void onReady(short revents) {
        if (outcome_ != Outcome::Pending || revents == 0) return;
        if (written_ < frame_.size()) {
            if (revents & (POLLERR | POLLHUP | POLLNVAL)) return finish(Outcome::Hung);
            write();
        } else {
            readAnswer();
        }
    }

    void giveUp() {
        if (outcome_ == Outcome::Pending) finish(Outcome::Hung);
    }

private:
    void write() {
        while (written_ < frame_.size()) {
            ssize_t n = ::send(sock_.get(), frame_.data() + written_, frame_.size() - written_,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                written_ += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) {
                return;  // when it can take more
            } else {
                return finish(Outcome::Hung);
            }
        }
    }

    void readAnswer() {
        for (;;) {
            char answer = 0;
            ssize_t n = ::recv(sock_.get(), &answer, 1, MSG_DONTWAIT);
            if (n == 1) {
                if (answer == Ack) return finish(Outcome::Delivered);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // Closed without an answer: it took the frame in but did not
            // say that it handled it.
            return finish(Outcome::Hung);
        }
    }

    void finish(Outcome outcome) {
        outcome_ = outcome;
        sock_.reset();
    }

    std::string entry_;
    const Frame& frame_;
    FileDescriptor sock_;
    std::size_t written_ = 0;
    Outcome outcome_ = Outcome::Pending;
};

// How often a peer whose queue is full is tried again.
constexpr std::chrono::milliseconds RetryPause{5};

}  // namespace

BroadcastResult broadcastMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                 InstanceId self, std::chrono::milliseconds timeout) {
    BroadcastResult result;
    const std::string name = nameOf(message);
    if (name.empty()) return result;
    const Frame frame = encode(name, wParam, lParam);
    try {
        RuntimeFolder folder(RuntimeFolder::Missing::Fail);
        const auto deadline = Clock::now() + timeout;
        std::vector<Delivery> deliveries;
        for (auto& peer : peersIn(folder, self)) deliveries.emplace_back(std::move(peer), frame);
        for (auto& d : deliveries) d.connect(folder);

        std::vector<pollfd> fds;
        std::vector<Delivery*> waiting;
        for (;;) {
            fds.clear();
            waiting.clear();
            bool retry = false;
            for (auto& d : deliveries) {
                if (d.waitsToConnect()) retry = true;
                if (short events = d.events()) {
                    fds.push_back(pollfd{d.fd(), events, 0});
                    waiting.push_back(&d);
                }
            }
            if ((fds.empty() && !retry) || Clock::now() >= deadline) break;
            int wait = remainingMs(deadline);
            if (retry) wait = std::min(wait, static_cast<int>(RetryPause.count()));
            int r = ::poll(fds.data(), fds.size(), wait);
            if (r < 0 && errno != EINTR) break;
            for (std::size_t i = 0; r > 0 && i < fds.size(); ++i) waiting[i]->onReady(fds[i].revents);
            for (auto& d : deliveries)
                if (d.waitsToConnect()) d.connect(folder);
        }
        for (auto& d : deliveries) {
            d.giveUp();
            switch (d.outcome()) {
            case Outcome::Delivered: ++result.delivered; break;
            case Outcome::Hung: ++result.hung; break;
            case Outcome::Stale: ++result.stale; break;
            case Outcome::Foreign: ++result.foreign; break;
            case Outcome::Unreachable: ++result.unreachable; break;
            case Outcome::Pending:
            case Outcome::Gone: break;
            }
        }
    } catch (const instance_detail::MissingRuntimeFolder&) {
        // Nobody has listened here yet.
    } catch (const std::runtime_error& e) {
        // No private runtime folder: there is nobody this user could reach.
        result.problem = e.what();
    }
    return result;
}

}  // namespace zt::platform
