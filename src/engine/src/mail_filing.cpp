#include "zettory/engine/mail_filing.h"

#include <string_view>

#include "zettory/common/dates.h"
#include "zettory/common/markers.h"
#include "zettory/common/paths.h"
#include "zettory/common/rules.h"
#include "zettory/common/settings.h"
#include "zettory/common/strings.h"
#include "zettory/common/temp_files.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/attachments.h"
#include "zettory/engine/dialogs.h"
#include "zettory/engine/state.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/server/server_access.h"

using namespace zt::text::literals;

namespace zt::engine {

using zt::automation::ObjectPtr;
using zt::automation::Value;

namespace {

constexpr std::uint8_t Email = 2, Sms = 4, SarvoMail = 6;

// Modes of the attachment handling.
constexpr std::int32_t MitStempel = 0, AlsLinks = 1, OhneLinks = 2, KeineAnhaenge = 3, NurAnhaenge = 4,
                       AlsEml = 5;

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
    Aufraeumen(MailArbeit& m, common::MsgListHead& to, common::MsgListHead& cc) : m_(m), to_(to), cc_(cc) {}
    ~Aufraeumen() {
        gibListenFrei(to_, cc_);
        for (const auto& datei : m_.tempDateien) common::loescheDatei(datei);
    }
    Aufraeumen(const Aufraeumen&) = delete;
    Aufraeumen& operator=(const Aufraeumen&) = delete;

private:
    MailArbeit& m_;
    common::MsgListHead& to_;
    common::MsgListHead& cc_;
};

}  // namespace

void gibListenFrei(common::MsgListHead& toList, common::MsgListHead& ccList) {
    common::gibMsgListFrei(toList);
    common::gibMsgListFrei(ccList);
}

void meldeUebernahmeFehler(std::string_view boxText, std::string_view logText, std::string_view logId) {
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

void meldeMailFehler(MailFehler fehler, MailArbeit& m) {
    std::string box, log;
    switch (fehler) {
        case MailFehler::Lesen:
            box = "Fehler beim Lesen der Nachricht aus Sarvo";
            log = box + " (";
            break;
        case MailFehler::Anhang:
            box = "Der Anhang konnte nicht übertragen werden"_w;
            log = box + " (";
            break;
        case MailFehler::AnhangElo:
            box = "Fehler beim Speichern der Anhänge in ELO"_w;
            log = box + " (";
            break;
        case MailFehler::Eml:
            box = "Fehler beim Speichern der .eml-Datei";
            log = box + " (";
            break;
        case MailFehler::Elo:
            box = "Fehler beim Speichern in ELO";
            log = box + " (";
            break;
        case MailFehler::Export:
            box = "Der Export konnte nicht durchgeführt werden!"_w;
            log = "Der Export konnte nicht durchgeführt werden ("_w;
            break;
    }
    meldeUebernahmeFehler(box, log, m.msgId);
    m.ergebnis = false;
}

bool uebernehmeMail(ObjectPtr& elo, const ObjectPtr& fields, const ObjectPtr& entry, std::filesystem::path tempFolder,
                    const std::string& msgId, std::uint16_t attachmentCount, std::uint8_t typ, bool automatic,
                    std::int32_t target, std::int32_t status, bool& moveToTrash, bool& skipped,
                    const common::TBCCsList* bccList, bool selFolder, const std::string& script) {
    MailArbeit m;
    m.elo = elo;
    m.fields = fields;
    m.entry = entry;
    m.tempFolder = std::move(tempFolder);
    m.msgId = msgId;
    m.typ = typ;
    m.automatisch = automatic;
    m.skript = script;
    m.anhangAnzahl = attachmentCount;
    std::int32_t ziel = target;

    common::MsgListHead toListe, ccListe;
    const common::TMsgList* bccAdressen = nullptr;
    std::unique_ptr<WebArchiv> web;
    // Declared after the web archive: the files go before the archive object,
    // and both go on every way out.
    Aufraeumen aufraeumen(m, toListe, ccListe);

    // 1. The user, for the per-recipient folders and references.
    skipped = false;
    try {
        m.benutzer = TimerAttr.Account->get("User").asObject()->get("Name").asText();
    } catch (const std::exception&) {
        meldeMailFehler(MailFehler::Lesen, m);
        return false;
    }

    // 2.-4. The type's settings and the overrides of the caller.
    std::int32_t outboxBasis = 0;
    if (ziel == ZielGesendet) {
        m.einstellungen = common::leseTyp(common::OutboxSchluessel);
        outboxBasis = m.einstellungen.stdDest;
    } else {
        m.einstellungen = common::leseTyp(common::gibTypSchluessel(typ));
    }
    moveToTrash = m.einstellungen.MoveToTrash;
    if (ersetztZiel(ziel)) m.einstellungen.stdDest = ziel;
    if (selFolder) m.einstellungen.stdDest = -3;
    if (ersetztStatus(status)) m.einstellungen.Status = status;

    // 5.-6. What SMS and SarvoMail cannot have. The mail item of an e-mail
    // serves only the content ids of its inline pictures and is looked up
    // there, when a picture needs it.
    if (typ != Email) {
        m.einstellungen.HTML = false;
        m.einstellungen.withStamp = false;
        m.einstellungen.stdMethod = KeineAnhaenge;
    }
    m.dokumentTyp = typ == Email ? "eMail" : typ == SarvoMail ? "SarvoMail" : typ == Sms ? "SMS" : "";

    // 7. The fields, as one block: any failure gives up the message.
    try {
        m.betreff = feld(fields, "Subject").asText();
        m.hauptEmpfaenger = feld(fields, "SRTo").asText();
        m.absender = feld(fields, "SRFrom").asText();
        if (ziel == ZielGesendet) {
            if (m.absender.empty()) m.absender = feld(fields, "RoutingID").asText();
        } else if (m.hauptEmpfaenger.empty()) {
            m.hauptEmpfaenger = feld(fields, "RoutingID").asText();
        }
        if (typ == Email) {
            server::leseAdressen(feld(fields, "To"), toListe, m.empfaenger);
            if (toListe && !toListe->value.empty()) m.hauptEmpfaenger = toListe->value;
            server::leseAdressen(feld(fields, "Cc"), ccListe, m.ccText);
            m.bccText = common::sucheBcc(bccList, msgId, bccAdressen);
        }
        if (m.empfaenger.empty()) m.empfaenger = m.hauptEmpfaenger;
        m.text = common::wandleDosZeichen(feld(fields, "Content").asText());
        m.html = feld(fields, "HTML").asText();
        if (auto p = m.html.find(metaText()); p != std::string::npos) m.html.erase(p, metaText().size());
        m.datum = common::gibDatumsteil(feld(fields, "StatusTime").asText());
        m.uhrzeit = common::gibZeitteil(feld(fields, "StatusTime").asText());
        m.marker = common::gibMarkerName(feld(fields, "SymNumber").asInt32());
        m.kommentar = feld(fields, "Comment").asText();
    } catch (const std::exception&) {
        meldeMailFehler(MailFehler::Lesen, m);
        return false;
    }

    // 8. Nothing to handle without attachments, except in the .eml mode,
    // which files the message as it is.
    m.anhangIds.assign(m.anhangAnzahl, 0);
    if (m.anhangAnzahl == 0 && m.einstellungen.stdMethod != AlsEml) m.einstellungen.stdMethod = KeineAnhaenge;

    // 9. The rules decide, or the user.
    if (automatic) {
        bool regelnAn = !(StructMode && F_StructOpt && !F_StructOpt->useRules());
        if (regelnAn) {
            const std::string& regelText = m.text.empty() ? m.html : m.text;
            std::int32_t regelZiel = m.einstellungen.stdDest;
            if (common::pruefeRegeln(m.absender, m.empfaenger, m.betreff, m.ccText, m.bccText, m.marker, regelText,
                                     m.kommentar, regelZiel)) {
                m.einstellungen.stdDest = regelZiel;
                if (regelZiel == -1) {
                    skipped = true;
                    return true;
                }
                if (regelZiel == 0 &&
                    (m.einstellungen.stdMethod == MitStempel || m.einstellungen.stdMethod == AlsLinks)) {
                    m.einstellungen.stdMethod = OhneLinks;
                    m.einstellungen.withStamp = false;
                }
                // A rule's target is where the message goes: no per-recipient
                // folder, no references, no postbox refresh.
                ziel = 0;
            }
        }
    } else {
        OptionenAnfrage anfrage;
        anfrage.attCount = m.anhangAnzahl;
        anfrage.rec = m.einstellungen;
        if (typ != Email || m.html.empty()) {
            anfrage.htmlEnabled = false;
            anfrage.rec.HTML = false;
        }
        if (typ != Email || m.anhangAnzahl == 0) anfrage.rec.withStamp = false;
        if (typ != Email) {
            anfrage.memoEnabled = false;
            anfrage.rec.addMemo = false;
        }
        if (anfrage.rec.stdDest == -3) anfrage.fixedTarget = true;
        OptionenAntwort antwort = dialoge().zeigeOptionen(anfrage);
        if (antwort.ergebnis == ModalErgebnis::Abort) {
            skipped = true;
            return true;
        }
        m.einstellungen = antwort.rec;
        if (m.einstellungen.stdMethod == KeineAnhaenge) m.anhangAnzahl = 0;
        if (selFolder) m.einstellungen.stdDest = -3;
    }
    m.gesendet = ziel == ZielGesendet;

    // 10. The index fields take 128 characters; the rules saw the whole texts.
    common::kuerzeAuf128(m.ccText);
    common::kuerzeAuf128(m.bccText);
    common::kuerzeAuf128(m.empfaenger);
    common::kuerzeAuf128(m.hauptEmpfaenger);

    // 11.-14. Attachments, web archive, .eml.
    if (m.einstellungen.stdMethod == AlsEml) {
        m.einstellungen.HTML = false;
        sammleAnhangNamen(m);
        m.anhangAnzahl = 0;
    }
    if (typ == Email && m.einstellungen.HTML) web = beginneWebArchiv(m);
    if (m.anhangAnzahl > 0 && !speichereAnhaenge(m, web.get())) return false;
    std::filesystem::path hauptDatei;
    if (m.einstellungen.stdMethod == AlsEml) {
        hauptDatei = exportiereEml(m);
        if (hauptDatei.empty()) return false;
    }

    std::int32_t hauptId = 0;
    if (m.einstellungen.stdMethod != NurAnhaenge) {
        // 16.-18. The main document.
        if (m.einstellungen.stdMethod != AlsEml) {
            if (m.einstellungen.HTML && !m.html.empty() && web) {
                hauptDatei = speichereWebArchiv(m, *web);
                web.reset();
            } else {
                hauptDatei = common::schreibeTempDatei(m.text, "txt", m.tempFolder, automatic, false);
                if (!hauptDatei.empty()) m.tempDateien.push_back(hauptDatei);
            }
        }
        std::string memo = m.einstellungen.addMemo ? m.text : std::string();
        if (hauptDatei.empty()) {
            meldeMailFehler(MailFehler::Export, m);
        } else {
            if (!elo::legeInEloAb(m.elo, hauptDatei, m.betreff, m.absender, m.hauptEmpfaenger, m.empfaenger,
                                  m.ccText, m.bccText, m.datum, m.uhrzeit, m.marker, m.einstellungen, m.kommentar,
                                  m.anhangNamen, memo, hauptId, m.dokumentTyp, automatic, m.gesendet, m.benutzer,
                                  EditFirst && m.erstesDokument, m.skript))
                meldeMailFehler(MailFehler::Elo, m);

            // 19. The files are done with; links and references.
            loescheTempDatei(m, hauptDatei);
            for (const auto& bild : m.inlineBilder) loescheTempDatei(m, bild);
            if (m.anhangAnzahl > 0 && hauptId > 0 && m.einstellungen.stdMethod != OhneLinks)
                elo::verknuepfeDokumente(m.elo, hauptId, m.anhangIds, m.anhangAnzahl);
            if (ziel == ZielGesendet && typ == Email && hauptId > 0) {
                // The first recipient's folder holds the document itself.
                if (toListe) elo::fuegeVerweiseEin(m.elo, m.benutzer, outboxBasis, toListe->next.get(), hauptId);
                elo::fuegeVerweiseEin(m.elo, m.benutzer, outboxBasis, ccListe.get(), hauptId);
                elo::fuegeVerweiseEin(m.elo, m.benutzer, outboxBasis, bccAdressen, hauptId);
            }
        }
    }

    // 20. What the user filed into the postbox shows there at once.
    if (!TimerMode && ziel == ZielEinzelnachricht && m.einstellungen.stdDest == 0) elo::aktualisierePostbox(m.elo);
    return m.ergebnis;
}

}  // namespace zt::engine
