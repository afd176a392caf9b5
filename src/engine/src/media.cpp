// Filing fax, voice, video and audio messages: one ELO document made from a
// copy of the message's stored file.
#include "zettory/engine/media.h"

#include <stdexcept>

#include "zettory/common/dates.h"
#include "zettory/common/markers.h"
#include "zettory/common/paths.h"
#include "zettory/common/rules.h"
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

// The working values of one media message while it is filed.
struct MedienArbeit {
    MedienArbeit(const MedienArt& a, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag)
        : art(a), msgId(eintrag.msgId), ziel(auftrag.ziel) {
        weise.automatisch = auftrag.automatisch;
        weise.verschlagworten = EditFirst;
        weise.skript = auftrag.skript;
    }

    const MedienArt& art;
    std::string msgId;
    // The target code: ZielGesendet for a sent item, ZielEinzelnachricht for
    // the single message, 0 once a rule has chosen the target.
    std::int32_t ziel;
    zt::elo::Ablageweise weise;
    zt::common::TExportRec einstellungen;
    MedienFelder felder;
    bool markiert = false;  // the entry carries the archived mark
};

// The type's settings (a sent item's those of "outbox"), the overrides of
// the caller and what a media file allows. Its "MoveToTrash".
bool leseEinstellungen(MedienArbeit& m, const Ablageauftrag& auftrag, std::uint8_t typ) {
    m.einstellungen = einstellungenDesAuftrags(typ, auftrag);
    // A media file is the document itself: no web page, no attachment note,
    // no message text as additional text, nothing to attach.
    m.einstellungen.HTML = false;
    m.einstellungen.withStamp = false;
    m.einstellungen.addMemo = false;
    m.einstellungen.stdMethod = zt::common::anhangModus::KeineAnhaenge;
    return m.einstellungen.MoveToTrash;
}

// The fields, as one block: any failure gives up the message.
bool leseFelder(MedienArbeit& m, const ObjectPtr& fields) {
    const bool gesendet = m.ziel == ZielGesendet;
    MedienFelder& f = m.felder;
    try {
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
        m.markiert = symNumber == zt::server::ArchiviertMarker;
        f.marker = zt::common::gibMarkerName(symNumber);
        f.kommentar = feld(fields, "Comment");
        return true;
    } catch (const automation::Failure&) {
        meldeUebernahmeFehler(Uebernahmefehler::Lesen, m.msgId);
        return false;
    }
}

// Interactive: the user decides in the filing-options dialog. False when
// they give the message up.
bool entscheideImDialog(MedienArbeit& m, bool gewaehlterOrdner) {
    OptionenAnfrage anfrage;
    anfrage.attCount = 0;
    anfrage.rec = m.einstellungen;
    anfrage.htmlEnabled = false;
    anfrage.stampEnabled = false;
    anfrage.memoEnabled = false;
    anfrage.fixedTarget = gewaehlterOrdner;
    OptionenAntwort antwort = dialoge().zeigeOptionen(anfrage);
    if (antwort.ergebnis == ModalErgebnis::Abort) return false;
    // The close box files with the values shown, like OK.
    m.einstellungen = antwort.rec;
    if (gewaehlterOrdner) m.einstellungen.stdDest = zt::common::ablageziel::InEloGewaehlt;
    return true;
}

// Automatic: the first matching rule decides, unless the options of a
// structure transfer switched the rules off. False when it holds the
// message back.
bool entscheideNachRegeln(MedienArbeit& m) {
    if (!regelnAnwenden()) return true;
    const MedienFelder& f = m.felder;
    if (!zt::common::pruefeRegeln(f.absender, f.empfaenger, f.betreff, "", "", f.marker, "", f.kommentar,
                                  m.einstellungen.stdDest))
        return true;
    if (m.einstellungen.stdDest == zt::common::ablageziel::NichtUebernehmen) return false;
    // The rule decided the target: neither the sent-item folders nor the
    // postbox refresh of the single message apply any more.
    m.ziel = 0;
    return true;
}

// The additional text of video and audio messages: their converted text.
std::string leseZusatztext(const MedienArbeit& m, const ObjectPtr& fields) {
    if (!m.art.mitZusatztext) return {};
    try {
        return zt::common::wandleDosZeichen(feld(fields, "Content"));
    } catch (const automation::Failure&) {
        // The additional text is a courtesy; the document is filed without it.
        return {};
    }
}

// The copy of the stored file as the message's one document, going on where
// an earlier attempt left it; a document the archive holds already needs no
// copy. False after the failure was reported.
bool legeMedienDokumentAb(const ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                          MedienArbeit& m) {
    const MedienFelder& f = m.felder;
    Ablagestand stand(elo, m.msgId, m.markiert, nachrichtKennung(f.betreff, f.datum, f.uhrzeit));
    const bool braucheKopie = !stand.gespeichert(Hauptdokument, "");
    TempKopie kopie(braucheKopie ? zt::common::kopiereInTemp(m.msgId, zt::common::alsUncPfad(m.msgId),
                                                             m.art.quellEndung, m.art.zielEndung, auftrag.tempFolder)
                                 : std::filesystem::path());
    const std::string zusatztext = braucheKopie ? leseZusatztext(m, eintrag.fields) : std::string();
    if (braucheKopie && kopie.pfad().empty()) {
        meldeUebernahmeFehler(Uebernahmefehler::Export, m.msgId);
        return false;
    }
    const zt::elo::Dokument dokument{kopie.pfad(), f.betreff, std::string(m.art.dokumentTyp),
                                     f.kommentar,  "",        zusatztext};
    const zt::elo::Nachrichtenangaben angaben{f.absender, f.empfaenger, f.empfaenger, "",
                                              "",         f.datum,      f.uhrzeit,    f.marker};
    std::int32_t neueId = 0;
    if (!stand.lege(Hauptdokument, "", neueId, [&](zt::elo::Dokumentfortschritt& fortschritt, std::int32_t& id) {
            return zt::elo::legeInEloAb(elo, dokument, angaben, m.einstellungen, m.weise, id, &fortschritt);
        })) {
        meldeUebernahmeFehler(Uebernahmefehler::Elo, m.msgId);
        return false;
    }
    return true;
}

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
    MedienArbeit m(*art, eintrag, auftrag);
    folgen.skipped = false;
    if (!leseBenutzer(m.weise.benutzer, m.msgId)) return false;
    folgen.moveToTrash = leseEinstellungen(m, auftrag, eintrag.typ);
    if (!leseFelder(m, eintrag.fields)) return false;

    if (!(auftrag.automatisch ? entscheideNachRegeln(m) : entscheideImDialog(m, auftrag.gewaehlterOrdner))) {
        folgen.skipped = true;
        return true;
    }
    m.weise.gesendet = m.ziel == ZielGesendet;
    const bool ergebnis = legeMedienDokumentAb(elo, eintrag, auftrag, m);

    // What the user filed into the postbox shows there at once, also after a failure.
    if (!TimerMode && m.ziel == ZielEinzelnachricht && m.einstellungen.stdDest == zt::common::ablageziel::Postbox)
        zt::elo::aktualisierePostbox(elo);
    return ergebnis;
}

}  // namespace zt::engine
