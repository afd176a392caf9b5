#pragma once
// The state of the transfer engine: the mode flags that the command line
// sets, the stop flag through which the tray shell asks a running transfer
// to stop, the timer interval the shell's timer uses, the one run context
// and the one list of message ids. One instance each for the life of the
// process; everything runs on the GUI thread, so they are plain values.
#include <cstdint>
#include <string>

#include "zettory/common/types.h"

namespace zt::engine {

// "/T": stay in the notification area and transfer on the timer.
// Set once by the command line, never reset.
extern bool TimerMode;
// "/S": transfer a server archive tree into ELO folders. Never reset.
extern bool StructMode;
// A stop was requested (tray menu, broadcast). The run tests it between
// two messages, so a stop takes effect after the message in progress.
extern bool StopFlag;
// "/M": open ELO's keywording dialog on the first document of a message.
// Never reset.
extern bool EditFirst;
// The ELO script named after "/W", run after each filing; '' when none.
extern std::string ScriptArg;
// Milliseconds; 0 unless timer mode read its "TimerInt". The shell starts
// its timer only when this exceeds 100000.
extern std::uint32_t TimerInterval;
// The run context of the transfer runs. Its Account is empty between runs.
extern zt::common::TTimerAttr TimerAttr;
// The ids of the phase in progress; empty between phases and runs.
extern zt::common::MsgListHead MsgList;

// Target codes handed to the filing of one message.
// A target above 0 is an ELO folder that replaces the message type's own.
inline constexpr std::int32_t ZielEinzelnachricht = -1;  // the single message of the start-up
inline constexpr std::int32_t ZielGesendet = -2;         // a sent item: settings of the key "outbox"
// Document status handed to the filing: 0 or more replaces the type's status.
inline constexpr std::int32_t StatusDesTyps = -1;

// Whether a target handed in for a whole phase replaces the type's target.
constexpr bool ersetztZiel(std::int32_t ziel) { return ziel > 0; }
// Whether a status handed in replaces the type's document status.
constexpr bool ersetztStatus(std::int32_t status) { return status >= 0; }

// Releases what the engine still holds at the end of the program: the
// remaining message ids, the ELO object and the server account of the run
// context (before the automation servers go away), and the script name.
void gibEngineFrei();

}  // namespace zt::engine
