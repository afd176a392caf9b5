// The end signals as a byte in a pipe (the self-pipe): the only thing a
// signal handler does is write one byte, which is safe at any moment.
#include "zettory/platform/termination.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};
int readEnd = -1;
struct sigaction previous[std::size(Signals)];

extern "C" void noteSignal(int) {
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already says that a signal came.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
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

}  // namespace zt::platform
