#pragma once
// Access to the communication server: logon with the version gate, entries
// and attachments, the small probes, message lists with BCC detection, the
// archived mark, the move to the trash, mail-item and content-id look-ups,
// and the server tasks made from archive follow-ups.
//
// Every operation reports as a Boolean, an empty text or an empty object;
// failures of the server's automation objects are caught here. Messages go
// to the user through zt::platform::ui().
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"

namespace zt::server {

using automation::ObjectPtr;
using automation::Value;

inline constexpr std::string_view ServerProgId = "BSOBJAPILib.QuorvexAPI";
// Marker number that marks an entry as filed.
inline constexpr std::int64_t ArchiviertMarker = 16;
// The special archives, as "GetSpecialArchive" numbers them.
inline constexpr int EingangsArchiv = 100;
inline constexpr int GesendetArchiv = 102;
inline constexpr int AufgabenArchiv = 107;
inline constexpr int PapierkorbArchiv = 112;

// --- logon, entries, archives ---

// Logs on and checks the server version (6.6 build 170 or later). The
// account is stored in `account` as soon as the logon succeeded, also when
// the version is refused afterwards. Messages only when not silent.
bool verbindeServer(ObjectPtr& account, bool silent);
// Finds the entry "entryId" in the archive "archiveId" (ArchiveFromID, then
// GetArchive); false when it is not there. Its attachments are not asked for.
bool findeEintrag(const std::string& entryId, const ObjectPtr& account, ObjectPtr& entry,
                  const std::string& archiveId);
// Opens the entry as findeEintrag does, with its attachment list and that
// list's count. The list is read once here and serves every attachment of
// the message (gibAnhang): asked anew for each, a message with thousands of
// parts would cost the square of them. The count is taken whole as far as
// 32 bits reach; a count that cannot be had fails the opening. `entry` is
// set once the entry was found.
bool oeffneEintrag(const std::string& entryId, const ObjectPtr& account, ObjectPtr& entry,
                   std::uint32_t& attachmentCount, const std::string& archiveId, ObjectPtr& attachments);
// The attachment at index (from 0) of the list that oeffneEintrag read, or
// the integer 0 when it cannot be had.
void gibAnhang(const ObjectPtr& attachments, std::uint32_t index, Value& attachment);
// Whether the account still answers.
bool serverErreichbar(const ObjectPtr& account);
// The id of the user's inbox archive, '' on failure.
void gibEingangsArchiv(const ObjectPtr& account, std::string& inboxId);
// Adds the number of all archives below `archive`, at every depth.
void zaehleArchive(const ObjectPtr& archive, std::uint32_t& counter);

// --- message lists, mark, trash, look-ups ---

// Pseudo archive id of the sent items.
inline constexpr std::string_view GesendeteObjekte = "pa";

// Appends the ids of the archive's messages to `list` (and, for "pa", the
// BCC recipients of sent mail to `bcc`); false when the archive, its items or
// their count cannot be had.
bool sammleNachrichten(const ObjectPtr& account, const std::string& archiveId, common::MsgListHead& list,
                       common::BccListHead& bcc, bool givenArchive, bool includeMarked, std::uint32_t& counter,
                       const ObjectPtr& archive);
// Marks the entry filed ("SymNumber" 16); false when the server refused it.
// Nothing is shown.
bool markiereArchiviert(const ObjectPtr& account, const std::string& entryId, const std::string& archiveId);
// Moves the entry to the trash; false and, unless silent, a message on failure.
bool verschiebeInPapierkorb(const ObjectPtr& account, const std::string& entryId, const std::string& archiveId,
                            bool silent);
// Reads an array of address texts into a list and a text joined by "; ".
void leseAdressen(const Value& addresses, common::MsgListHead& list, std::string& joined);
// The mail item of an item id ("<message id>.001"); mailItem is empty when none.
bool gibMailItem(const ObjectPtr& account, ObjectPtr& mailItem, const std::string& archiveId,
                 const std::string& itemId);

// The content ids of one message and what the server maps each to, for
// the inline pictures of that message. The mail item is looked up only when
// a picture needs it, by its id ("<message id>.001"), and each content id is
// mapped at most once, however many pictures ask: a message costs the same
// calls whatever the size of its archive, and a long HTML text with many
// references is mapped once, not once per picture. The user's input is
// handled between the calls.
class CidZuordnung {
public:
    // cidList as sammleCids gives it.
    CidZuordnung(ObjectPtr account, std::string msgId, const std::string& cidList);
    bool leer() const { return cids_.empty(); }
    // The first content id of the list that the server maps to the
    // attachment path, '' when none.
    std::string sucheCid(const std::string& attachmentPath);

private:
    std::string bildeAb(const std::string& cid);

    ObjectPtr account_;
    std::string msgId_;
    std::vector<std::string> cids_;
    std::size_t gefragt_ = 0;  // the content ids before this one are mapped
    std::unordered_map<std::string, std::size_t> ersterMitName_;
    bool itemGesucht_ = false;
    ObjectPtr item_;
    ObjectPtr bodyText_;
};

// --- tasks ---

// Makes a server task from the record in the tasks archive, unless an equal
// task is there already. Failures end it silently.
void legeAufgabeAn(const ObjectPtr& account, common::TAufgabe aufgabe);
// Whether the tasks archive holds a task equal to the record (as legeAufgabeAn
// changed it). A task whose values cannot be read is passed over.
bool aufgabeVorhanden(const ObjectPtr& taskArchive, const common::TAufgabe& aufgabe);
// The start of a task: a German date, optionally followed by a time; what
// follows the time is ignored. nullopt when it holds no date.
std::optional<automation::DateTime> wandleAufgabenDatum(std::string_view datum);

}  // namespace zt::server
