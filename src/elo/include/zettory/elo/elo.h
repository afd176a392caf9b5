#pragma once
// Access to the archive client (ELO) through its automation object: the
// connection and its probes, the postbox line, filing one document, the
// per-recipient, reference and structure folders, and the export of
// follow-ups and activities as server tasks. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"

namespace zt::elo {

using zt::automation::ObjectPtr;

// ELO's object types: from this one on an object is a document (and a new
// document is prepared with it); the folder levels lie below.
inline constexpr std::int64_t DokumentTyp = 254;

// The ELO path delimiter when ELO names none: the inverted question mark.
inline constexpr char StandardTrenner = '\xBF';

// True when the object was made for the professional client; set anew by
// every verbindeElo.
extern bool istProfessional;
// Whether the client of this "Version" takes its access lists through ObjAcl
// (the newer clients) rather than ChangeObjAcl; depends on istProfessional.
bool neueAclMethode(std::int64_t version);
// Index values the user typed in the keywording dialog, by field number;
// written into the documents filed after it.
extern std::array<std::string, 50> IndexWerte;

// --- connection, probes and postbox -------------------------------------------

// Creates the automation object of the active client into elo and tests that
// a user is logged on.
bool verbindeElo(ObjectPtr& elo, bool silent);
bool pruefeEloVersion(const ObjectPtr& elo, bool silent);
bool eloErreichbar(const ObjectPtr& elo);
// True while ELO shows an edit dialog, and when it cannot be asked.
bool eloDialogOffen(const ObjectPtr& elo);
bool istPostboxAnsicht(const ObjectPtr& elo);
// The postbox line found selected, -1 for none.
std::int32_t gibPostboxZeile(const ObjectPtr& elo);
void waehlePostboxZeile(const ObjectPtr& elo, std::int32_t zeile);
void aktualisierePostbox(const ObjectPtr& elo);
char gibTrenner(const ObjectPtr& elo);
// The part after the last delimiter (a delimiter at the very end is dropped
// first). An empty text, or a last delimiter beyond the 256th character,
// raises zt::automation::RangeError.
std::string letzterTeil(std::string_view text, char trenner);
void loescheIndexWerte();

// --- filing one document -------------------------------------------------------

// The document to file: its file and what is written on it alone.
struct Dokument {
    std::filesystem::path datei;  // the file stored in the postbox
    std::string kurzname;         // ObjShort
    std::string dokumentTyp;      // index field TypeID; "Mailanhang" marks an attachment
    std::string kommentar;        // comment note; '' for none
    std::string anhangNamen;      // stamp note: names, each followed by CR; '' for none
    std::string zusatztext;       // ObjMemo; '' for none
};

// The values of the message that every document of it carries.
struct Nachrichtenangaben {
    std::string absender;         // index field FromID
    std::string hauptEmpfaenger;  // names the per-recipient folder of a sent item
    std::string empfaenger;       // index field ToID
    std::string cc;               // index field CcID
    std::string bcc;              // index field BccID
    std::string datum;            // ObjXDate
    std::string uhrzeit;          // index field TimeID
    std::string marker;           // index field MarkerID
};

// How a document is filed.
struct Ablageweise {
    bool automatisch = false;     // no folder dialog, no message
    bool gesendet = false;        // a sent item: per-recipient folder, restore step
    std::string benutzer;         // the user level of the per-recipient folder
    bool verschlagworten = false; // ELO's keywording dialog and the remembered index values
    std::string skript;           // ELO script run at the end; '' for none
};

// Files one file as an ELO document; true when it was filed. The settings are
// read and written back (mask, target actually used); neueId receives the id
// of the filed document and keeps its value when the document stays in the
// postbox or was not moved.
bool legeInEloAb(const ObjectPtr& elo, const Dokument& dokument, const Nachrichtenangaben& angaben,
                 zt::common::TExportRec& einstellungen, const Ablageweise& weise, std::int32_t& neueId);

// Links the first anzahl attachments to the main document; a failing link is
// passed over, and so is an attachment that has no document (id 0).
void verknuepfeDokumente(const ObjectPtr& elo, std::int32_t hauptId, const std::vector<std::int32_t>& anhangIds,
                         std::uint32_t anzahl);

// --- folders and references ----------------------------------------------------------

// The folder of a recipient below base / user [/ initial letter]; -1 on failure.
std::int32_t gibStrukturOrdner(const ObjectPtr& elo, std::string_view benutzer, std::string_view empfaenger,
                               std::int32_t basis);
// References to the document in the folders of the further recipients.
void fuegeVerweiseEin(const ObjectPtr& elo, std::string_view benutzer, std::int32_t basis,
                      const zt::common::TMsgList* empfaenger, std::int32_t dokumentId);
// The folder of that name below parent, made when missing; 0 on error, a
// negative number that ELO reports (-1: the archive is too deep).
std::int32_t gibOrdner(const ObjectPtr& elo, std::int32_t parent, std::string_view name);

// A name as one level of an ELO path: the delimiter cannot appear in it, or
// the path would lead into another folder.
std::string alsOrdnername(std::string_view name, char trenner);

// --- follow-ups and activities as server tasks -------------------------------------

void exportiereWiedervorlagen(const ObjectPtr& elo, bool useWorkflow, bool useWv, ObjectPtr& account);

}  // namespace zt::elo
