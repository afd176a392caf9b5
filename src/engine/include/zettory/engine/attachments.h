#pragma once
// The steps of filing an e-mail, SarvoMail or SMS message that handle its
// attachments and the documents that stand for it: the attachment names of
// the .eml mode, the beginning of the web archive, copying each attachment
// and filing it or embedding it as an inline picture, the .eml export and
// saving the web archive. They work on the working values of one message.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zettory/common/types.h"
#include "zettory/engine/web_archive.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// The working values of one message while it is filed. Texts are
// Windows-1252; everything lives for one call of uebernehmeMail.
struct MailArbeit {
    zt::automation::ObjectPtr elo;
    zt::automation::ObjectPtr fields;     // the entry's "Fields"
    zt::automation::ObjectPtr entry;      // the entry, for its attachments
    std::filesystem::path tempFolder;     // may be replaced while a temporary file is written
    std::string msgId;
    std::uint8_t typ = 2;
    bool automatisch = false;
    bool gesendet = false;                // filed as a sent item (target code -2 after the rules)
    std::string skript;

    std::string benutzer, dokumentTyp, betreff, hauptEmpfaenger, absender, empfaenger;
    std::string ccText, bccText, text, html, datum, uhrzeit, marker, kommentar;
    // Names of the attachments for the attachment note, each followed by CR.
    std::string anhangNamen;

    zt::common::TExportRec einstellungen;
    std::uint16_t anhangAnzahl = 0;
    std::vector<std::int32_t> anhangIds;               // one per attachment, 0 until filed
    std::vector<std::filesystem::path> inlineBilder;   // copies kept until the main document is filed
    bool erstesDokument = true;                        // no document of the message reached filing yet

    // Every temporary file this message made; whatever of them still exists
    // is deleted when the message is done, on every way out.
    std::vector<std::filesystem::path> tempDateien;

    bool ergebnis = true;
};

// The failures reported while a message is filed.
enum class MailFehler {
    Lesen,      // "Fehler beim Lesen der Nachricht aus Sarvo"
    Anhang,     // "Der Anhang konnte nicht übertragen werden"
    AnhangElo,  // "Fehler beim Speichern der Anhänge in ELO"
    Eml,        // "Fehler beim Speichern der .eml-Datei"
    Elo,        // "Fehler beim Speichern in ELO"
    Export,     // "Der Export konnte nicht durchgeführt werden!"
};
// Reports the failure for the message in the way of the mode and sets its
// result to false.
void meldeMailFehler(MailFehler fehler, MailArbeit& m);

// Deletes a temporary file of the message that it is done with; the clean-up
// at the end does not try it again.
void loescheTempDatei(MailArbeit& m, const std::filesystem::path& datei);

// Mode 5: the names of every attachment, each followed by CR, into
// anhangNamen. Nothing is copied. Failures leave as exceptions.
void sammleAnhangNamen(MailArbeit& m);

// Begins the web archive of an HTML e-mail: headers from the working values
// (the "StatusTime" field read again for the date), preamble, related part.
std::unique_ptr<WebArchiv> beginneWebArchiv(const MailArbeit& m);

// Copies each attachment into the temporary folder and files it, or embeds
// it in the web archive (web may be null) as an inline picture. Reports its
// failures. False when the message's filing must end here (an attachment
// could not be read); true to go on, with ergebnis false after a reported
// failure.
bool speichereAnhaenge(MailArbeit& m, WebArchiv* web);

// Mode 5: exports the message as .eml into a new temporary file. Its path,
// or empty after the failure was reported.
std::filesystem::path exportiereEml(MailArbeit& m);

// Finishes the web archive with the message text and the HTML text and
// saves it into a new temporary ".mht" file. Its path; empty when no file
// name could be had. A write failure leaves as an exception.
std::filesystem::path speichereWebArchiv(MailArbeit& m, WebArchiv& web);

}  // namespace zt::engine
