// The stop tool, alone and against running main programs in a stand-in
// world: every timer-mode instance ends, whatever the tool finds.
#include "zettory/stoptool/stop_tool.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "zettory/platform/home.h"
#include "zettory/platform/instance.h"
#include "zettory/platform/registry.h"
#include "zettory/test/scratch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A program of the build, started with its output in a file.
class Programm {
public:
    Programm(const fs::path& exe, std::vector<std::string> args, const fs::path& ausgabe) : ausgabe_(ausgabe) {
        std::vector<char*> argv;
        std::string name = exe.string();
        argv.push_back(name.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        if (::posix_spawn(&pid_, name.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Programm() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool gestartet() const { return pid_ > 0; }
    // The exit code once the program ended within the time; nullopt while it runs.
    std::optional<int> ende(std::chrono::milliseconds binnen) {
        const auto bis = Clock::now() + binnen;
        do {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < bis);
        return std::nullopt;
    }
    std::string ausgabe() const {
        std::ifstream in(ausgabe_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    pid_t pid_ = -1;
    fs::path ausgabe_;
};

class StopTool : public zt::test::Scratch {
protected:
    fs::path bin(const char* name) const { return binDir() / name; }
    int laufe(const char* name, std::vector<std::string> args, std::string* ausgabe = nullptr) {
        Programm p(bin(name), std::move(args), dir() / (std::string(name) + ".out"));
        auto rc = p.ende(20s);
        if (ausgabe) *ausgabe = p.ausgabe();
        return rc.value_or(-1);
    }
    // Waits until `n` programs listen on the bus.
    bool hoerend(std::size_t n, std::chrono::milliseconds binnen = 15s) {
        const auto bis = Clock::now() + binnen;
        while (Clock::now() < bis) {
            std::size_t gezaehlt = 0;
            for (const auto& e : fs::directory_iterator(zt::platform::runtimeFolder()))
                if (e.is_socket() && e.path().filename().string()[0] != '.') ++gezaehlt;
            if (gezaehlt == n) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // A world in which "/T" gets through its start-up and stays: an archive
    // client with a logged-on user, and a timer above the bound.
    void timerWelt() {
        std::string out;
        ASSERT_EQ(laufe("ztstandin", {"elo-client", "professional"}, &out), 0) << out;
        ASSERT_EQ(laufe("ztstandin", {"elo-anmelden", "Anna"}, &out), 0) << out;
        auto key = zt::platform::fileRegistry()->openKey("Software\\Kelvorn\\zettory", true);
        key->writeInteger("TimerInt", 600000);
    }
};

TEST_F(StopTool, ReachesEveryListenerWithoutASenderHandle) {
    const std::uint32_t nachricht = zt::platform::registerWindowMessage(zt::stoptool::BroadcastName);
    int bericht[2];
    ASSERT_EQ(::pipe(bericht), 0);
    pid_t kind = ::fork();
    if (kind == 0) {
        zt::platform::InstanceListener ohr;
        (void)!::write(bericht[1], "+", 1);
        for (int i = 0; i < 200; ++i) {
            pollfd p{ohr.fileDescriptor(), POLLIN, 0};
            ::poll(&p, 1, 50);
            if (ohr.poll([&](const zt::platform::InstanceMessage& m) {
                    const char c = m.message == nachricht && m.wParam == 0 && m.lParam == 0 ? 'J' : 'N';
                    (void)!::write(bericht[1], &c, 1);
                }) > 0)
                break;
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(bericht[0], &c, 1), 1);
    const auto r = zt::stoptool::sendeStopp();
    EXPECT_EQ(r.delivered, 1);
    ASSERT_EQ(::read(bericht[0], &c, 1), 1);
    EXPECT_EQ(c, 'J');
    ::waitpid(kind, nullptr, 0);
    ::close(bericht[0]);
    ::close(bericht[1]);
}

TEST_F(StopTool, EndsAtOnceAndSilentlyWhenNobodyListens) {
    std::string out;
    const auto start = Clock::now();
    EXPECT_EQ(laufe("ztend", {"/T", "irgendwas"}, &out), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(out, "");
    // Not even a runtime folder it may use.
    fs::permissions(zt::platform::runtimeFolder(), fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(laufe("ztend", {}, &out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(StopTool, EndsRunningTimerModeProgramsNewerOnesEndOlderOnes) {
    if (!fs::exists(bin("zettory"))) GTEST_SKIP() << "the main program is not built";
    timerWelt();
    Programm erster(bin("zettory"), {"/T"}, dir() / "erster.out");
    ASSERT_TRUE(hoerend(1));
    // A new timer-mode start ends the one that runs and stays itself.
    Programm zweiter(bin("zettory"), {"/t"}, dir() / "zweiter.out");
    EXPECT_EQ(erster.ende(15s), 0) << erster.ausgabe();
    EXPECT_FALSE(zweiter.ende(1s)) << zweiter.ausgabe();
    ASSERT_TRUE(hoerend(1));

    std::string out;
    EXPECT_EQ(laufe("ztend", {}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(zweiter.ende(10s), 0) << zweiter.ausgabe();
    // Each removed its socket on the way out.
    EXPECT_TRUE(hoerend(0, 1s));
}

}  // namespace
