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
#include "zettory/platform/automation.h"

namespace zt::engine {

// Files one archive entry of type 2 (e-mail), 4 (SMS) or 6 (SarvoMail).
//   elo              the ELO object made at start-up
//   fields, entry    the entry's "Fields" collection and the entry itself,
//                    both opened by the caller
//   tempFolder       the temporary folder (own copy: a replacement chosen
//                    while writing a temporary file holds for this call only)
//   msgId            the stored message file's path without ".001"
//   attachmentCount  the entry's attachment count as the caller read it
//   typ              2, 4 or 6
//   automatic        no dialog; the filing rules apply
//   target           ZielGesendet (-2) a sent item, ZielEinzelnachricht (-1)
//                    the command line's single message, otherwise the
//                    caller's phase target (a folder id > 0 replaces the
//                    type's target)
//   status           0 to 2 replaces the type's document status; -1 keeps it
//   moveToTrash      out: "MoveToTrash" of the settings read for the message
//   skipped          out: true when a rule target of -1 or the dialog's
//                    "&Abbrechen" skipped the message (nothing filed)
//   bccList          the BCC recipients collected while listing sent items;
//                    null for a single message
//   selFolder        "/R": file into the folder selected in ELO
//   script           ELO script run after each filing ("/W"); '' for none
// True when the message was filed without a reported failure, and when it
// was skipped. Each failure is reported here (message box, line of the
// structure-transfer log, or nothing in timer mode). Failures of the
// settings reader, the rule matching, the dialog and the web archive leave
// as exceptions, after the temporary files were deleted.
bool uebernehmeMail(zt::automation::ObjectPtr& elo, const zt::automation::ObjectPtr& fields,
                    const zt::automation::ObjectPtr& entry, std::filesystem::path tempFolder,
                    const std::string& msgId, std::uint16_t attachmentCount, std::uint8_t typ, bool automatic,
                    std::int32_t target, std::int32_t status, bool& moveToTrash, bool& skipped,
                    const zt::common::TBCCsList* bccList, bool selFolder, const std::string& script);

// Frees both address lists of one e-mail and leaves both heads empty.
void gibListenFrei(zt::common::MsgListHead& toList, zt::common::MsgListHead& ccList);

// Reports a failure while filing a message, in the way of the mode: in
// structure mode a line of the transfer log (logText, logId, ", Archiv ",
// the archive in progress, ")"), otherwise outside timer mode a message box
// with boxText, in timer mode not at all.
void meldeUebernahmeFehler(std::string_view boxText, std::string_view logText, std::string_view logId);

}  // namespace zt::engine
