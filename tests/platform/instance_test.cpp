#include "zettory/platform/instance.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <deque>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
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
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr const char* Name = "zettory broadcast message";

// A program of its own: a forked child that reports through a pipe, one
// line per report, and ends with _exit so the test framework never runs twice.
class Peer {
public:
    explicit Peer(const std::function<void(int report)>& body) {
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
        auto deadline = SteadyClock::now() + within;
        for (;;) {
            pollfd p{read_, POLLIN, 0};
            // What has arrived is read even when the time is up: a line is
            // never cut in two.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return std::nullopt;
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
        auto end = SteadyClock::now() + life;
        while (SteadyClock::now() < end) {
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
    // The socket of a listener of this process.
    static std::string socketOf(const InstanceListener& listener) {
        char id[17];
        std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(listener.id()));
        for (const auto& e : fs::directory_iterator(runtimeFolder()))
            if (e.path().filename().string().rfind(id, 0) == 0) return e.path().string();
        return {};
    }
    std::uint32_t number = 0;
};

// The address of the socket at path. A path longer than an address holds is
// reached through a descriptor of its folder, as the bus itself reaches it:
// where the build tree lies must not change what a test can reach.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string full = path;
    if (full.size() >= sizeof addr.sun_path) {
        const fs::path p(path);
        // Kept open for the test program's life; its children inherit them.
        static std::map<std::string, int> ordner;
        auto [it, neu] = ordner.try_emplace(p.parent_path().string(), -1);
        if (neu) it->second = ::open(it->first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        full = "/proc/self/fd/" + std::to_string(it->second) + "/" + p.filename().string();
    }
    std::strncpy(addr.sun_path, full.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// A socket that listens under a peer's name but is not a program of ours:
// it takes connections in only when the test says so.
int rawListener(const std::string& name, int backlog) {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = addressOf((runtimeFolder() / name).string());
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, backlog) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Serves a listener on this thread, as a program's event loop does, until
// `genug` says so or the time is up.
void serve(InstanceListener& listener, const std::function<void(const InstanceMessage&)>& handler,
           const std::function<bool()>& genug, std::chrono::milliseconds within = 20s) {
    const auto end = SteadyClock::now() + within;
    while (!genug() && SteadyClock::now() < end) {
        int wait = 50;
        if (auto t = listener.nextTimeout()) wait = std::min<int>(wait, static_cast<int>(t->count()) + 1);
        pollfd p{listener.fileDescriptor(), POLLIN, 0};
        ::poll(&p, 1, wait);
        listener.poll(handler);
    }
}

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
    BroadcastResult r = broadcastMessage(number, self.id(), -7, self.id());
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

// Of two programs the one that began to listen later has the larger id, in
// this process or another, so two that start at once agree which is newer.
TEST_F(Instance, IdsTellTheOrderInWhichProgramsBeganToListen) {
    InstanceListener erster;
    InstanceListener zweiter;
    EXPECT_LT(erster.id(), zweiter.id());
    Peer dritter(listening());
    const auto id = dritter.next();
    ASSERT_TRUE(id);
    EXPECT_LT(zweiter.id(), std::stoull(*id));
    InstanceListener vierter;
    EXPECT_LT(std::stoull(*id), vierter.id());
}

// The listener's own thread sees a frame the moment it arrives, while its
// owner's thread is held up and takes in nothing: a stop can still be acted
// on. The owner handles it, and answers, once it takes in its messages.
TEST_F(Instance, AFrameIsSeenOnArrivalWhileItsOwnerIsHeldUp) {
    InstanceListener listener;
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<std::string, std::uint64_t>> angekommen;
    listener.onArrival([&](std::string_view name, std::uint64_t wParam) {
        std::lock_guard lock(m);
        angekommen.emplace_back(name, wParam);
        cv.notify_all();
    });
    Peer sender([&](int out) {
        const BroadcastResult r = broadcastMessage(number, 31, 0);
        report(out, std::to_string(r.delivered) + " " + std::to_string(r.hung));
    });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return !angekommen.empty(); }));
        EXPECT_EQ(angekommen, (std::vector<std::pair<std::string, std::uint64_t>>{{Name, 31}}));
    }
    // Nobody answered within the sender's time: the owner did not take it in.
    EXPECT_EQ(sender.next(), "0 1");
    pollfd p{listener.fileDescriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    std::vector<std::uint64_t> heard;
    EXPECT_EQ(listener.poll([&](const InstanceMessage& msg) { heard.push_back(msg.wParam); }), 1);
    EXPECT_EQ(heard, std::vector<std::uint64_t>{31});
    EXPECT_EQ(::poll(&p, 1, 0), 0);
}

TEST_F(Instance, AHungPeerCostsTheTimeOutAndStillGetsTheFrameLater) {
    Peer hung(listening(10s, 4s)), awake(listening());
    ASSERT_TRUE(hung.next() && awake.next());
    auto start = SteadyClock::now();
    BroadcastResult r = broadcastMessage(number, 42, 0);
    auto took = SteadyClock::now() - start;
    EXPECT_EQ(r.delivered, 1);
    EXPECT_EQ(r.hung, 1);
    EXPECT_GE(took, BroadcastTimeout - 50ms);
    EXPECT_EQ(awake.next(), "broadcast 42 0");
    // Once it takes in its messages again, it acts on what was written.
    EXPECT_EQ(hung.next(), "broadcast 42 0");
}

TEST_F(Instance, HungPeersAreWaitedForAllAtOnce) {
    // Peers that take the frame in and never answer. Each says when it has
    // its frame; one after the other, the second would get its frame only
    // after the first one's whole time-out.
    auto taking = [](int i) {
        return [i](int out) {
            const int s = rawListener("00000000000000f" + std::to_string(i) + "-0000000000000000.sock", 4);
            if (s < 0) return report(out, "no socket");
            report(out, "ready");
            const int c = ::accept(s, nullptr, nullptr);
            char frame[84];
            std::size_t have = 0;
            while (have < sizeof frame) {
                ssize_t n = ::read(c, frame + have, sizeof frame - have);
                if (n <= 0) return report(out, "short");
                have += static_cast<std::size_t>(n);
            }
            report(out, "got");
            ::pause();
        };
    };
    Peer a(taking(1)), b(taking(2)), c(taking(3));
    for (Peer* p : {&a, &b, &c}) ASSERT_EQ(p->next(), "ready");
    BroadcastResult r;
    std::thread sender([&] { r = broadcastMessage(number, 3, 0, 0, 60s); });
    for (Peer* p : {&a, &b, &c}) EXPECT_EQ(p->next(), "got");
    // Their ends close unanswered: the sender gives them up.
    for (Peer* p : {&a, &b, &c}) p->kill();
    sender.join();
    EXPECT_EQ(r.hung, 3);
    EXPECT_EQ(r.delivered, 0);
}

TEST_F(Instance, APeerWhoseQueueIsFullIsTriedAgain) {
    const int s = rawListener("00000000000000f1-0000000000000000.sock", 0);
    ASSERT_GE(s, 0);
    // Fill its queue of connections.
    std::vector<int> fillers;
    for (int i = 0; i < 64; ++i) {
        int f = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr = addressOf((runtimeFolder() / "00000000000000f1-0000000000000000.sock").string());
        if (::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(f);
            break;
        }
        fillers.push_back(f);
    }
    ASSERT_FALSE(fillers.empty());
    BroadcastResult r;
    std::thread sender([&] { r = broadcastMessage(number, 4, 0, 0, 30s); });
    std::this_thread::sleep_for(200ms);
    // Room again: the queue is taken in (the fillers' ends say nothing and
    // close), and the sender's connection comes after them.
    for (int f : fillers) ::close(f);
    bool answered = false;
    while (!answered) {
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0) break;
        char frame[84];
        if (::recv(c, frame, sizeof frame, MSG_WAITALL) == static_cast<ssize_t>(sizeof frame))
            answered = ::write(c, "A", 1) == 1;
        ::close(c);
    }
    sender.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(r.delivered, 1);
    ::close(s);
}

TEST_F(Instance, AStopReachesAProgramWhileOtherPeersAreConnected) {
    // Peers of the same user that connect and say nothing: some that hold
    // their connections, one that keeps making new ones.
    const struct {
        const char* name;
        bool flood;
    } cases[] = {{"idle peers", false}, {"a peer that keeps connecting", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceListener listener;
        const std::string target = socketOf(listener);
        Peer noisy([&](int out) {
            std::deque<int> open;
            auto connectOne = [&] {
                int f = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_un addr = addressOf(target);
                if (::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                    open.push_back(f);
                else
                    ::close(f);
            };
            for (int i = 0; i < 60; ++i) connectOne();
            report(out, std::to_string(open.size()));
            while (c.flood) {
                connectOne();
                if (open.size() > 200) {
                    ::close(open.front());
                    open.pop_front();
                }
            }
            ::pause();
        });
        ASSERT_EQ(noisy.next(), "60");
        Peer sender([&](int out) { report(out, std::to_string(broadcastMessage(number, 77, 0).delivered)); });
        std::vector<std::uint64_t> heard;
        serve(listener, [&](const InstanceMessage& m) { heard.push_back(m.wParam); }, [&] { return !heard.empty(); });
        EXPECT_EQ(heard, std::vector<std::uint64_t>{77});
        // The sender had its answer within its time-out.
        std::optional<std::string> delivered;
        serve(listener, [](const InstanceMessage&) {}, [&] { return (delivered = sender.next(10ms)).has_value(); });
        EXPECT_EQ(delivered, "1");
        noisy.kill();
    }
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
    const std::string leftover = entries().front();
    const std::string machine = leftover.substr(16);  // "-<machine>.sock"
    // Neither a socket being set up, nor a plain file of a socket's name,
    // nor a socket that a program on another machine made in a shared home
    // (nobody here can reach it, which says nothing about its program).
    { std::ofstream(runtimeFolder() / ("00000000000000aa" + machine)); }
    const std::string elsewhere = "00000000000000cc-" + std::string(16, machine[1] == 'f' ? 'e' : 'f') + ".sock";
    int half = ::socket(AF_UNIX, SOCK_STREAM, 0), remote = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un setup = addressOf((runtimeFolder() / (".new-00000000000000bb" + machine)).string());
    sockaddr_un there = addressOf((runtimeFolder() / elsewhere).string());
    ASSERT_EQ(::bind(half, reinterpret_cast<sockaddr*>(&setup), sizeof setup), 0);
    ASSERT_EQ(::bind(remote, reinterpret_cast<sockaddr*>(&there), sizeof there), 0);

    BroadcastResult r = broadcastMessage(number, 1, 0);
    EXPECT_EQ(r.stale, 1);
    EXPECT_EQ(r.unreachable, 1);
    EXPECT_EQ(r.delivered, 0);
    auto left = entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".new-00000000000000bb" + machine, "00000000000000aa" + machine,
                                              elsewhere}));
    ::close(half);
    ::close(remote);
}

TEST_F(Instance, MalformedFramesAreDroppedWithoutHarm) {
    InstanceListener listener;
    auto sendRaw = [&](const std::string& bytes) {
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = addressOf(socketOf(listener));
        EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        (void)!::write(s, bytes.data(), bytes.size());
        return s;
    };
    std::string good(84, '\0');
    std::memcpy(good.data(), "ZTB1", 4);
    std::memcpy(good.data() + 4, Name, std::strlen(Name));
    good[68] = 9;
    std::string noName = good, trailing = good, badMagic = good, half = good;
    std::memset(noName.data() + 4, 0, 64);
    trailing[4 + 63] = 'x';
    badMagic[0] = 'X';
    half[68] = 10;
    std::vector<int> sockets;
    for (const std::string& bad : {std::string("short"), badMagic, noName, trailing}) sockets.push_back(sendRaw(bad));
    const int halfSocket = sendRaw(half.substr(0, 40));
    sockets.push_back(sendRaw(good));
    std::vector<std::uint64_t> heard;
    auto hear = [&](const InstanceMessage& m) { heard.push_back(m.wParam); };
    // What is not whole yet is kept aside, unanswered, and costs no waiting.
    EXPECT_EQ(listener.poll(hear), 1);
    EXPECT_EQ(heard, std::vector<std::uint64_t>{9});
    EXPECT_TRUE(listener.nextTimeout().has_value());
    // Its rest, later, makes it whole.
    (void)!::write(halfSocket, half.data() + 40, half.size() - 40);
    serve(listener, hear, [&] { return heard.size() == 2; });
    EXPECT_EQ(heard, (std::vector<std::uint64_t>{9, 10}));
    for (int s : sockets) ::close(s);
    ::close(halfSocket);
}

TEST_F(Instance, FramesOfAnotherUserAreIgnored) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user";
    // The second user must reach the socket, which the test's folder below
    // the build tree may not let it do (a clone in a private folder): the
    // runtime folder goes below the system's temporary folder instead.
    std::string eigenerOrt = "/tmp/zettory-fremd-XXXXXX";
    ASSERT_NE(::mkdtemp(eigenerOrt.data()), nullptr);
    struct Weg {
        fs::path ordner;
        ~Weg() { fs::remove_all(ordner); }
    } weg{eigenerOrt};
    for (fs::path p = fs::path(eigenerOrt).parent_path();; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << "no folder the second user can reach: " << p << " is closed to others";
        if (p == p.parent_path()) break;
    }
    ::setenv("ZETTORY_RUNTIME", (fs::path(eigenerOrt) / "run").c_str(), 1);
    InstanceListener listener;
    const std::string full = socketOf(listener);
    // Even with the folder's protection gone, the receiver asks the kernel
    // who is writing.
    ::chmod(eigenerOrt.c_str(), 0711);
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
        // The listener may have hung up on it already.
        (void)!::send(s, frame.data(), frame.size(), MSG_NOSIGNAL);
        report(out, "sent");
        ::pause();
    });
    ASSERT_EQ(stranger.next(), "sent");
    EXPECT_EQ(listener.poll([](const InstanceMessage&) { ADD_FAILURE() << "heard another user"; }), 0);
    ::chmod(runtimeFolder().c_str(), 0700);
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

// Homes of one user in one session each have their bus: a demo world never
// stops the user's own programs. A home whose folder in the session was made
// beforehand with the wrong mode has its bus in the home, where its senders
// find it too.
TEST_F(Instance, EachHomeInOneSessionHearsOnlyItsOwnMessages) {
    sessionFolder();
    const std::vector<fs::path> homes = {dir() / "eins", dir() / "zwei", dir() / "falsch"};
    ::setenv("ZETTORY_HOME", homes[2].c_str(), 1);
    const fs::path falsch = runtimeFolderLocation();
    fs::create_directories(falsch);
    fs::permissions(falsch, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
    std::vector<std::unique_ptr<Peer>> peers;
    for (const auto& home : homes) {
        ::setenv("ZETTORY_HOME", home.c_str(), 1);
        peers.push_back(std::make_unique<Peer>(listening()));
        ASSERT_TRUE(peers.back()->next());
    }
    EXPECT_TRUE(fs::is_socket(*fs::directory_iterator(homes[2] / "run")));
    for (std::size_t i = 0; i < homes.size(); ++i) {
        ::setenv("ZETTORY_HOME", homes[i].c_str(), 1);
        EXPECT_EQ(broadcastMessage(number, i, 0).delivered, 1) << homes[i];
    }
    for (std::size_t i = 0; i < homes.size(); ++i) {
        EXPECT_EQ(peers[i]->next(), "broadcast " + std::to_string(i) + " 0") << homes[i];
        EXPECT_EQ(peers[i]->next(300ms), std::nullopt) << homes[i];
    }
}

TEST_F(Instance, ARuntimeFolderTooDeepForASocketAddressStillWorks) {
    const fs::path tief = dir() / std::string(60, 'a') / std::string(60, 'b');
    ::setenv("ZETTORY_RUNTIME", tief.c_str(), 1);
    InstanceListener listener;
    Peer sender([&](int out) { report(out, std::to_string(broadcastMessage(number, 5, 0).delivered)); });
    std::vector<std::uint64_t> heard;
    auto bis = SteadyClock::now() + 5s;
    while (heard.empty() && SteadyClock::now() < bis) {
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
