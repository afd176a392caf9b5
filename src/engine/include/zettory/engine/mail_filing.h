#pragma once
// Filing one e-mail, SarvoMail or SMS message of the communication server
// into ELO: the entry's fields, the type's filing settings, the rules or the
// filing-options dialog, the attachments, the main document (.txt, web
// archive or .eml), links and references, and the clean-up of every
// temporary file of the message on every way out.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zettory/common/types.h"
#include "zettory/engine/dispatch.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// Files one archive entry of type 2 (e-mail), 4 (SMS) or 6 (SarvoMail) that
// the dispatcher opened, as the caller's order says (the target, status,
// BCC list and the rest, see Ablageauftrag), with the ELO object made at
// start-up. True when the message was filed without a reported failure, and
// when it was skipped (folgen.skipped: a rule target of -1 or the dialog's
// "&Abbrechen"; nothing filed). folgen.moveToTrash is "MoveToTrash" of the
// settings read for the message.
// Each failure is reported here (message box, line of the structure-transfer
// log, or nothing in timer mode). Nothing is filed when the message cannot
// be read or its attachments, web archive or .eml cannot be made. What an
// earlier attempt filed of the message (the filing journal) is confirmed
// with the archive and taken as it is; the filing goes on from there. Failures of the settings reader, the rule
// matching, the dialog and the web archive leave as exceptions, after the
// temporary files were deleted.
bool uebernehmeMail(zt::automation::ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                    Ablagefolgen& folgen);

// Frees both address lists of one e-mail and leaves both heads empty.
void gibListenFrei(zt::common::MsgListHead& toList, zt::common::MsgListHead& ccList);

// The failures reported while a message is filed, each with its own text.
enum class Uebernahmefehler {
    Lesen,      // "Fehler beim Lesen der Nachricht aus Sarvo"
    Anhang,     // "Der Anhang konnte nicht übertragen werden"
    AnhangElo,  // "Fehler beim Speichern der Anhänge in ELO"
    Eml,        // "Fehler beim Speichern der .eml-Datei"
    Elo,        // "Fehler beim Speichern in ELO"
    Export,     // "Der Export konnte nicht durchgeführt werden!"
    Format,     // "Dieses Nachrichtenformat wird von dieser Version nicht unterstützt."
};

// The failure's text, as its box shows it (Windows-1252).
std::string uebernahmeFehlertext(Uebernahmefehler fehler);

// Reports a failure while filing a message, in the way of the mode: in
// structure mode a line of the transfer log (the failure's text, " (", logId,
// ", Archiv ", the archive in progress, ")"), otherwise outside timer mode a
// message box with the failure's text, in timer mode not at all. In every
// mode the text is noted as the reason of the message in progress, for its
// line on stderr should it stay unfiled (zettory/engine/unfiled_messages.h).
void meldeUebernahmeFehler(Uebernahmefehler fehler, std::string_view logId);

}  // namespace zt::engine
