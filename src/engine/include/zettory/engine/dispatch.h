#pragma once
// Filing one server message, given by its id: the entry is opened, its type
// read, and the message handed to the filing function of its type. Every
// filing of the program goes through here: the single message of the
// start-up, the phases of a transfer run and the structure transfer; and so
// does the archived mark that follows a filing.
#include <cstdint>
#include <filesystem>
#include <string>

#include "zettory/common/types.h"
#include "zettory/engine/state.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// How the caller wants a message filed: what the dispatcher hands on to the
// filing function of every type.
struct Ablageauftrag {
    std::filesystem::path tempFolder;  // folder for the temporary copies
    bool automatisch = false;          // no dialog; the filing rules apply
    // > 0 a folder that replaces the type's target, ZielEinzelnachricht the
    // start-up's single message, ZielGesendet a sent item (settings of
    // "outbox"); any other value leaves the type's target
    std::int32_t ziel = 0;
    // >= 0 replaces the type's document status; StatusDesTyps keeps it
    std::int32_t status = StatusDesTyps;
    // BCC recipients of the sent items (e-mail only); may be null
    const zt::common::TBCCsList* bccListe = nullptr;
    bool gewaehlterOrdner = false;     // "/R": file into the folder selected in ELO
    std::string skript;                // ELO script run after each filing; '' for none
};

// The request of a transfer run's phase and of the structure transfer: the
// temporary folder, the dialog mode and "/R" of the run context TimerAttr,
// with the caller's target, status, script and BCC list.
Ablageauftrag auftragDesLaufs(std::int32_t ziel, std::int32_t status, const std::string& skript,
                              const zt::common::BccListHead& bcc);

// What the filing functions of every type begin with.
//
// The settings a message of this type is filed with: those of its type, or
// of "outbox" for a sent item, and what the request replaces of them (the
// target, the folder selected in ELO, the status). With basis, the target
// the settings name before the request replaced it.
zt::common::TExportRec einstellungenDesAuftrags(std::uint8_t typ, const Ablageauftrag& auftrag,
                                                std::int32_t* basis = nullptr);
// The server user's name, which names the per-recipient folders and
// references; false after the failure was reported for the message msgId.
bool leseBenutzer(std::string& benutzer, const std::string& msgId);
// Whether the filing rules decide: the options of a structure transfer may
// switch them off.
bool regelnAnwenden();

// The entry of a message as the dispatcher opened it, for the filing
// function of its type.
struct OffenerEintrag {
    zt::automation::ObjectPtr fields;  // the entry's "Fields" collection
    zt::automation::ObjectPtr entry;   // the entry itself
    zt::automation::ObjectPtr anhangListe;  // its attachment list, read once when it was opened
    std::string msgId;                 // the stored message file's path without ".001"
    std::uint32_t anhangAnzahl = 0;    // the attachment count the opening read
    std::uint8_t typ = 0;              // the low byte of its "Type"
};

// What a filing tells its caller besides its result; valid after true.
struct Ablagefolgen {
    bool moveToTrash = false;  // "MoveToTrash" of the settings used
    bool skipped = false;      // a rule or the user chose not to file it: nothing filed
};

// Files the message msgId (its stored file's path without ".001") with the
// connected ELO client and the logged-on server account. True when the
// message was filed or skipped; false when it failed, after the failure was
// reported and the message named on stderr (once per run,
// zettory/engine/unfiled_messages.h). Any error that a filing function lets
// through ends only this message: it is reported as a failed export.
bool uebernehmeNachricht(zt::automation::ObjectPtr& elo, const zt::automation::ObjectPtr& account,
                         const std::string& msgId, const Ablageauftrag& auftrag, Ablagefolgen& folgen);

// After a message was filed: marks it archived, then lets the journal drop
// what it kept of it and, with inPapierkorb, moves it to the trash (a failed
// move shows its message unless still). A mark that the server refuses
// leaves the message unmarked in its archive, so it is neither moved nor
// forgotten by the journal: its next attempt finds its documents there and
// only marks it. True when it was marked.
bool markiereAbgelegt(const zt::automation::ObjectPtr& account, const std::string& msgId, bool inPapierkorb,
                      bool still);

}  // namespace zt::engine
