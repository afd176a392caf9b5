#pragma once
// The system's requests to end the program: SIGTERM (a shutdown, `kill`),
// SIGINT (Ctrl+C) and SIGHUP (the end of the session, a logout). A signal
// arrives at any moment on any thread, where the program may do next to
// nothing; so it is only noted here, and the program's own thread takes the
// note up when it next handles its events and ends as it ends on request.
namespace zt::platform {

class TerminationSignals {
public:
    // Catches the three signals from now on. One instance at a time; it
    // throws std::runtime_error (German text) when it cannot be set up.
    TerminationSignals();
    // Gives the signals back to what handled them before.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal has come; for a socket notifier of the GUI.
    int fileDescriptor() const;
    // Whether a signal has come since the last call; takes the note.
    bool take();
};

}  // namespace zt::platform
