#pragma once
// The system's requests to end the program: SIGTERM (a shutdown, `kill`),
// SIGINT (Ctrl+C) and SIGHUP (the end of the session, a logout). A signal
// arrives at any moment on any thread, where the program may do next to
// nothing; so it is only noted here, and the program's own thread takes the
// note up when it next handles its events and ends as it ends on request.
//
// A program whose thread is held up in a call that never returns (a server
// that stopped answering, a database that never lets go) takes no note up
// at all. So a request to end also starts the end watchdog, which gives the
// program a few seconds to end on its own and then ends it hard. A program
// that makes progress (its calls return, its messages are filed) is not held
// up: it finishes the message in progress, however long that takes, and the
// seconds count from its last sign of progress.
#include <chrono>
#include <thread>

#include "zettory/platform/file_descriptor.h"

namespace zt::platform {

// How long a program told to end may go without a sign of progress.
inline constexpr std::chrono::seconds EndGrace{5};
// The exit code of a program that did not end on its own in time.
inline constexpr int ForcedEndExitCode = 3;

// A sign that the program is not held up: an automation call came back, a
// message was filed. One atomic store, no system call: cheap enough for
// every call, and safe on any thread and in a signal handler.
void noteProgress() noexcept;

// Makes sure that a program told to end does end. Once armed, it waits on a
// thread of its own until the grace time has passed without a sign of
// progress (counted from the request, or from the last sign after it) and,
// unless it was destroyed meanwhile (the program ended on its own), writes
// one line on stderr and ends the process at once (_exit,
// ForcedEndExitCode), whatever its other threads are doing. Nothing else runs then: no destructor, no atexit
// handler. What the program leaves is what a kill leaves, which every store
// it writes survives (files by a temporary name and a rename, the databases
// by their journals); its private temporary folders go at the next start.
class EndWatchdog {
public:
    // One at a time; throws std::runtime_error (German text) when its thread
    // cannot be started.
    explicit EndWatchdog(std::chrono::milliseconds grace = EndGrace);
    ~EndWatchdog();
    EndWatchdog(const EndWatchdog&) = delete;
    EndWatchdog& operator=(const EndWatchdog&) = delete;

    // Starts the grace time; later calls change nothing (progress goes on
    // putting the end off). Safe on any thread and in a signal handler; does
    // nothing while no watchdog exists. The end signals arm it themselves.
    static void arm() noexcept;

private:
    FileDescriptor stopFd_;
    std::thread thread_;
};

class TerminationSignals {
public:
    // Catches the three signals from now on. One instance at a time; it
    // throws std::runtime_error (German text) when it cannot be set up.
    TerminationSignals();
    // Gives the signals back to what handled them before. A program whose
    // ending no end signal may cut off keeps its instance to the exit.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has come; for a socket notifier of the GUI.
    int fileDescriptor() const;
    // Whether a signal has come since the last call; takes the note.
    bool take();
};

}  // namespace zt::platform
