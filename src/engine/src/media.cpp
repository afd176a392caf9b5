// Filing fax, voice, video and audio messages: one ELO document made from a
// copy of the message's stored file.
#include "zettory/engine/media.h"

#include <stdexcept>

#include "zettory/common/dates.h"
#include "zettory/common/markers.h"
#include "zettory/common/paths.h"
#include "zettory/common/rules.h"
#include "zettory/common/settings.h"
#include "zettory/common/stored_files.h"
#include "zettory/common/strings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/filing_state.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/mail_filing.h"
#include "zettory/engine/state.h"
#include "zettory/server/server_access.h"

namespace zt::engine {

using zt::automation::ObjectPtr;

namespace {

constexpr MedienArt Fax{"Fax", ".001", "tif", false};
constexpr MedienArt Voice{"Voice", ".001", "wav", false};
constexpr MedienArt Video{"Video", ".$01", "avi", true};
constexpr MedienArt Audio{"Audio", ".$01", "wav", true};

std::string feld(const ObjectPtr& fields, std::string_view name) {
    return fields->call("Item", {automation::Value(name)}).asObject()->get("Value").asText();
}

// The copy lives only for one filing attempt, whatever way the call is left.
class TempKopie {
public:
    explicit TempKopie(std::filesystem::path pfad) : pfad_(std::move(pfad)) {}
    ~TempKopie() {
        if (!pfad_.empty()) zt::common::loescheDatei(pfad_);
    }
    TempKopie(const TempKopie&) = delete;
    TempKopie& operator=(const TempKopie&) = delete;
    const std::filesystem::path& pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

// The message's fields as they are filed.
struct MedienFelder {
    std::string betreff, empfaenger, absender, datum, uhrzeit, marker, kommentar;
};

MedienFelder leseFelder(const ObjectPtr& fields, bool gesendet, bool& markiert) {
    MedienFelder f;
    f.betreff = feld(fields, "Subject");
    f.empfaenger = feld(fields, "SRTo");
    f.absender = feld(fields, "SRFrom");
    // The routing id names the other party when the server left it out.
    if (gesendet) {
        if (f.absender.empty()) f.absender = feld(fields, "RoutingID");
    } else if (f.empfaenger.empty()) {
        f.empfaenger = feld(fields, "RoutingID");
    }
    if (f.betreff.empty()) f.betreff = gesendet ? f.empfaenger : f.absender;
    const std::string zeit = feld(fields, "StatusTime");
    f.datum = zt::common::gibDatumsteil(zeit);
    f.uhrzeit = zt::common::gibZeitteil(zeit);
    const std::int32_t symNumber =
        fields->call("Item", {automation::Value("SymNumber")}).asObject()->get("Value").asInt32();
    markiert = symNumber == zt::server::ArchiviertMarker;
    f.marker = zt::common::gibMarkerName(symNumber);
    f.kommentar = feld(fields, "Comment");
    return f;
}

// In a structure transfer the options window may switch the rules off.
bool regelnAnwenden() { return !(StructMode && F_StructOpt && !F_StructOpt->useRules()); }

}  // namespace

const MedienArt* gibMedienArt(std::uint8_t typ) {
    switch (typ) {
        case zt::common::TypFax: return &Fax;
        case zt::common::TypVoice: return &Voice;
        case zt::common::TypVideo: return &Video;
        case zt::common::TypAudio: return &Audio;
        default: return nullptr;
    }
}

bool uebernehmeFax(ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                   Ablagefolgen& folgen) {
    const MedienArt* art = gibMedienArt(eintrag.typ);
    if (!art) return false;
    const std::string& msgId = eintrag.msgId;
    std::int32_t target = auftrag.ziel;
    bool ergebnis = true;
    folgen.skipped = false;
    const std::string uncPfad = zt::common::alsUncPfad(msgId);

    zt::elo::Ablageweise weise;
    weise.automatisch = auftrag.automatisch;
    weise.verschlagworten = EditFirst;
    weise.skript = auftrag.skript;
    try {
        weise.benutzer = TimerAttr.Account->get("User").asObject()->get("Name").asText();
    } catch (const automation::Failure&) {
        meldeUebernahmeFehler(Uebernahmefehler::Lesen, msgId);
        return false;
    }

    const bool gesendet = target == ZielGesendet;
    zt::common::TExportRec einstellungen =
        zt::common::leseTyp(gesendet ? zt::common::OutboxSchluessel : zt::common::gibTypSchluessel(eintrag.typ));
    folgen.moveToTrash = einstellungen.MoveToTrash;
    if (ersetztZiel(target)) einstellungen.stdDest = target;
    if (auftrag.gewaehlterOrdner) einstellungen.stdDest = zt::common::ablageziel::InEloGewaehlt;
    if (ersetztStatus(auftrag.status)) einstellungen.Status = auftrag.status;
    // A media file is the document itself: no web page, no attachment note,
    // no message text as additional text, nothing to attach.
    einstellungen.HTML = false;
    einstellungen.withStamp = false;
    einstellungen.addMemo = false;
    einstellungen.stdMethod = zt::common::anhangModus::KeineAnhaenge;

    MedienFelder f;
    bool markiert = false;
    try {
        f = leseFelder(eintrag.fields, gesendet, markiert);
    } catch (const automation::Failure&) {
        meldeUebernahmeFehler(Uebernahmefehler::Lesen, msgId);
        return false;
    }

    if (!auftrag.automatisch) {
        OptionenAnfrage anfrage;
        anfrage.attCount = 0;
        anfrage.rec = einstellungen;
        anfrage.htmlEnabled = false;
        anfrage.stampEnabled = false;
        anfrage.memoEnabled = false;
        anfrage.fixedTarget = auftrag.gewaehlterOrdner;
        OptionenAntwort antwort = dialoge().zeigeOptionen(anfrage);
        if (antwort.ergebnis == ModalErgebnis::Abort) {
            folgen.skipped = true;
            return true;
        }
        // The close box files with the values shown, like OK.
        einstellungen = antwort.rec;
        if (auftrag.gewaehlterOrdner) einstellungen.stdDest = zt::common::ablageziel::InEloGewaehlt;
    } else if (regelnAnwenden()) {
        if (zt::common::pruefeRegeln(f.absender, f.empfaenger, f.betreff, "", "", f.marker, "", f.kommentar,
                                     einstellungen.stdDest)) {
            if (einstellungen.stdDest == zt::common::ablageziel::NichtUebernehmen) {
                folgen.skipped = true;
                return true;
            }
            // The rule decided the target: neither the sent-item folders nor
            // the postbox refresh of the single message apply any more.
            target = 0;
        }
    }
    weise.gesendet = target == ZielGesendet;

    // The filing goes on where an earlier attempt left it; a document the
    // archive holds already needs no copy of the stored file.
    Ablagestand stand(elo, msgId, markiert, nachrichtKennung(f.betreff, f.datum, f.uhrzeit));
    const bool braucheKopie = !stand.gespeichert(Hauptdokument, "");
    TempKopie kopie(braucheKopie ? zt::common::kopiereInTemp(msgId, uncPfad, art->quellEndung, art->zielEndung,
                                                             auftrag.tempFolder)
                                 : std::filesystem::path());

    std::string zusatztext;
    if (braucheKopie && art->mitZusatztext) {
        try {
            zusatztext = zt::common::wandleDosZeichen(feld(eintrag.fields, "Content"));
        } catch (const automation::Failure&) {
            // The additional text is a courtesy; the document is filed without it.
            zusatztext.clear();
        }
    }

    if (!braucheKopie || !kopie.pfad().empty()) {
        const zt::elo::Dokument dokument{kopie.pfad(), f.betreff, std::string(art->dokumentTyp),
                                         f.kommentar,  "",        zusatztext};
        const zt::elo::Nachrichtenangaben angaben{f.absender, f.empfaenger, f.empfaenger, "",
                                                  "",         f.datum,      f.uhrzeit,    f.marker};
        std::int32_t neueId = 0;
        if (!stand.lege(Hauptdokument, "", neueId, [&](zt::elo::Dokumentfortschritt& fortschritt, std::int32_t& id) {
                return zt::elo::legeInEloAb(elo, dokument, angaben, einstellungen, weise, id, &fortschritt);
            })) {
            ergebnis = false;
            meldeUebernahmeFehler(Uebernahmefehler::Elo, msgId);
        }
    } else {
        ergebnis = false;
        meldeUebernahmeFehler(Uebernahmefehler::Export, msgId);
    }

    if (!TimerMode && target == ZielEinzelnachricht && einstellungen.stdDest == zt::common::ablageziel::Postbox)
        zt::elo::aktualisierePostbox(elo);
    return ergebnis;
}

}  // namespace zt::engine
