#pragma once
// The structure transfer (phase D of a run in structure mode): a server
// archive, and on request its sub-archives at every depth, into a matching
// folder tree below an ELO folder the user picks. Progress, counters and a
// log go to the progress window F_Transfer; the options come from
// F_StructOpt (both in zettory/engine/dialogs.h).
#include <cstdint>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// Phase D: the archive TimerAttr.exSource, the ELO folder chosen in ELO's
// folder dialog (written to TimerAttr.exDest), the progress window shown
// until the user closes it. bccList and counter are the run's own lists
// that the listings fill. Any error outside the transfer of the archives
// shows "Fehler beim Zugriff auf das Sarvo-Archiv!" and ends the phase.
void uebertrageStruktur(zt::common::BccListHead& bccList, std::uint32_t& counter);

// The transfer of one archive into the ELO folder (> 0) and, when the options
// say so, of its sub-archives into sub-folders of the same names. Filed
// messages are marked archived, never moved. Errors become lines of the log;
// the caller goes on with the next archive.
void uebertrageArchiv(const zt::automation::ObjectPtr& archive, std::int32_t folder,
                      zt::common::BccListHead& bccList, std::uint32_t& counter);

}  // namespace zt::engine
