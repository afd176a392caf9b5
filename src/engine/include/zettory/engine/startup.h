#pragma once
// The start-up of the main program: decides from the command line what this
// process does (file one message and end, transfer an archive tree and end,
// or become the timer-mode tray program after one run at once) and fills the
// engine's state for it.
#include <cstdint>
#include <functional>

namespace zt::engine {

// Sends the instance message to every other running main program, so that a
// running timer-mode instance ends: the message number, the sender's own
// instance id (receivers ignore a message that carries their own) and a
// value that receivers do not read. The shell installs it; without one,
// nothing is sent.
using Rundruf = std::function<void(std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert)>;
void setzeRundruf(Rundruf rundruf);

// The whole start-up, called once by the main window's creation before the
// message loop runs: nachricht is the registered instance message, fenster
// this instance's id, wert passed on unchanged with the broadcast.
// In timer mode the first run waits a few seconds, at most, for the run of
// another program to end (warteAufEndendeUebernahme, run_lock.h): the
// broadcast has just told a running timer program to end after its message.
// Afterwards TimerInterval says what the shell does: above 100000 ms it
// starts its timer, otherwise it ends the program. A single message, a
// structure transfer and every early end leave it at 0.
// The first run of timer mode may ask for the end of the program (a failed
// logon, a server or ELO that stopped answering) through
// zt::platform::ui().requestEnd(), which latches: the shell ends the program
// when the latch is set once the start-up has returned, whatever the interval.
// Range errors (zt::automation::RangeError: more than 255 command-line words,
// or a "TimerInt" of 2^31 ms or more) are not handled here; they reach the
// caller with TimerInterval at 0 and no run made. The one of "TimerInt"
// names the setting and its range, and has asked for the end of the program
// already, in timer mode too.
void starteProgramm(std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert);

}  // namespace zt::engine
