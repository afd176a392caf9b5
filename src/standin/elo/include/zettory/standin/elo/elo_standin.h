#pragma once
// The stand-in of the archive client: its automation object under the ProgIDs
// "Elo.professional" and "Elo.office", and the store behind it. What the
// running client shares with every program (archive, users, masks, view,
// selection, postbox, edit-dialog state, follow-ups) lives in an SQLite
// database below the stand-in home; what belongs to one automation object
// (the prepared object, the document stored or moved last, the mask read
// last, the follow-up loaded last) lives in that object.
//
// Storing and moving, as this client answers them:
// - "AddPostboxFile" stores a new document in the postbox; "MoveToArchive"
//   files the document that waits for it: the one this object stored last,
//   or the one it prepared last with "PrepareObjectEx"(id, ...) while that
//   one waits in the postbox. So a later program moves a document that an
//   earlier one left in the postbox, instead of storing it again.
// - "GetEntryId"(-2) names the document this object stored or moved last;
//   a move that fails leaves none named (0), so a failed move never points
//   at an earlier document.
// - A document keeps its id when it is moved out of the postbox.
// - "CollectChildList"(id) lists the objects in a folder; for 0, the
//   documents filed without a folder (a move with an empty target); for -1,
//   the documents that wait in the postbox.
// - "PrepareObjectEx"(id, ...) of an existing object answers 2; of an id that
//   names no object 0, and "GetEntryName"(id) then fails as well.
//
// Texts are Windows-1252 bytes throughout.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/automation.h"
#include "zettory/standin/database.h"

namespace zt::standin::elo {

inline constexpr std::string_view ProgIdProfessional = "Elo.professional";
inline constexpr std::string_view ProgIdOffice = "Elo.office";
// Class name of the automation object in fault rules and the call log.
inline constexpr std::string_view ClassName = "ELO";

inline constexpr std::int32_t RootId = 1;
// "CollectChildList" of this id lists the postbox.
inline constexpr std::int32_t PostboxList = -1;
inline constexpr int DocumentType = 254;
inline constexpr int FieldCount = 50;

enum class Client { None = 0, Professional = 1, Office = 2 };

// Whether an object's additional text (memo) is read with it, or left in the
// store: it can be as long as a message, and most reads need only the rest.
enum class Memo { Read, Left };

struct EloObjectRecord {
    std::int32_t id = 0;
    bool folder = false;
    std::int32_t parent = 0;
    std::string shortName;
    std::int32_t flags = 0;
    std::string xdate;
    std::string memo;
    std::int32_t mask = 0;
    std::string acl;
    std::string file;         // stored file name below the documents folder; '' for folders
    bool inPostbox = false;
    std::array<std::string, FieldCount> attribs;
};

struct NoteRecord {
    std::int32_t object = 0;
    std::int32_t type = 0;
    std::string text;
};

struct FollowUpRecord {
    std::int32_t id = 0;
    std::int32_t user = 0;       // whose list shows it
    std::string shortText;
    std::string date;
    std::string desc;
    std::int32_t prio = 0;
    std::int32_t userFrom = 0;
};

// The persisted world of the stand-in client. Every method opens its own
// transaction; the object may be used by several programs at once.
class EloStore {
public:
    // The store below the stand-in home ("<home>/elo").
    EloStore();
    explicit EloStore(const std::filesystem::path& folder);

    Database& db() { return *db_; }
    std::shared_ptr<Database> database() { return db_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path documentPath(const EloObjectRecord& doc) const;

    // Client, version and archive.
    Client client();
    // Chooses the client that runs; a logged-on user moves to its registry key.
    void setClient(Client c);
    std::int64_t version();
    void setVersion(std::int64_t v);
    std::string archiveName();
    void setArchiveName(std::string_view name);
    char delimiter();
    // The text LookupDelimiter answers (normally the delimiter itself).
    std::string delimiterText();
    void setDelimiterText(std::string_view text);
    std::int32_t archiveDepth();
    void setArchiveDepth(std::int32_t depth);

    // Users and log-on. Logging on sets "ActiveUser" of the client's
    // registry key, logging off clears it.
    std::int32_t addUser(std::string_view name);  // existing name: its id
    std::optional<std::int32_t> userId(std::string_view name);
    std::optional<std::string> userName(std::int32_t id);
    void logOn(std::string_view name);
    void logOff();
    std::int32_t activeUser();  // -1 nobody

    // The view (-1 nobody logged on, 1 archive, 3 postbox), current and
    // selected object, current folder of the archive view.
    std::int32_t view();
    void setView(std::int32_t v);
    std::int32_t currentObject();
    void setCurrentObject(std::int32_t id);
    std::int32_t selectedObject();
    void setSelectedObject(std::int32_t id);
    std::int32_t currentFolder();
    void setCurrentFolder(std::int32_t id);

    // Edit-dialog state: a queue of answers; the last one stays.
    void setEditDialogStates(const std::vector<std::int32_t>& states);
    std::int32_t nextEditDialogState();

    // Masks.
    void defineMask(std::int32_t number, std::string_view name, std::int32_t flags,
                    const std::vector<std::string>& fieldNames);
    bool maskExists(std::int32_t number);
    std::string maskName(std::int32_t number);
    std::int32_t maskFlags(std::int32_t number);
    std::string fieldName(std::int32_t mask, std::int32_t field);
    std::optional<std::int32_t> maskNumber(std::string_view name);

    // Objects.
    std::optional<EloObjectRecord> object(std::int32_t id, Memo memo = Memo::Read);
    std::vector<EloObjectRecord> children(std::int32_t parent, Memo memo = Memo::Read);
    // The additional text of an object; '' when it has none.
    std::string memo(std::int32_t id);
    std::int32_t level(std::int32_t id);  // root 0
    // A folder below parent; the result is its id.
    std::int32_t addFolder(std::int32_t parent, std::string_view name, std::string_view acl = {},
                           std::int32_t flags = 0);
    // Stores a new object (id 0: a new id) and returns its id.
    std::int32_t insertObject(const EloObjectRecord& rec);
    // Writes what changed of a stored object; false when there is none.
    // With Memo::Left its additional text stays as stored.
    bool updateObject(const EloObjectRecord& rec, Memo memo = Memo::Read);
    bool exists(std::int32_t id);
    bool isFolder(std::int32_t id);
    // Whether a document waits in the postbox; nullopt when there is none.
    std::optional<bool> inPostbox(std::int32_t id);
    // Files an object into a folder (0: without one); it leaves the postbox.
    void moveObject(std::int32_t id, std::int32_t parent);
    // The id for a new document with a stored file of that extension.
    std::int32_t nextDocumentId(std::string_view extension);
    // Where a document's file waits until its row is committed. The folder
    // keeps the name that stored stand-in worlds already have.
    std::filesystem::path intake() const { return folder_ / "eingang"; }
    // The path of an object: delimiter before every name from the root's
    // child down; '' for the root.
    std::string pathOf(std::int32_t id);
    // The id at the path, -1 when there is none. Folders win over documents
    // of the same name.
    std::int32_t lookupPath(std::string_view path);
    // The child folder of that name, or nullopt.
    std::optional<std::int32_t> childFolder(std::int32_t parent, std::string_view name);

    // Postbox: documents that are not filed, in order of their ids. The
    // line selected last keeps the focus when the selection is cleared, and
    // the client goes on reporting it as selected.
    std::vector<std::int32_t> postbox();
    std::vector<std::int32_t> selectedPostboxLines();
    void selectPostboxLine(std::int32_t line);
    void unselectPostboxLines();
    std::int32_t postboxFocus();  // -1 none
    void clearPostboxFocus();
    std::int64_t postboxUpdates();
    void countPostboxUpdate();

    // Notes, links, references.
    void addNote(std::int32_t object, std::int32_t type, std::string_view text);
    std::vector<NoteRecord> notes(std::optional<std::int32_t> object = std::nullopt);
    void addLink(std::int32_t from, std::int32_t to);
    std::vector<std::int32_t> links(std::int32_t from);
    void addReference(std::int32_t doc, std::int32_t folder);
    std::vector<std::int32_t> referencesOf(std::int32_t doc);
    std::vector<std::int32_t> referencesIn(std::int32_t folder);

    // Scripts the client knows, and those it ran.
    void addScript(std::string_view name);
    bool scriptExists(std::string_view name);
    void recordScriptRun(std::string_view name);
    std::vector<std::string> scriptsRun();

    // Values the keywording dialog writes into the document when the user
    // confirms it (what the user "types").
    void setKeywordInput(std::int32_t field, std::string_view value);
    std::vector<std::pair<std::int32_t, std::string>> keywordInput();

    // Follow-ups and the user's list lines.
    std::int32_t addFollowUp(const FollowUpRecord& rec);  // adds its "WV" line too
    std::optional<FollowUpRecord> followUp(std::int32_t id);
    void addListLine(std::int32_t user, std::string_view line);
    std::vector<std::string> listLines(std::int32_t user);

private:
    void init();
    // Finishes or clears what a program that died while storing left in the
    // intake folder.
    void clearIntake();
    std::int64_t intValue(std::string_view key, std::int64_t def);
    void setIntValue(std::string_view key, std::int64_t v);
    std::string textValue(std::string_view key, std::string_view def);
    void setTextValue(std::string_view key, std::string_view v);
    void writeActiveUser(Client c, std::string_view name);
    EloObjectRecord readObject(Statement& s, Memo memo);
    // Stores the additional text of an object in its own row.
    void writeMemo(std::int32_t id, std::string_view memo);

    std::filesystem::path folder_;
    std::shared_ptr<Database> db_;
};

// Registers the providers of both ProgIDs. A provider answers only while its
// client is the one that runs; every object it hands out consults the fault
// rules and writes the call log of the stand-in.
void registerEloStandin();

// A fresh automation object over the store, without fault rules (tests of
// the stand-in itself).
zt::automation::ObjectPtr makeEloClient(std::shared_ptr<EloStore> store);

}  // namespace zt::standin::elo
