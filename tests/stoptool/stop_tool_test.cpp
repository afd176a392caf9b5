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
#include "zettory/test/program.h"
#include "zettory/test/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zt::test::hoerend;

class StopTool : public zt::test::Scratch {
protected:
    fs::path bin(const char* name) const { return binDir() / name; }
    int laufe(const char* name, std::vector<std::string> args, std::string* ausgabe = nullptr) {
        // The output of this run alone.
        const fs::path datei = dir() / (std::string(name) + ".out");
        fs::remove(datei);
        return zt::test::laufe(bin(name), std::move(args), datei, ausgabe);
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

private:
    std::optional<std::string> sitzungVorher_;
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

// Nothing reached: the tool says so in one line, with the reason when the
// bus could not be used, and ends with 0 as always.
TEST_F(StopTool, SaysSoWhenItReachesNobody) {
    const std::string keiner = "ztend: Es wurde kein laufendes zettory erreicht.";
    std::string out;
    EXPECT_EQ(laufe("ztend", {"/T", "irgendwas"}, &out), 0);
    EXPECT_EQ(out, keiner + "\n");
    // Not even a runtime folder it may use.
    fs::permissions(zt::platform::runtimeFolder(), fs::perms::others_read, fs::perm_options::add);
    EXPECT_EQ(laufe("ztend", {}, &out), 0);
    EXPECT_TRUE(out.starts_with(keiner + " Der Laufzeitordner ")) << out;
    EXPECT_NE(out.find("gehört nicht allein diesem Benutzer."), std::string::npos) << out;
}

TEST_F(StopTool, MakesNothingWhereNobodyHasListened) {
    // A missing folder means that nobody listens: neither the home nor a
    // runtime folder is made, wherever the runtime folder would be.
    const fs::path home = dir() / "neu" / "home";
    const fs::path sitzung = sessionFolder();
    ::setenv("ZETTORY_HOME", home.c_str(), 1);
    for (const char* xdg : {"", sitzung.c_str()}) {
        SCOPED_TRACE(xdg);
        if (*xdg)
            ::setenv("XDG_RUNTIME_DIR", xdg, 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        std::string out;
        EXPECT_EQ(laufe("ztend", {}, &out), 0);
        EXPECT_EQ(out, "ztend: Es wurde kein laufendes zettory erreicht.\n");
        EXPECT_FALSE(fs::exists(dir() / "neu"));
        EXPECT_TRUE(fs::is_empty(sitzung));
    }
}

TEST_F(StopTool, EndsRunningTimerModeProgramsNewerOnesEndOlderOnes) {
    if (!fs::exists(bin("zettory"))) GTEST_SKIP() << "the main program is not built";
    timerWelt();
    zt::test::Programm erster(bin("zettory"), {"/T"}, dir() / "erster.out");
    ASSERT_TRUE(hoerend(1));
    // A new timer-mode start ends the one that runs and stays itself.
    zt::test::Programm zweiter(bin("zettory"), {"/t"}, dir() / "zweiter.out");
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

// Two homes in one session: a stop sent for one never reaches the programs
// of the other. The home's folder in the session was made beforehand with
// the wrong mode: its program listens in the home's own folder instead, and
// the stop for that home finds it there.
TEST_F(StopTool, AStopReachesTheProgramsOfItsOwnHomeOnly) {
    if (!fs::exists(bin("zettory"))) GTEST_SKIP() << "the main program is not built";
    sessionFolder();
    const fs::path falsch = zt::platform::runtimeFolderLocation();
    fs::create_directories(falsch);
    fs::permissions(falsch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    timerWelt();
    zt::test::Programm tray(bin("zettory"), {"/T"}, dir() / "tray.out");
    ASSERT_TRUE(hoerend(1));
    EXPECT_EQ(zt::platform::runtimeFolderLocation(), home() / "run");

    ::setenv("ZETTORY_HOME", (dir() / "demo").c_str(), 1);
    std::string out;
    EXPECT_EQ(laufe("ztend", {}, &out), 0);
    EXPECT_EQ(out, "ztend: Es wurde kein laufendes zettory erreicht.\n");
    EXPECT_FALSE(tray.ende(1s)) << tray.ausgabe();

    ::setenv("ZETTORY_HOME", home().c_str(), 1);
    EXPECT_EQ(laufe("ztend", {}, &out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(tray.ende(15s), 0) << tray.ausgabe();
}

}  // namespace
