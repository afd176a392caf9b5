// One message to the filing function of its type.
#include "zettory/engine/dispatch.h"

#include <exception>

#include "zettory/common/paths.h"
#include "zettory/common/settings.h"
#include "zettory/common/strings.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/filing_state.h"
#include "zettory/engine/mail_filing.h"
#include "zettory/engine/media.h"
#include "zettory/engine/state.h"
#include "zettory/engine/unfiled_messages.h"
#include "zettory/platform/termination.h"
#include "zettory/server/server_access.h"

namespace zt::engine {

using zt::automation::ObjectPtr;

namespace {

// The filing function of the message's type. An error that it lets through
// (a settings read that fails, a web archive that cannot be written) ends
// this message only, as a failed export: the caller goes on with the next.
bool uebernehmeNachTyp(ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                       Ablagefolgen& folgen, const std::string& pfad) {
    try {
        switch (eintrag.typ) {
            case zt::common::TypEmail:
            case zt::common::TypSms:
            case zt::common::TypSarvoMail:
                return uebernehmeMail(elo, eintrag, auftrag, folgen);
            case zt::common::TypFax:
            case zt::common::TypVoice:
            case zt::common::TypVideo:
            case zt::common::TypAudio:
                return uebernehmeFax(elo, eintrag, auftrag, folgen);
            default:
                meldeUebernahmeFehler(Uebernahmefehler::Format, pfad);
                return false;
        }
    } catch (const std::exception&) {
        meldeUebernahmeFehler(Uebernahmefehler::Export, eintrag.msgId);
        return false;
    }
}

}  // namespace

Ablageauftrag auftragDesLaufs(std::int32_t ziel, std::int32_t status, const std::string& skript,
                              const zt::common::BccListHead& bcc) {
    const auto& ta = TimerAttr;
    Ablageauftrag auftrag;
    auftrag.tempFolder = ta.tempFolder;
    auftrag.automatisch = ta.noDialog;
    auftrag.ziel = ziel;
    auftrag.status = status;
    auftrag.bccListe = bcc.get();
    auftrag.gewaehlterOrdner = ta.selFolder;
    auftrag.skript = skript;
    return auftrag;
}

zt::common::TExportRec einstellungenDesAuftrags(std::uint8_t typ, const Ablageauftrag& auftrag, std::int32_t* basis) {
    zt::common::TExportRec rec = zt::common::leseTyp(
        auftrag.ziel == ZielGesendet ? std::string(zt::common::OutboxSchluessel) : zt::common::gibTypSchluessel(typ));
    if (basis) *basis = rec.stdDest;
    if (ersetztZiel(auftrag.ziel)) rec.stdDest = auftrag.ziel;
    if (auftrag.gewaehlterOrdner) rec.stdDest = zt::common::ablageziel::InEloGewaehlt;
    if (ersetztStatus(auftrag.status)) rec.Status = auftrag.status;
    return rec;
}

bool leseBenutzer(std::string& benutzer, const std::string& msgId) {
    try {
        benutzer = TimerAttr.Account->get("User").asObject()->get("Name").asText();
        return true;
    } catch (const automation::Failure&) {
        meldeUebernahmeFehler(Uebernahmefehler::Lesen, msgId);
        return false;
    }
}

bool regelnAnwenden() { return !(StructMode && F_StructOpt && !F_StructOpt->useRules()); }

namespace {

// Opens the entry and files it; eintrag keeps what was opened.
bool oeffneUndUebernimm(ObjectPtr& elo, const ObjectPtr& account, OffenerEintrag& eintrag,
                        const Ablageauftrag& auftrag, Ablagefolgen& folgen) {
    const std::string pfad = eintrag.msgId + ".001";
    const std::string archivId = zt::common::gibVerzeichnis(pfad);

    if (!zt::server::oeffneEintrag(pfad, account, eintrag.entry, eintrag.anhangAnzahl, archivId, eintrag.anhangListe)) {
        meldeUebernahmeFehler(Uebernahmefehler::Lesen, pfad);
        return false;
    }

    try {
        eintrag.fields = eintrag.entry->get("Fields").asObject();
        // The type is the low byte of what the server reports.
        eintrag.typ = eintrag.entry->get("Type").asLowByte();
    } catch (const automation::Failure&) {
        // An unreadable entry is worth a box or a log line only to a user
        // who is there to read it: the log of a structure transfer or an
        // interactive start. Its line on stderr is said in every mode.
        if (StructMode || !auftrag.automatisch)
            meldeUebernahmeFehler(Uebernahmefehler::Lesen, pfad);
        else
            notiereFehlergrund(uebernahmeFehlertext(Uebernahmefehler::Lesen));
        return false;
    }
    return uebernehmeNachTyp(elo, eintrag, auftrag, folgen, pfad);
}

}  // namespace

bool uebernehmeNachricht(ObjectPtr& elo, const ObjectPtr& account, const std::string& msgId,
                         const Ablageauftrag& auftrag, Ablagefolgen& folgen) {
    beginneNachrichtFehler();
    OffenerEintrag eintrag;
    eintrag.msgId = msgId;
    const bool ok = oeffneUndUebernimm(elo, account, eintrag, auftrag, folgen);
    if (!ok) nenneUnabgelegt(msgId, eintrag.entry);
    // A message done, filed or not, is progress: a program told to end
    // meanwhile ends after it.
    zt::platform::noteProgress();
    return ok;
}

bool markiereAbgelegt(const ObjectPtr& account, const std::string& msgId, bool inPapierkorb, bool still) {
    const std::string archiv = zt::common::gibVerzeichnis(msgId + ".001");
    if (!zt::server::markiereArchiviert(account, msgId, archiv)) return false;
    vergesseNachricht(msgId);
    if (inPapierkorb) zt::server::verschiebeInPapierkorb(account, msgId, archiv, still);
    return true;
}

}  // namespace zt::engine
