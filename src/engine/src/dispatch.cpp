// One message to the filing function of its type.
#include "zettory/engine/dispatch.h"

#include <exception>

#include "zettory/common/paths.h"
#include "zettory/engine/mail_filing.h"
#include "zettory/engine/media.h"
#include "zettory/engine/state.h"
#include "zettory/platform/text.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;

bool uebernehmeNachricht(ObjectPtr& elo, const ObjectPtr& account, const std::string& msgId,
                         const std::filesystem::path& tempFolder, bool automatic, std::int32_t target,
                         std::int32_t status, bool& moveToTrash, bool& skipped, const zt::common::TBCCsList* bccList,
                         bool selFolder, const std::string& script) {
    const std::string pfad = msgId + ".001";
    const std::string archivId = zt::common::gibVerzeichnis(pfad);
    const std::string lesefehler = "Fehler beim Lesen der Nachricht aus Sarvo"_w;
    const std::string lesefehlerLog = "Fehler beim Lesen der Nachricht aus Sarvo ("_w;

    ObjectPtr entry;
    std::uint16_t anhaenge = 0;
    if (!zt::server::oeffneEintrag(pfad, account, entry, anhaenge, archivId)) {
        meldeUebernahmeFehler(lesefehler, lesefehlerLog, pfad);
        return false;
    }

    ObjectPtr fields;
    std::uint8_t typ = 0;
    try {
        fields = entry->get("Fields").asObject();
        // The type is the low byte of what the server reports.
        typ = entry->get("Type").asLowByte();
    } catch (const std::exception&) {
        // An unreadable entry is worth a word only to a user who is there to
        // read it: the log of a structure transfer or an interactive start.
        if (StructMode || !automatic) meldeUebernahmeFehler(lesefehler, lesefehlerLog, pfad);
        return false;
    }

    switch (typ) {
        case TypEmail:
        case TypSms:
        case TypSarvoMail:
            return uebernehmeMail(elo, fields, entry, tempFolder, msgId, anhaenge, typ, automatic, target, status,
                                  moveToTrash, skipped, bccList, selFolder, script);
        case TypFax:
        case TypVoice:
        case TypVideo:
        case TypAudio:
            return uebernehmeFax(elo, fields, entry, tempFolder, msgId, typ, automatic, target, status, moveToTrash,
                                 skipped, bccList, selFolder, script);
        default:
            meldeUebernahmeFehler("Dieses Nachrichtenformat wird von dieser Version nicht unterstützt."_w,
                                  "Dieses Nachrichtenformat wird von dieser Version nicht unterstützt ("_w, pfad);
            return false;
    }
}

}  // namespace zt::engine
