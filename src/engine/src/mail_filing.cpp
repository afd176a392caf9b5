#include "zettory/engine/mail_filing.h"

#include <string_view>
#include <utility>

#include "zettory/common/dates.h"
#include "zettory/common/markers.h"
#include "zettory/common/paths.h"
#include "zettory/common/rules.h"
#include "zettory/common/strings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/attachments.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/state.h"
#include "zettory/engine/unfiled_messages.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;
using zt::automation::Value;

namespace anhangModus = common::anhangModus;
namespace ablageziel = common::ablageziel;
using common::TypEmail;
using common::TypSarvoMail;
using common::TypSms;

namespace {

Value feld(const ObjectPtr& fields, std::string_view name) {
    return fields->call("Item", {Value(name)}).asObject()->get("Value");
}

// The exact META text the server puts in front of an HTML body; it claims
// UTF-8, which the body is not once it is filed.
std::string_view metaText() {
    return "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">";
}

// Whatever of the message's temporary files and lists still exists goes
// when the call ends, whichever way it ends.
class Aufraeumen {
public:
    explicit Aufraeumen(MailArbeit& m) : m_(m) {}
    ~Aufraeumen() {
        gibListenFrei(m_.toListe, m_.ccListe);
        for (const auto& datei : m_.tempDateien) common::loescheDatei(datei);
    }
    Aufraeumen(const Aufraeumen&) = delete;
    Aufraeumen& operator=(const Aufraeumen&) = delete;

private:
    MailArbeit& m_;
};

// The type's settings (a sent item's those of "outbox") and the overrides
// of the caller. Its "MoveToTrash".
bool leseEinstellungen(MailArbeit& m, const Ablageauftrag& auftrag) {
    m.einstellungen = einstellungenDesAuftrags(m.typ, auftrag, m.ziel == ZielGesendet ? &m.outboxBasis : nullptr);
    return m.einstellungen.MoveToTrash;
}

// What the type allows. The mail item of an e-mail serves only the content
// ids of its inline pictures and is looked up there, when a picture needs it
// (kopiereAnhaenge).
void passeAnTyp(MailArbeit& m) {
    if (m.typ != TypEmail) {
        // SMS and SarvoMail have no web page and no attachments.
        m.einstellungen.HTML = false;
        m.einstellungen.withStamp = false;
        m.einstellungen.stdMethod = anhangModus::KeineAnhaenge;
    }
    m.dokumentTyp = m.typ == TypEmail ? "eMail" : m.typ == TypSarvoMail ? "SarvoMail" : m.typ == TypSms ? "SMS" : "";
}

// The fields, as one block: any failure gives up the message.
bool leseFelder(MailArbeit& m, const common::TBCCsList* bccListe) {
    auto& a = m.angaben;
    try {
        m.betreff = feld(m.fields, "Subject").asText();
        a.hauptEmpfaenger = feld(m.fields, "SRTo").asText();
        a.absender = feld(m.fields, "SRFrom").asText();
        if (m.ziel == ZielGesendet) {
            if (a.absender.empty()) a.absender = feld(m.fields, "RoutingID").asText();
        } else if (a.hauptEmpfaenger.empty()) {
            a.hauptEmpfaenger = feld(m.fields, "RoutingID").asText();
        }
        if (m.typ == TypEmail) {
            server::leseAdressen(feld(m.fields, "To"), m.toListe, a.empfaenger);
            if (m.toListe && !m.toListe->value.empty()) a.hauptEmpfaenger = m.toListe->value;
            server::leseAdressen(feld(m.fields, "Cc"), m.ccListe, a.cc);
            a.bcc = common::sucheBcc(bccListe, m.msgId, m.bccAdressen);
        }
        if (a.empfaenger.empty()) a.empfaenger = a.hauptEmpfaenger;
        m.text = common::wandleDosZeichen(feld(m.fields, "Content").asText());
        m.html = feld(m.fields, "HTML").asText();
        if (auto p = m.html.find(metaText()); p != std::string::npos) m.html.erase(p, metaText().size());
        a.datum = common::gibDatumsteil(feld(m.fields, "StatusTime").asText());
        a.uhrzeit = common::gibZeitteil(feld(m.fields, "StatusTime").asText());
        const std::int32_t symNumber = feld(m.fields, "SymNumber").asInt32();
        m.markiert = symNumber == server::ArchiviertMarker;
        a.marker = common::gibMarkerName(symNumber);
        m.kommentar = feld(m.fields, "Comment").asText();
        return true;
    } catch (const automation::Failure&) {
        meldeMailFehler(Uebernahmefehler::Lesen, m);
        return false;
    }
}

// Automatic: the first matching rule decides. False when it holds the
// message back.
bool entscheideNachRegeln(MailArbeit& m) {
    if (!regelnAnwenden()) return true;
    const auto& a = m.angaben;
    const std::string& regelText = m.text.empty() ? m.html : m.text;
    std::int32_t regelZiel = m.einstellungen.stdDest;
    if (!common::pruefeRegeln(a.absender, a.empfaenger, m.betreff, a.cc, a.bcc, a.marker, regelText, m.kommentar,
                              regelZiel))
        return true;
    m.einstellungen.stdDest = regelZiel;
    if (regelZiel == ablageziel::NichtUebernehmen) return false;
    if (regelZiel == ablageziel::Postbox &&
        (m.einstellungen.stdMethod == anhangModus::MitStempel || m.einstellungen.stdMethod == anhangModus::AlsLinks)) {
        m.einstellungen.stdMethod = anhangModus::OhneLinks;
        m.einstellungen.withStamp = false;
    }
    // A rule's target is where the message goes: no per-recipient folder, no
    // references, no postbox refresh.
    m.ziel = 0;
    return true;
}

// Interactive: the user decides in the filing-options dialog. False when
// they give the message up.
bool entscheideImDialog(MailArbeit& m, bool gewaehlterOrdner) {
    OptionenAnfrage anfrage;
    anfrage.attCount = m.anhangAnzahl;
    anfrage.rec = m.einstellungen;
    if (m.typ != TypEmail || m.html.empty()) {
        anfrage.htmlEnabled = false;
        anfrage.rec.HTML = false;
    }
    if (m.typ != TypEmail || m.anhangAnzahl == 0) anfrage.rec.withStamp = false;
    if (m.typ != TypEmail) {
        anfrage.memoEnabled = false;
        anfrage.rec.addMemo = false;
    }
    if (anfrage.rec.stdDest == ablageziel::InEloGewaehlt) anfrage.fixedTarget = true;
    OptionenAntwort antwort = dialoge().zeigeOptionen(anfrage);
    if (antwort.ergebnis == ModalErgebnis::Abort) return false;
    m.einstellungen = antwort.rec;
    if (m.einstellungen.stdMethod == anhangModus::KeineAnhaenge) m.anhangAnzahl = 0;
    if (gewaehlterOrdner) m.einstellungen.stdDest = ablageziel::InEloGewaehlt;
    return true;
}

// The index fields take 128 characters; the rules saw the whole texts, and
// so do the headers of the web archive.
void kuerzeIndexTexte(MailArbeit& m) {
    auto& a = m.angaben;
    m.kopfAn = a.hauptEmpfaenger;
    m.kopfCc = a.cc;
    m.kopfBcc = a.bcc;
    common::kuerzeAuf128(a.cc);
    common::kuerzeAuf128(a.bcc);
    common::kuerzeAuf128(a.empfaenger);
    common::kuerzeAuf128(a.hauptEmpfaenger);
}

// The file that stands for the message: the .eml, the web archive or the
// message text. Empty after the failure was reported.
std::filesystem::path erstelleHauptdokument(MailArbeit& m, std::unique_ptr<WebArchiv>& web) {
    if (m.einstellungen.stdMethod == anhangModus::AlsEml) return exportiereEml(m);
    std::filesystem::path datei;
    if (m.einstellungen.HTML && !m.html.empty() && web) {
        datei = speichereWebArchiv(m, *web);
        web.reset();
    } else {
        datei = common::schreibeTempDatei(m.text, "txt", m.tempFolder, m.weise.automatisch, false);
        if (!datei.empty()) m.tempDateien.merke(datei);
    }
    if (datei.empty()) meldeMailFehler(Uebernahmefehler::Export, m);
    return datei;
}

// Everything that is made on this machine, before anything is filed: a
// message that fails here leaves nothing in the archive.
bool bereiteVor(MailArbeit& m, std::unique_ptr<WebArchiv>& web) {
    if (m.einstellungen.stdMethod == anhangModus::AlsEml) {
        m.einstellungen.HTML = false;
        sammleAnhangNamen(m);
        m.anhangAnzahl = 0;
    }
    if (m.typ == TypEmail && m.einstellungen.HTML) web = beginneWebArchiv(m);
    if (m.anhangAnzahl > 0 && !kopiereAnhaenge(m, web.get())) return false;
    if (m.einstellungen.stdMethod == anhangModus::NurAnhaenge) {
        // Only the attachments are filed: without any, the message would be
        // marked with nothing of it in the archive.
        if (m.anhangAnzahl > 0) return true;
        meldeMailFehler(Uebernahmefehler::Export, m);
        return false;
    }
    m.hauptDatei = erstelleHauptdokument(m, web);
    return !m.hauptDatei.empty();
}

// The additional text of the main document: the message text. It can be
// as long as the message and its file is written by now, so it goes to the
// archive by move, never copied; a document stored once more (a copy the
// archive never told of, replaced) reads it from the message again.
std::string zusatztext(MailArbeit& m, bool& gegeben) {
    if (!m.einstellungen.addMemo) return {};
    if (!std::exchange(gegeben, true)) return std::move(m.text);
    return common::wandleDosZeichen(feld(m.fields, "Content").asText());
}

// The main document, then its files go.
void legeHauptdokumentAb(MailArbeit& m, Ablagestand& stand) {
    if (m.hauptDatei.empty()) return;
    bool gegeben = false;
    const auto dokument = [&] {
        elo::Dokument d{m.hauptDatei, m.betreff, m.dokumentTyp, m.kommentar, m.anhangNamen, zusatztext(m, gegeben)};
        d.stempelVollstaendig = m.stempelVollstaendig;
        return d;
    };
    if (!legeDokumentAb(m, stand, Hauptdokument, "", dokument, m.hauptId)) meldeMailFehler(Uebernahmefehler::Elo, m);
    loescheTempDatei(m, m.hauptDatei);
    for (const auto& bild : m.inlineBilder) loescheTempDatei(m, bild);
}

// The key of the reference for one recipient of one address list: the same
// address in two lists gets two references, as in a filing without breaks.
std::string verweisSchluessel(std::string_view liste, std::string_view empfaenger) {
    std::string schluessel(liste);
    schluessel += ':';
    schluessel += empfaenger;
    return schluessel;
}

// The attachments linked to the main document and, for a sent e-mail,
// references in the folders of the further recipients. Each link and
// reference is recorded once its call succeeded: a later attempt makes only
// the missing ones.
void verknuepfeUndVerweise(MailArbeit& m, Ablagestand& stand) {
    if (m.hauptId <= 0) return;
    if (m.anhangAnzahl > 0 && m.einstellungen.stdMethod != anhangModus::OhneLinks) {
        std::vector<std::int32_t> ids = m.anhangIds;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (stand.verknuepft(static_cast<std::int32_t>(i))) ids[i] = 0;
        elo::verknuepfeDokumente(m.elo, m.hauptId, ids, m.anhangAnzahl,
                                 [&](std::size_t i) { stand.notiereVerknuepft(static_cast<std::int32_t>(i)); });
    }
    if (m.ziel != ZielGesendet || m.typ != TypEmail) return;
    const auto verweise = [&](std::string_view liste, const common::TMsgList* empfaenger) {
        const elo::Verweisbuch buch{
            [&](std::string_view e) { return stand.verwiesen(verweisSchluessel(liste, e)); },
            [&](std::string_view e) { stand.notiereVerwiesen(verweisSchluessel(liste, e)); }};
        elo::fuegeVerweiseEin(m.elo, m.weise.benutzer, m.outboxBasis, empfaenger, m.hauptId, &buch);
    };
    // The first recipient's folder holds the document itself.
    if (m.toListe) verweise("An", m.toListe->next.get());
    verweise("Cc", m.ccListe.get());
    verweise("Bcc", m.bccAdressen);
}

}  // namespace

void gibListenFrei(common::MsgListHead& toList, common::MsgListHead& ccList) {
    common::gibMsgListFrei(toList);
    common::gibMsgListFrei(ccList);
}

namespace {

// The text of the box, and the log line's start (the text without a closing
// "!", then " (").
std::pair<std::string, std::string> fehlertexte(Uebernahmefehler fehler) {
    const auto mitKlammer = [](std::string text) {
        std::string log = text + " (";
        return std::pair{std::move(text), std::move(log)};
    };
    switch (fehler) {
        case Uebernahmefehler::Lesen: return mitKlammer("Fehler beim Lesen der Nachricht aus Sarvo");
        case Uebernahmefehler::Anhang: return mitKlammer("Der Anhang konnte nicht übertragen werden"_w);
        case Uebernahmefehler::AnhangElo: return mitKlammer("Fehler beim Speichern der Anhänge in ELO"_w);
        case Uebernahmefehler::Eml: return mitKlammer("Fehler beim Speichern der .eml-Datei");
        case Uebernahmefehler::Elo: return mitKlammer("Fehler beim Speichern in ELO");
        case Uebernahmefehler::Export:
            return {"Der Export konnte nicht durchgeführt werden!"_w, "Der Export konnte nicht durchgeführt werden ("_w};
        case Uebernahmefehler::Format:
            return {"Dieses Nachrichtenformat wird von dieser Version nicht unterstützt."_w,
                    "Dieses Nachrichtenformat wird von dieser Version nicht unterstützt ("_w};
    }
    return {};
}

}  // namespace

std::string uebernahmeFehlertext(Uebernahmefehler fehler) { return fehlertexte(fehler).first; }

void meldeUebernahmeFehler(Uebernahmefehler fehler, std::string_view logId) {
    const auto [boxText, logText] = fehlertexte(fehler);
    notiereFehlergrund(boxText);
    if (StructMode) {
        if (!F_Transfer) return;
        std::string zeile(logText);
        zeile += logId;
        zeile += ", Archiv ";
        zeile += F_Transfer->currentArchive();
        zeile += ")";
        F_Transfer->schreibeLog(zeile);
    } else if (!TimerMode) {
        zt::platform::ui().message(boxText);
    }
}

void meldeMailFehler(Uebernahmefehler fehler, MailArbeit& m) {
    meldeUebernahmeFehler(fehler, m.msgId);
    m.ergebnis = false;
}

MailArbeit::MailArbeit(ObjectPtr eloObjekt, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag)
    : elo(std::move(eloObjekt)),
      fields(eintrag.fields),
      entry(eintrag.entry),
      anhangListe(eintrag.anhangListe),
      tempFolder(auftrag.tempFolder),
      msgId(eintrag.msgId),
      typ(eintrag.typ),
      ziel(auftrag.ziel),
      anhangAnzahl(eintrag.anhangAnzahl) {
    weise.automatisch = auftrag.automatisch;
    weise.skript = auftrag.skript;
}

bool uebernehmeMail(ObjectPtr& elo, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag,
                    Ablagefolgen& folgen) {
    MailArbeit m(elo, eintrag, auftrag);
    std::unique_ptr<WebArchiv> web;
    // Declared after the web archive: the files go before the archive object,
    // and both go on every way out.
    Aufraeumen aufraeumen(m);

    folgen.skipped = false;
    if (!leseBenutzer(m.weise.benutzer, m.msgId)) return false;
    folgen.moveToTrash = leseEinstellungen(m, auftrag);
    passeAnTyp(m);
    if (!leseFelder(m, auftrag.bccListe)) return false;

    // Nothing to handle without attachments, except in the .eml mode, which
    // files the message as it is.
    m.anhangIds.assign(m.anhangAnzahl, 0);
    if (m.anhangAnzahl == 0 && m.einstellungen.stdMethod != anhangModus::AlsEml)
        m.einstellungen.stdMethod = anhangModus::KeineAnhaenge;

    // The rules decide, or the user.
    if (!(auftrag.automatisch ? entscheideNachRegeln(m) : entscheideImDialog(m, auftrag.gewaehlterOrdner))) {
        folgen.skipped = true;
        return true;
    }
    m.weise.gesendet = m.ziel == ZielGesendet;
    kuerzeIndexTexte(m);

    if (!bereiteVor(m, web)) return false;
    Ablagestand stand(m.elo, m.msgId, m.markiert, nachrichtKennung(m.betreff, m.angaben.datum, m.angaben.uhrzeit));
    legeAnhaengeAb(m, stand);
    legeHauptdokumentAb(m, stand);
    verknuepfeUndVerweise(m, stand);

    // What the user filed into the postbox shows there at once.
    if (!TimerMode && m.ziel == ZielEinzelnachricht && m.einstellungen.stdDest == ablageziel::Postbox) elo::aktualisierePostbox(m.elo);
    return m.ergebnis;
}

}  // namespace zt::engine
