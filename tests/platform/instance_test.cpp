#include "zettory/platform/instance.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <fstream>
#include <optional>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zettory/platform/home.h"
#include "zettory/platform/text.h"
#include "zettory/test/scratch.h"

using namespace zt::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Name = "zettory broadcast message";

// A program of its own: a forked child that reports through a pipe, one
// line per report, and ends with _exit so the test framework never runs twice.
class Peer {
public:
    explicit Peer(std::function<void(int report)> body) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            body(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        read_ = fds[0];
    }
    ~Peer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(read_);
    }
    // The next report, or nullopt when none comes within the time.
    std::optional<std::string> next(std::chrono::milliseconds within = 10s) {
        std::string line;
        auto deadline = Clock::now() + within;
        for (;;) {
            pollfd p{read_, POLLIN, 0};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char c;
            if (::read(read_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line += c;
        }
    }
    // Waits for the child to end by itself; its exit status.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }

private:
    pid_t pid_ = -1;
    int read_ = -1;
};

void report(int fd, const std::string& line) {
    std::string l = line + "\n";
    (void)!::write(fd, l.data(), l.size());
}

// A listening program: reports its id, then every message it handles as
// "number wParam lParam", for as long as `life` lasts; sleeps `lag` before
// it first takes in its messages.
std::function<void(int)> listening(std::chrono::milliseconds life = 10s, std::chrono::milliseconds lag = 0ms) {
    return [=](int out) {
        const std::uint32_t number = registerWindowMessage(Name);
        InstanceListener listener;
        report(out, std::to_string(listener.id()));
        std::this_thread::sleep_for(lag);
        auto end = Clock::now() + life;
        while (Clock::now() < end) {
            pollfd p{listener.fileDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 50);
            listener.poll([&](const InstanceMessage& m) {
                report(out, std::string(m.message == number ? "broadcast " : "other ") + std::to_string(m.wParam) +
                                " " + std::to_string(m.lParam));
            });
        }
    };
}

class Instance : public zt::test::Scratch {
protected:
    void SetUp() override {
        Scratch::SetUp();
        number = registerWindowMessage(Name);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(runtimeFolder())) names.push_back(e.path().filename().string());
        return names;
    }
    std::uint32_t number = 0;
};

TEST_F(Instance, RegisteredNamesHaveStableNumbers) {
    EXPECT_GE(number, 0xC000u);
    EXPECT_EQ(registerWindowMessage(Name), number);
    EXPECT_NE(registerWindowMessage("another message"), number);
    EXPECT_EQ(registerWindowMessage(""), 0u);
    EXPECT_EQ(registerWindowMessage(std::string(64, 'x')), 0u);
    EXPECT_NE(registerWindowMessage(std::string(63, 'x')), 0u);
}

TEST_F(Instance, AFrameReachesEveryPeerButTheSender) {
    Peer a(listening()), b(listening());
    const auto idA = a.next(), idB = b.next();
    ASSERT_TRUE(idA && idB);
    EXPECT_NE(*idA, *idB);

    // The sender's own socket is skipped: it would otherwise wait for itself.
    InstanceListener self;
    auto start = Clock::now();
    BroadcastResult r = broadcastMessage(number, self.id(), -7, self.id());
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(r.delivered, 2);
    EXPECT_EQ(r.hung, 0);
    EXPECT_EQ(self.poll([](const InstanceMessage&) { ADD_FAILURE() << "the sender heard itself"; }), 0);
    const std::string expected = "broadcast " + std::to_string(self.id()) + " -7";
    EXPECT_EQ(a.next(), expected);
    EXPECT_EQ(b.next(), expected);

    // A sender without a window passes 0 and skips nobody.
    EXPECT_EQ(broadcastMessage(number, 0, 0).delivered, 2);
    EXPECT_EQ(a.next(), "broadcast 0 0");
}

TEST_F(Instance, MessagesNobodyRegisteredReachNobody) {
    Peer a(listening());
    ASSERT_TRUE(a.next());
    EXPECT_EQ(broadcastMessage(0, 1, 1).delivered, 0);
    EXPECT_EQ(broadcastMessage(0xFFFF, 1, 1).delivered, 0);
    // Registered here but not by the peer: acknowledged, not acted on.
    EXPECT_EQ(broadcastMessage(registerWindowMessage("only the sender knows"), 5, 0).delivered, 1);
    EXPECT_EQ(broadcastMessage(number, 6, 0).delivered, 1);
    EXPECT_EQ(a.next(), "broadcast 6 0");
}

TEST_F(Instance, AHungPeerCostsTheTimeOutAndStillGetsTheFrameLater) {
    Peer hung(listening(10s, 4s)), awake(listening());
    ASSERT_TRUE(hung.next() && awake.next());
    auto start = Clock::now();
    BroadcastResult r = broadcastMessage(number, 42, 0);
    auto took = Clock::now() - start;
    EXPECT_EQ(r.delivered, 1);
    EXPECT_EQ(r.hung, 1);
    EXPECT_GE(took, BroadcastTimeout - 50ms);
    EXPECT_LT(took, BroadcastTimeout + 700ms);
    EXPECT_EQ(awake.next(), "broadcast 42 0");
    // Once it takes in its messages again, it acts on what was written.
    EXPECT_EQ(hung.next(), "broadcast 42 0");
}

TEST_F(Instance, SocketsOfEndedProgramsAreRemovedOthersLeftAlone) {
    // A program that ends without removing its socket (a crash).
    Peer crashed([](int out) {
        auto* listener = new InstanceListener;  // never destroyed: the socket stays behind
        report(out, std::to_string(listener->id()));
        ::pause();
    });
    ASSERT_TRUE(crashed.next());
    crashed.kill();
    ASSERT_EQ(entries().size(), 1u);
    // Neither a socket being set up nor a plain file of a socket's name.
    { std::ofstream(runtimeFolder() / "00000000000000aa.sock"); }
    int half = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string setup = (runtimeFolder() / ".new-00000000000000bb.sock").string();
    std::strncpy(addr.sun_path, setup.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(half, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    BroadcastResult r = broadcastMessage(number, 1, 0);
    EXPECT_EQ(r.stale, 1);
    EXPECT_EQ(r.delivered, 0);
    auto left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".new-00000000000000bb.sock", "00000000000000aa.sock"}));
    ::close(half);
}

TEST_F(Instance, MalformedFramesAreDroppedWithoutHarm) {
    InstanceListener listener;
    auto sendRaw = [&](const std::string& bytes) {
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(listener.id()));
        const std::string full = (runtimeFolder() / name).string();
        std::strncpy(addr.sun_path, full.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        (void)!::write(s, bytes.data(), bytes.size());
        return s;
    };
    std::string good(84, '\0');
    std::memcpy(good.data(), "ZTB1", 4);
    std::memcpy(good.data() + 4, Name, std::strlen(Name));
    good[68] = 9;
    std::string noName = good, trailing = good, badMagic = good;
    std::memset(noName.data() + 4, 0, 64);
    trailing[4 + 63] = 'x';
    badMagic[0] = 'X';
    std::vector<int> sockets;
    for (const std::string& bad : {std::string("short"), badMagic, noName, trailing}) sockets.push_back(sendRaw(bad));
    sockets.push_back(sendRaw(good));
    std::vector<std::uint64_t> heard;
    // The short frame costs the receiver its brief wait, nothing more.
    EXPECT_EQ(listener.poll([&](const InstanceMessage& m) { heard.push_back(m.wParam); }), 1);
    EXPECT_EQ(heard, std::vector<std::uint64_t>{9});
    for (int s : sockets) ::close(s);
}

TEST_F(Instance, FramesOfAnotherUserAreIgnored) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    InstanceListener listener;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.sock", static_cast<unsigned long long>(listener.id()));
    const std::string full = (runtimeFolder() / name).string();
    // Even with the folder's protection gone, the receiver asks the kernel
    // who is writing.
    ::chmod(dir().c_str(), 0711);
    ::chmod(runtimeFolder().c_str(), 0711);
    ::chmod(full.c_str(), 0666);
    Peer stranger([&](int out) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return report(out, "no setuid");
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, full.c_str(), sizeof addr.sun_path - 1);
        if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return report(out, "no connect");
        std::string frame(84, '\0');
        std::memcpy(frame.data(), "ZTB1", 4);
        std::memcpy(frame.data() + 4, Name, std::strlen(Name));
        (void)!::write(s, frame.data(), frame.size());
        report(out, "sent");
        ::pause();
    });
    ASSERT_EQ(stranger.next(), "sent");
    EXPECT_EQ(listener.poll([](const InstanceMessage&) { ADD_FAILURE() << "heard another user"; }), 0);
    ::chmod(runtimeFolder().c_str(), 0700);
    ::chmod(dir().c_str(), 0700);
}

TEST_F(Instance, OnlyAPrivateRuntimeFolderIsUsed) {
    Peer a(listening(3s));
    ASSERT_TRUE(a.next());
    ::chmod(runtimeFolder().c_str(), 0755);
    try {
        InstanceListener listener;
        ADD_FAILURE() << "a listener in a folder others can read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(zt::text::fromUtf8Lossy("gehört nicht allein diesem Benutzer")),
                  std::string::npos);
    }
    EXPECT_EQ(broadcastMessage(number, 0, 0).delivered, 0);
    ::chmod(runtimeFolder().c_str(), 0700);
}

TEST_F(Instance, ARuntimeFolderTooDeepForASocketAddressStillWorks) {
    const fs::path tief = dir() / std::string(60, 'a') / std::string(60, 'b');
    ::setenv("ZETTORY_RUNTIME", tief.c_str(), 1);
    InstanceListener listener;
    Peer sender([&](int out) { report(out, std::to_string(broadcastMessage(number, 5, 0).delivered)); });
    std::vector<std::uint64_t> heard;
    auto bis = Clock::now() + 5s;
    while (heard.empty() && Clock::now() < bis) {
        pollfd p{listener.fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, 50);
        listener.poll([&](const InstanceMessage& m) { heard.push_back(m.wParam); });
    }
    EXPECT_EQ(heard, std::vector<std::uint64_t>{5});
    EXPECT_EQ(sender.next(), "1");
}

TEST_F(Instance, AListenerRemovesItsSocket) {
    {
        InstanceListener a;
        EXPECT_NE(a.id(), 0u);
        EXPECT_EQ(entries().size(), 1u);
        EXPECT_EQ(fs::status(runtimeFolder() / entries().front()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(Instance, AMutexHasOneOwnerAtATime) {
    const std::string name = zt::text::fromUtf8Lossy("zettory Konfiguration");
    {
        NamedMutex first(name);
        EXPECT_FALSE(first.alreadyExisted());
        NamedMutex second(name);
        EXPECT_TRUE(second.alreadyExisted());
        NamedMutex other(zt::text::fromUtf8Lossy("zettory Konfiguratiön"));
        EXPECT_FALSE(other.alreadyExisted());
    }
    EXPECT_FALSE(NamedMutex(name).alreadyExisted());

    // Held by another program; given up when that program ends, even abruptly.
    Peer holder([&](int out) {
        NamedMutex m(name);
        report(out, m.alreadyExisted() ? "existed" : "owned");
        ::pause();
    });
    ASSERT_EQ(holder.next(), "owned");
    EXPECT_TRUE(NamedMutex(name).alreadyExisted());
    holder.kill();
    EXPECT_FALSE(NamedMutex(name).alreadyExisted());
}

}  // namespace
