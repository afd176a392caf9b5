#pragma once
// The steps of filing an e-mail, SarvoMail or SMS message that handle its
// attachments and the documents that stand for it: the attachment names of
// the .eml mode, the beginning of the web archive, copying each attachment
// and embedding it as an inline picture, the .eml export, saving the web
// archive, and filing the attachments. They work on the working values of
// one message.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/common/temp_files.h"
#include "zettory/common/types.h"
#include "zettory/elo/elo.h"
#include "zettory/engine/dispatch.h"
#include "zettory/engine/filing_state.h"
#include "zettory/engine/mail_filing.h"
#include "zettory/engine/web_archive.h"
#include "zettory/platform/automation.h"

namespace zt::engine {

// One attachment, copied into the temporary folder before anything of its
// message is filed.
struct VorbereiteterAnhang {
    std::string name;             // its name as the message gives it (".txt" added when it has no dot)
    std::filesystem::path datei;  // the copy
    bool eingebettet = false;     // an inline picture in the web archive: not filed on its own
};

// The working values of one message while it is filed. Texts are
// Windows-1252; everything lives for one call of uebernehmeMail.
struct MailArbeit {
    MailArbeit(zt::automation::ObjectPtr eloObjekt, const OffenerEintrag& eintrag, const Ablageauftrag& auftrag);

    zt::automation::ObjectPtr elo;
    zt::automation::ObjectPtr fields;     // the entry's "Fields"
    zt::automation::ObjectPtr entry;      // the entry
    zt::automation::ObjectPtr anhangListe;  // its attachment list, as the opening read it
    std::filesystem::path tempFolder;     // may be replaced while a temporary file is written
    std::string msgId;
    std::uint8_t typ = 2;
    // The target code: ZielGesendet for a sent item, ZielEinzelnachricht for
    // the single message, 0 once a rule has chosen the target.
    std::int32_t ziel = 0;

    std::string dokumentTyp, betreff, text, html, kommentar;
    // What every document of the message carries; the address texts cut to
    // what the index fields take.
    zt::elo::Nachrichtenangaben angaben;
    // The same addresses whole, for the headers of the web archive.
    std::string kopfAn, kopfCc, kopfBcc;
    zt::common::MsgListHead toListe, ccListe;
    const zt::common::TMsgList* bccAdressen = nullptr;  // owned by the BCC list of the run
    bool markiert = false;                                // the entry carries the archived mark
    zt::elo::Ablageweise weise;                           // automatic, sent item, user, script
    // Names of the attachments for the attachment note, each followed by CR.
    std::string anhangNamen;
    // False once an attachment that the note would name could not be filed.
    bool stempelVollstaendig = true;

    zt::common::TExportRec einstellungen;
    std::int32_t outboxBasis = 0;                      // a sent item's base folder, before any override
    std::uint32_t anhangAnzahl = 0;
    std::vector<VorbereiteterAnhang> anhaenge;         // one per attachment, in order
    std::vector<std::int32_t> anhangIds;               // one per attachment, 0 until filed
    std::vector<std::filesystem::path> inlineBilder;   // copies kept until the main document is filed
    bool erstesDokument = true;                        // no document of the message reached filing yet
    std::filesystem::path hauptDatei;                  // the main document's file; none in mode 4
    std::int32_t hauptId = 0;

    // Every temporary file this message made; whatever of them still exists
    // is deleted when the message is done, on every way out.
    zt::common::TempDateien tempDateien;

    bool ergebnis = true;
};

// Reports the failure for the message in the way of the mode and sets its
// result to false.
void meldeMailFehler(Uebernahmefehler fehler, MailArbeit& m);

// Deletes a temporary file of the message that it is done with; the clean-up
// at the end does not try it again.
void loescheTempDatei(MailArbeit& m, const std::filesystem::path& datei);

// Mode 5: the names of every attachment, each followed by CR, into
// anhangNamen. Nothing is copied. Failures leave as exceptions.
void sammleAnhangNamen(MailArbeit& m);

// Begins the web archive of an HTML e-mail: headers from the working values
// (the "StatusTime" field read again for the date), preamble, related part.
std::unique_ptr<WebArchiv> beginneWebArchiv(const MailArbeit& m);

// Copies each attachment into the temporary folder (anhaenge), fixing the
// names of inline pictures and embedding those the HTML text refers to in
// the web archive (web may be null). Nothing is filed. False, after the
// failure was reported, when an attachment cannot be read or copied: then
// nothing of the message may be filed.
bool kopiereAnhaenge(MailArbeit& m, WebArchiv* web);

// Files each copied attachment that is not embedded (not in mode 3), going
// on where an earlier attempt left it, and deletes its copy. A failed filing is
// reported and the next attachment follows.
void legeAnhaengeAb(MailArbeit& m, Ablagestand& stand);

// Files one document of the message at its place (named name there, '' for
// the main document), going on where an earlier attempt left it; the
// keywording dialog opens on the message's first document. The document is
// made by dokument for each store it takes (one more when a copy the archive
// never told of has to be replaced): its additional text goes to the archive
// by move.
bool legeDokumentAb(MailArbeit& m, Ablagestand& stand, std::int32_t stelle, std::string_view name,
                    const std::function<zt::elo::Dokument()>& dokument, std::int32_t& id);

// Mode 5: exports the message as .eml into a new temporary file. Its path,
// or empty after the failure was reported.
std::filesystem::path exportiereEml(MailArbeit& m);

// Finishes the web archive with the message text and the HTML text and
// saves it into a new temporary ".mht" file. Its path; empty when no file
// name could be had. A write failure leaves as an exception.
std::filesystem::path speichereWebArchiv(MailArbeit& m, WebArchiv& web);

}  // namespace zt::engine
