#pragma once
// Access to the archive client (ELO) through its automation object: the
// connection and its probes, the postbox line, filing one document, the
// per-recipient, reference and structure folders, and the export of
// follow-ups and activities as server tasks. Texts are Windows-1252.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
// a user is logged on. Unless silent, a failure is shown: "Bitte starten Sie
// ELO" when no client is there, the registry's own failure when the client's
// keys cannot be read, "Bitte melden Sie sich an ELO an" when nobody is.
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
    // False while an attachment that the stamp note would name is not in the
    // archive: the note, and what follows it, wait for a later attempt, so
    // that it names every attachment once they are all filed.
    bool stempelVollstaendig = true;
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

// The steps of filing one document, in their order; each is done once. A
// filing that was broken off goes on after the last step done, so that the
// archive never receives the document a second time. The filing journal
// keeps their numbers.
enum class Ablageschritt : std::uint8_t {
    Keiner = 0,   // nothing of it in the archive
    Gespeichert,  // its file waits in the postbox
    AmZiel,       // moved to its target, or kept in the postbox as the target says
    Gestempelt,   // the stamp note added
    Kommentiert,  // the comment note added
    Berechtigt,   // the folder's access list given, or tried: a failure there is passed over
    Fertig,       // nothing left to do, the script included
};

// Where the filing of one document stands, for a filing that goes on from an
// earlier attempt, and who hears of each step right after it was done.
struct Dokumentfortschritt {
    Ablageschritt schritt = Ablageschritt::Keiner;  // the last step done
    // The document's id from the store on; 0 while the archive has not told it.
    std::int32_t id = 0;
    // From AmZiel on: the target it went to (the settings' stdDest after the
    // move; 0 when it stays in the postbox).
    std::int32_t ziel = 0;
    // Set by a filing that ends because the archive holds the document but
    // never told its id, and it cannot be found where it was filed.
    bool unauffindbar = false;
    // For a document whose id was never told and that is looked up by what
    // the filing wrote on it: the ids the other documents of its message
    // hold, and how many documents of the message under its name are looked
    // up so (itself included). Two attachments of one name carry the same
    // values: which of the two documents is which does not matter.
    std::vector<std::int32_t> vergeben;
    int gesucht = 1;
    // Set while the step told must be on disk before the archive is asked to
    // change anything more: the document's id once it is stored, before a
    // move could take it out of the postbox, so that after a power failure
    // it is never looked for among documents that look alike.
    bool festschreiben = false;
    std::function<void(const Dokumentfortschritt&)> notiere;
};

// CollectChildList of this code lists the documents that wait in the postbox.
inline constexpr std::int32_t PostboxListe = -1;

// Files one file as an ELO document; true when it was filed. The settings are
// read and written back (mask, target actually used); neueId receives the id
// of the filed document and keeps its value when the document stays in the
// postbox or was not moved.
//
// With fortschritt, the filing goes on after the step it names and reports
// every step it does; the store is reported before its id is asked. A
// document that waits in the postbox is moved, one at its target gets what
// it lacks. A document whose id the archive never told is looked up by what
// the filing wrote on it: in the postbox, else where it was filed (its
// folder, or among the documents without a folder); one stored earlier that
// has left the postbox goes on from its target. When it cannot be found the
// filing ends false and the id stays 0. A move that fails (not above 0) ends
// the filing false before the notes: the document waits in the postbox for
// the next attempt.
//
// The document is taken by value: its additional text, which can be as long
// as the message, goes to the archive by move, never copied.
bool legeInEloAb(const ObjectPtr& elo, Dokument dokument, const Nachrichtenangaben& angaben,
                 zt::common::TExportRec& einstellungen, const Ablageweise& weise, std::int32_t& neueId,
                 Dokumentfortschritt* fortschritt = nullptr);

// Whether the archive holds the object with this id; nullopt when the client
// cannot be asked now. Only a clear answer counts as "not there": the object
// cannot be prepared (0) and has no name either; any other answer, or a
// failure, is one the client gave without knowing. With ordner, also the
// folder it lies in (0 in the postbox or without a folder).
std::optional<bool> dokumentVorhanden(const ObjectPtr& elo, std::int32_t id, std::int32_t* ordner = nullptr);

// Whether the archive tells the id of the document stored last at all now:
// before a document is stored once more in place of one whose id it never
// told.
bool nenntDokumentIds(const ObjectPtr& elo);

// Links the first anzahl attachments to the main document; a failing link is
// passed over, and so is an attachment that has no document (id 0). After
// each link made, verknuepft hears the attachment's index.
void verknuepfeDokumente(const ObjectPtr& elo, std::int32_t hauptId, const std::vector<std::int32_t>& anhangIds,
                         std::uint32_t anzahl, const std::function<void(std::size_t)>& verknuepft = {});

// --- folders and references ----------------------------------------------------------

// The folder of a recipient below base / user [/ initial letter]; -1 on failure.
std::int32_t gibStrukturOrdner(const ObjectPtr& elo, std::string_view benutzer, std::string_view empfaenger,
                               std::int32_t basis);
// The references an earlier attempt made, and those made now, by recipient.
struct Verweisbuch {
    std::function<bool(std::string_view empfaenger)> gemacht;
    std::function<void(std::string_view empfaenger)> neu;
};

// References to the document in the folders of the further recipients. With
// buch, a recipient whose reference is made already is passed over, and
// each reference made is told.
void fuegeVerweiseEin(const ObjectPtr& elo, std::string_view benutzer, std::int32_t basis,
                      const zt::common::TMsgList* empfaenger, std::int32_t dokumentId,
                      const Verweisbuch* buch = nullptr);
// The folder of that name below parent, made when missing; 0 on error, a
// negative number that ELO reports (-1: the archive is too deep).
std::int32_t gibOrdner(const ObjectPtr& elo, std::int32_t parent, std::string_view name);

// A name as one level of an ELO path: the delimiter cannot appear in it, or
// the path would lead into another folder.
std::string alsOrdnername(std::string_view name, char trenner);

// --- follow-ups and activities as server tasks -------------------------------------

void exportiereWiedervorlagen(const ObjectPtr& elo, bool useWorkflow, bool useWv, ObjectPtr& account);

}  // namespace zt::elo
