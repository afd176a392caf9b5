#include "zettory/platform/termination.h"

#include "zettory/platform/automation.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using zt::platform::EndWatchdog;
using zt::platform::TerminationSignals;

TEST(TerminationSignals, EachEndSignalIsNotedAndTheProgramGoesOn) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // What handled it before comes back afterwards.
        ASSERT_NE(std::signal(signal, SIG_IGN), SIG_ERR);
        {
            TerminationSignals signale;
            EXPECT_FALSE(signale.take());
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_EQ(::raise(signal), 0);
            pollfd p{signale.fileDescriptor(), POLLIN, 0};
            EXPECT_EQ(::poll(&p, 1, 0), 1);
            EXPECT_TRUE(signale.take());
            EXPECT_FALSE(signale.take());
            EXPECT_THROW(TerminationSignals(), std::logic_error);
        }
        struct sigaction nun {};
        ::sigaction(signal, nullptr, &nun);
        EXPECT_EQ(nun.sa_handler, SIG_IGN);
        std::signal(signal, SIG_DFL);
    }
}

// A program of its own (a forked child) with a watchdog of a short grace;
// its exit code and what it wrote on stderr.
struct Ende {
    int code = -1;
    std::string fehlerausgabe;
};

Ende laufeMitWachhund(const std::function<void()>& programm) {
    int fehler[2];
    if (::pipe(fehler) != 0) return {};
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::dup2(fehler[1], STDERR_FILENO);
        {
            TerminationSignals signale;
            EndWatchdog wachhund(200ms);
            programm();
        }
        ::_exit(0);
    }
    ::close(fehler[1]);
    Ende ende;
    char puffer[512];
    for (ssize_t n; (n = ::read(fehler[0], puffer, sizeof puffer)) > 0;) ende.fehlerausgabe.append(puffer, n);
    ::close(fehler[0]);
    int status = 0;
    ::waitpid(kind, &status, 0);
    ende.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ende;
}

// An automation object whose one member takes a while and comes back.
class Langsam : public zt::automation::DispatchObject {
public:
    Langsam() {
        method("Warte", [](std::vector<zt::automation::Value>&) {
            std::this_thread::sleep_for(20ms);
            return zt::automation::Value();
        });
    }
    std::string className() const override { return "Langsam"; }
};

// Calls that come back, one after the other, for three times the grace.
void arbeiteLaengerAlsDieFrist() {
    Langsam objekt;
    const auto bis = std::chrono::steady_clock::now() + 600ms;
    while (std::chrono::steady_clock::now() < bis) objekt.call("Warte");
}

// Held up in a call that never returns, a program told to end is ended
// after the grace time, counted from its last call that came back; one that
// ends on its own in time, or goes on making calls that come back, or is
// never told to end, ends as it would.
TEST(EndWatchdog, EndsAProgramHeldUpAfterItWasToldToEnd) {
    const auto haengt = [] {
        for (;;) ::pause();
    };
    const struct {
        const char* name;
        std::function<void()> programm;
        int code;
    } faelle[] = {
        {"armed, then held up", [&] { EndWatchdog::arm(); haengt(); }, zt::platform::ForcedEndExitCode},
        {"a signal while held up", [&] { ::raise(SIGTERM); haengt(); }, zt::platform::ForcedEndExitCode},
        {"armed, ends in time", [] { EndWatchdog::arm(); }, 0},
        {"armed, its calls come back", [] { EndWatchdog::arm(); arbeiteLaengerAlsDieFrist(); }, 0},
        {"armed, calls come back, then one never does",
         [&] { EndWatchdog::arm(); arbeiteLaengerAlsDieFrist(); haengt(); }, zt::platform::ForcedEndExitCode},
        {"never told", [] { std::this_thread::sleep_for(500ms); }, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const Ende ende = laufeMitWachhund(f.programm);
        EXPECT_EQ(ende.code, f.code);
        if (f.code == 0) {
            EXPECT_EQ(ende.fehlerausgabe, "");
        } else {
            EXPECT_EQ(ende.fehlerausgabe,
                      "Das Programm hat nach der Aufforderung zum Beenden nicht selbst geendet und wird jetzt "
                      "beendet.\n");
        }
    }
}

}  // namespace
