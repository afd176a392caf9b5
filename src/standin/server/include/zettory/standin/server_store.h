#pragma once
// The state of the communication server's stand-in: its settings (versions,
// user, root, reachability), the archive tree with the special archives, the
// messages, copies and tasks with their fields and attachments. It lives in
// SQLite below the stand-in home ("server/state.db"); stored message files and
// the marker file are ordinary files under the server root, reached through
// the server-path map. Texts are Windows-1252.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zettory/standin/database.h"

namespace zt::standin {

// Special archive numbers of the server.
inline constexpr int kInbox = 100;
inline constexpr int kSentItems = 102;
inline constexpr int kTasks = 107;
inline constexpr int kTrash = 112;

// Message types.
inline constexpr int kEmail = 2, kFax = 3, kSms = 4, kVoice = 5, kSarvoMail = 6, kVideo = 9, kAudio = 10;

// Item kinds.
enum class ItemKind { Message = 0, Copy = 1, Task = 2 };

// An archive: its id is its folder path.
struct ArchiveRow {
    std::int64_t key = 0;
    std::string id;    // folder path, e.g. C:\Brisel\ARCHIVE\BENUTZER\Kunden
    std::string name;  // display name
    std::int64_t parent = 0;  // 0 for the inbox
    int special = 0;          // 100..112, 0 for an ordinary archive
};

struct AttachmentIn {
    std::string fileName;    // as the message names it (Windows-1252)
    int flags = 0;           // 8: inline picture
    std::string contentId;   // for inline pictures referred to by the HTML text
    std::string data;        // the bytes
};

struct MessageIn {
    int type = kEmail;
    std::string subject, srFrom, srTo, routingId, comment, statusTime;
    std::vector<std::string> to, cc;
    std::string content;     // Windows-1252; handed out in code page 850
    std::string html;
    int status = 0;
    int symNumber = 0;
    std::optional<int> validation = 0;  // nullopt: its Options cannot be read
    std::vector<AttachmentIn> attachments;
    // The stored message file (".001", or ".$01" for video and audio);
    // nothing is written when empty and the type needs none.
    std::string storedFile;
};

// A row of the item table, as the automation objects read it.
struct ItemRow {
    std::int64_t id = 0;  // the _ID
    std::int64_t archive = 0;
    ItemKind kind = ItemKind::Message;
    std::int64_t message = 0;  // for a copy: the message's item id
    std::string fileName;      // the message id
    int type = 0;
    std::string subject, srTo, srFrom, routingId, to, cc, content, html, statusTime, comment;
    int status = 0, symNumber = 0;
    std::optional<int> validation;
    std::string location, startTime, stopTime;
    int reminder = 0, priority = 0;
    // Made from a listing's row: only its columns are filled; the others are
    // read when asked for.
    bool listingOnly = false;
};

// The long texts of an item, read apart from its row.
enum class ItemText { Content, Html };

// What a listing of an archive reads of each item: what the message list
// asks of every item, and nothing that can be long.
struct ListRow {
    std::int64_t id = 0;
    std::int64_t archive = 0;
    ItemKind kind = ItemKind::Message;
    std::int64_t message = 0;
    int type = 0;
    std::string fileName, srTo;
    int status = 0, symNumber = 0;
    std::optional<int> validation;
    ItemRow asItem() const;
};

struct AttachmentRow {
    std::int64_t id = 0;
    std::int64_t item = 0;
    int pos = 0;
    std::string fileName;
    int flags = 0;
    std::string path;  // _Path
    std::string contentId;
};

struct TaskIn {
    std::string subject, location, body, startTime, stopTime;  // times "dd.mm.yyyy hh:mm:ss"
    int reminder = 0, priority = 0;
    std::vector<std::pair<std::string, std::string>> recipients;  // address, display name
};

class ServerStore {
public:
    // Opens the stand-in's database and, on first use, makes the inbox and the
    // special archives.
    ServerStore();
    explicit ServerStore(const std::filesystem::path& dbFile);

    Database& db() { return *db_; }
    std::shared_ptr<Database> shared() { return db_; }

    // Settings: "major", "minor", "vintern", "root", "user", "mail",
    // "description", "reachable", "installed", "clientlib".
    std::string setting(const std::string& name) const;
    void setSetting(const std::string& name, const std::string& value);

    // Archives.
    std::optional<ArchiveRow> archiveById(const std::string& id) const;           // exact
    std::optional<ArchiveRow> archiveByIdFolded(const std::string& id) const;     // ASCII case, "\" at the end
    std::optional<ArchiveRow> archiveByKey(std::int64_t key) const;
    std::optional<ArchiveRow> specialArchive(int number) const;
    std::vector<std::int64_t> subArchives(std::int64_t key) const;
    std::vector<ArchiveRow> allArchives() const;
    // Makes an archive below the parent (by id); refuses bad or taken names.
    ArchiveRow createArchive(const std::string& parentId, const std::string& name);

    // Messages. Every message is made in one transaction together with its
    // attachments and its stored file; returns its item id.
    std::int64_t deliver(const std::string& archiveId, const MessageIn& message);
    // A further copy of a sent message (BCC copies): its own _ID, its own
    // "SRTo", status and mark.
    std::int64_t addCopy(const std::string& archiveId, std::int64_t messageItem, const std::string& srTo,
                         int symNumber = 0, int status = 0);
    std::int64_t addTask(const std::string& archiveId, const TaskIn& task);

    // The whole row of an item, texts included.
    std::optional<ItemRow> item(std::int64_t id) const;
    // The row without its long texts (content and html stay empty: they
    // can be as long as a message and are read apart, itemText), shared
    // instead of copied; read again only when the database changed. Null
    // when there is none.
    std::shared_ptr<const ItemRow> itemRef(std::int64_t id) const;
    // A long text of an item, read in one copy; '' when it has none.
    std::string itemText(std::int64_t id, ItemText which) const;
    // The same text piece by piece, for an export of any size; null when it
    // is empty.
    std::unique_ptr<BlobReader> itemTextPieces(std::int64_t id, ItemText which) const;
    // The message of an id, "<id>.001" and the bare id alike, in an archive.
    std::optional<std::int64_t> messageByFileName(const std::string& entryId, std::int64_t archiveKey) const;
    std::vector<std::int64_t> items(std::int64_t archiveKey, bool tasksOnly) const;
    // The rows of an archive's items in one query, in the archive's order.
    std::vector<ItemRow> itemRows(std::int64_t archiveKey, bool tasksOnly) const;
    // The same for a listing, row by row what ListRow holds: a long archive
    // costs little memory.
    std::vector<ListRow> listRows(std::int64_t archiveKey, bool tasksOnly) const;
    std::int64_t itemCount(std::int64_t archiveKey) const;
    std::vector<AttachmentRow> attachments(std::int64_t item) const;
    // The bytes of an attachment piece by piece, for a copy of any size;
    // null when there is no such attachment.
    std::unique_ptr<BlobReader> attachmentPieces(std::int64_t attachmentId) const;
    std::optional<std::string> contentIdPath(std::int64_t item, const std::string& contentId) const;
    std::vector<std::pair<std::string, std::string>> recipients(std::int64_t item) const;

    // Field changes of a message or copy (by item id), in one transaction.
    void saveFields(std::int64_t item, const std::vector<std::pair<std::string, std::string>>& textFields,
                    const std::vector<std::pair<std::string, std::int64_t>>& intFields);
    void moveItem(std::int64_t item, std::int64_t archiveKey);
    void setValidation(std::int64_t item, std::optional<int> validation);

    // The stored file of a message: the message id plus ".001" or ".$01".
    static std::string storedExtension(int type);
    // The server path of the marker file below the root.
    std::string markerFilePath() const;

    // Where a stored file waits until its message is committed ("eingang"
    // beside the database, the name stored stand-in worlds already have).
    const std::filesystem::path& intake() const { return intake_; }

private:
    // Where a long text of an item lies (its table; the row is the item's
    // id in both) and how long it is.
    struct TextPlace {
        const char* table;
        std::int64_t length;
    };
    TextPlace textPlace(std::int64_t id, ItemText which) const;
    void createSchema();
    void ensureArchives();
    // Finishes or clears what a program that died while storing left in the
    // intake folder.
    void clearIntake();
    std::shared_ptr<Database> db_;
    std::filesystem::path intake_;
    struct CachedItem {
        std::uint64_t version = 0;
        std::int64_t id = 0;
        std::shared_ptr<const ItemRow> row;
    };
    mutable std::optional<CachedItem> lastItem_;
    mutable std::optional<std::uint64_t> settingsVersion_;
    mutable std::map<std::string, std::string> settings_;
};

// The text of "Content" as the server hands it out: code page 850, made
// from Windows-1252 as the exact inverse of the conversion that readers apply.
// Turned in place: a text handed over by move is never copied.
std::string toServerContent(std::string w1252);

// "<root>\<rest>": joins server paths with one backslash.
std::string serverJoin(const std::string& folder, const std::string& name);

}  // namespace zt::standin
