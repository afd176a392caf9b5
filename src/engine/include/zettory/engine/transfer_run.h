#pragma once
// The transfer run: the unit of work of the timer and structure modes. It
// makes sure the run context holds a logged-on server account, transfers the
// due messages of the exchange archive (phase A) and of the sent items
// (phase B), turns the user's ELO follow-ups into server tasks (phase C),
// transfers a server archive tree in structure mode (phase D), gives ELO's
// postbox selection back and logs off.

namespace zt::engine {

// One transfer run on the run context TimerAttr. Between two messages it lets
// pending user input be handled (zt::platform::ui().processMessages()) and
// tests StopFlag, so a stop takes effect after the message in progress.
// A failed logon, or a server or ELO that no longer answers after a failed
// message of phase A, asks for the end of the program
// (zt::platform::ui().requestEnd()).
// Runs never nest: a run asked for while one is in progress (the tray menu
// during a run that lets input be handled) is refused and does nothing; the
// messages it would have taken are met by the next run. Nor do the runs of
// two programs of the user: while another program transfers, a run of timer
// mode is left out, and a structure transfer waits for it (the run lock,
// zettory/engine/run_lock.h).
// A message whose filing fails, also by an error, ends only itself; a run
// that logged on gives ELO's postbox selection back and logs off on every
// way out, after a failed logon excepted.
void uebernehmeNachrichten();

// True while a run is in progress.
bool uebernahmeLaeuft();

}  // namespace zt::engine
