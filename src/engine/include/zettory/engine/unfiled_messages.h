#pragma once
// Said, not silent: a message that stays unfiled because of a fault is named
// on stderr in one German line (subject, date, reason), once per run and in
// every mode, besides the box or the log line of its mode; in timer mode,
// which shows neither, it is the only word the user gets. A message skipped
// on purpose (a rule's -1, "&Abbrechen") is no fault and is not named.
#include <string>
#include <string_view>

#include "zettory/platform/automation.h"

namespace zt::engine {

// A new run: every message may be named once more.
void beginneFehlerzeilen();
// The filing of a message begins: no reason is noted for it yet.
void beginneNachrichtFehler();
// A failure of the message in progress was reported with this text (its
// box text, Windows-1252); the first one is its reason.
void notiereFehlergrund(std::string_view grund);
// The message msgId stayed unfiled: its line on stderr, with the subject and
// date read from its entry (null or unreadable: the id stands for them),
// unless this run named it already.
void nenneUnabgelegt(const std::string& msgId, const zt::automation::ObjectPtr& entry);

// The line (Windows-1252, no line break): the message by its subject and
// date, or by `ersatz` (its id) when both are empty, and the reason without
// its closing "!" or ".".
std::string unabgelegtZeile(std::string_view betreff, std::string_view datum, std::string_view ersatz,
                            std::string_view grund);

}  // namespace zt::engine
