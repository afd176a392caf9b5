// The end signals as a byte in a pipe (the self-pipe): the only thing a
// signal handler does is write one byte, and arm the end watchdog by writing
// to its descriptor, which is safe at any moment. Progress is a flag that
// the watchdog's thread takes down as it looks.
#include "zettory/platform/termination.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
int readEnd = -1;
struct sigaction previous[std::size(Signals)];
// Handlers that run now, on any thread: the pipe is closed only once none
// of them can still write to its descriptor, which could meanwhile belong
// to a file the program opened.
std::atomic<int> handlersRunning{0};

extern "C" void noteSignal(int) {
    const int saved = errno;
    handlersRunning.fetch_add(1);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already says that a signal came.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
    }
    handlersRunning.fetch_sub(1);
    EndWatchdog::arm();
    errno = saved;
}

std::atomic<bool> progressed{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "what a signal handler touches must be lock-free");

// The watchdog's alarm: an event counter made once and never closed, so that
// a signal handler that writes to it can never meet a descriptor that was
// closed (or reused) meanwhile.
std::atomic<int> alarmFd{-1};
// Whether a watchdog watches now.
std::atomic<bool> watching{false};

int alarmDescriptor() {
    static const int fd = [] {
        const int made = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        alarmFd.store(made);
        return made;
    }();
    return fd;
}

// Waits until the descriptor is readable or the time is up; true when it is
// readable.
bool readableWithin(int fd, std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// Whether the grace time passed without a sign of progress; false when
// the stop came first. It looks for progress a number of times per grace,
// so a sign counts from the look that saw it.
bool heldUp(int stop, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    const auto look = std::max<std::chrono::milliseconds>(grace / 20, std::chrono::milliseconds(1));
    // What was done before the request does not put the end off.
    progressed.store(false);
    auto deadline = Clock::now() + grace;
    for (;;) {
        const auto now = Clock::now();
        if (progressed.exchange(false)) deadline = now + grace;
        if (now >= deadline) return true;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (readableWithin(stop, std::min(look, wait))) return false;
    }
}

// The watchdog's thread: waits for the alarm, then until the program is
// held up, and ends the process; a stop ends either wait. At the end it does
// nothing but two system calls: the other threads may hold any lock.
void watch(int alarm, int stop, std::chrono::milliseconds grace, const std::string& line) {
    pollfd fds[2] = {{stop, POLLIN, 0}, {alarm, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    if (fds[0].revents != 0 || !heldUp(stop, grace)) return;
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(ForcedEndExitCode);
}

std::runtime_error notWatched(const std::string& why) {
    return std::runtime_error("Das Ende des Programms kann nicht überwacht werden: "_w + why);
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (readEnd >= 0) throw std::logic_error("TerminationSignals exists already");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Die Signale zum Beenden können nicht empfangen werden: "_w +
                                 std::string(std::strerror(errno)));
    readEnd = fds[0];
    writeEnd.store(fds[1]);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the program ends in its own time.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < std::size(Signals); ++i) ::sigaction(Signals[i], &previous[i], nullptr);
    const int fd = writeEnd.exchange(-1);
    // A handler that took the descriptor before is at most a write away.
    while (handlersRunning.load() != 0) std::this_thread::yield();
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

int TerminationSignals::fileDescriptor() const { return readEnd; }

bool TerminationSignals::take() {
    bool came = false;
    char buffer[64];
    for (;;) {
        ssize_t n = ::read(readEnd, buffer, sizeof buffer);
        if (n > 0) {
            came = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return came;
    }
}

EndWatchdog::EndWatchdog(std::chrono::milliseconds grace) {
    if (watching.exchange(true)) throw std::logic_error("EndWatchdog exists already");
    const int alarm = alarmDescriptor();
    stopFd_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (alarm < 0 || !stopFd_.valid()) {
        const int err = errno;
        watching = false;
        throw notWatched(std::strerror(err));
    }
    // An alarm from before this watchdog is no longer of interest.
    std::uint64_t earlier = 0;
    [[maybe_unused]] ssize_t ignored = ::read(alarm, &earlier, sizeof earlier);
    // Made now: at the end nothing may be built any more.
    const std::string line =
        text::toUtf8("Das Programm hat nach der Aufforderung zum Beenden nicht selbst geendet und wird jetzt "
                     "beendet."_w) +
        "\n";
    try {
        thread_ = std::thread(watch, alarm, stopFd_.get(), grace, line);
    } catch (const std::system_error& e) {
        watching = false;
        throw notWatched(e.what());
    }
}

EndWatchdog::~EndWatchdog() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(stopFd_.get(), &one, sizeof one);
    thread_.join();
    watching = false;
}

void noteProgress() noexcept { progressed.store(true, std::memory_order_relaxed); }

void EndWatchdog::arm() noexcept {
    const int fd = alarmFd.load(std::memory_order_relaxed);
    if (fd < 0 || !watching.load(std::memory_order_relaxed)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(fd, &one, sizeof one);
}

}  // namespace zt::platform
