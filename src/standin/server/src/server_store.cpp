/*
 * Keeps a server's state in one database: settings, a tree of archives, and items (kind 0
 * messages, 1 copies, 2 tasks) with their texts, attachments and recipients. The constructor
 * creates the tables, seeds the inbox and its special archives, and then sorts out stored files
 * left in the intake folder. Each write method opens a WriteTransaction and commits only after its
 * checks and inserts have succeeded. setting() and itemRef() cache what they read and reread it
 * when the database's dataVersion changes. deliver() writes a message's stored file into the
 * intake folder and hands it to placeAfterCommit with its target in the archive's folder.
 */
#include "zettory/standin/server_store.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "zettory/common/strings.h"
#include "zettory/platform/files.h"
#include "zettory/platform/paths.h"
#include "zettory/platform/text.h"
#include "zettory/standin/durable_files.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/home.h"

using namespace zt::text::literals;

namespace zt::standin {

namespace {

// One setting name with the text setting() returns when the setting table has no row for that
// name.
struct Default {
    const char* name;
    const char* value;
};
// A fresh server: version 6.6 build 170, reachable, with its client library.
constexpr Default kDefaults[] = {
    {"major", "6"},          {"minor", "6"},         {"vintern", "170"},
    {"root", "C:\\Brisel"},  {"user", "Benutzer"},   {"mail", "benutzer@example.org"},
    {"description", "Brisel-Server (Stand-in)"},     {"reachable", "1"},
    {"installed", "1"},      {"clientlib", "1"},     {"userfolder", "BENUTZER"},
};

// A special archive: the number stored in archive.special, its folder below the inbox path, and
// its display name, which ensureArchives converts with fromUtf8Lossy.
struct Special {
    int number;
    const char* folder;
    const char* name;
};
// Created below the inbox by ensureArchives. The SYSTEM entry has number 0, the same as an
// ordinary archive, so specialArchive can never return it.
const std::array<Special, 11> kSpecials = {{
    {102, "OUTBOX", "Gesendete Objekte"},
    {103, "DRAFTS", "Entwürfe"},
    {104, "TEMPLATES", "Vorlagen"},
    {105, "CONTACTS", "Kontakte"},
    {106, "CALENDAR", "Kalender"},
    {107, "TASKS", "Aufgaben"},
    {108, "JOURNAL", "Journal"},
    {109, "NOTES", "Notizen"},
    {110, "OUTGOING", "Postausgang"},
    {112, "TRASH", "Papierkorb"},
    {0, "SYSTEM", "SYSTEM"},
}};

// At least eight uppercase hex digits, zero-padded: 26 gives "0000001A". Larger values simply grow
// past eight digits, and the 24-byte buffer holds all sixteen digits that an unsigned 64-bit value
// can need.
std::string hex8(std::int64_t n) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(n));
    return buf;
}

// '\n' goes between entries and never after the last: {"a", "b"} gives "a\nb", and an empty vector
// gives an empty string.
std::string joinLines(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += '\n';
        out += v[i];
    }
    return out;
}

// The exact inverse of the reader's conversion table (code page 850 byte ->
// Windows-1252 byte): a Windows-1252 byte that the table produces is handed
// out as the byte it is produced from.
const std::array<unsigned char, 256>& inverseTable() {
    // Built once, on the first call. It starts as the identity, so a byte that the reader's table
    // never produces maps to itself.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
        // Each pair maps p[0] to p[1] for the reader, so storing p[0] at index p[1] reverses it.
        // If two pairs produce the same byte, the later pair wins.
        for (const auto& p : common::DosPaare) t[p[1]] = p[0];
        return t;
    }();
    return table;
}

// The columns of kItemCols, without content and html when those were left
// out (kShortItemCols).
ItemRow readItem(Statement& s, bool withTexts) {
    ItemRow r;
    // c walks the columns in SELECT order, so any change to kItemCols or kShortItemCols must
    // change this sequence in the same way.
    int c = 0;
    r.id = s.integer(c++);
    r.archive = s.integer(c++);
    r.kind = static_cast<ItemKind>(s.integer(c++));
    r.message = s.integer(c++);
    r.fileName = s.bytes(c++);
    r.type = static_cast<int>(s.integer(c++));
    r.subject = s.bytes(c++);
    r.srTo = s.bytes(c++);
    r.srFrom = s.bytes(c++);
    r.routingId = s.bytes(c++);
    r.to = s.bytes(c++);
    r.cc = s.bytes(c++);
    if (withTexts) {
        r.content = s.bytes(c++);
        r.html = s.bytes(c++);
    }
    r.statusTime = s.bytes(c++);
    r.comment = s.bytes(c++);
    r.status = static_cast<int>(s.integer(c++));
    r.symNumber = static_cast<int>(s.integer(c++));
    // validation may be NULL in the table, and then it stays unset. c still advances on the next
    // line, so the later columns stay aligned.
    if (!s.isNull(c)) r.validation = static_cast<int>(s.integer(c));
    ++c;
    r.location = s.bytes(c++);
    r.startTime = s.bytes(c++);
    r.stopTime = s.bytes(c++);
    r.reminder = static_cast<int>(s.integer(c++));
    // priority is the last column, so c is not advanced again.
    r.priority = static_cast<int>(s.integer(c));
    return r;
}

// Follows the column order of kArchiveCols. The archive's path is what the rest of the code calls
// its id.
ArchiveRow readArchive(Statement& s) {
    ArchiveRow a;
    a.key = s.integer(0);
    a.id = s.bytes(1);
    a.name = s.bytes(2);
    a.parent = s.integer(3);
    a.special = static_cast<int>(s.integer(4));
    return a;
}

// A message's long texts live in item_text, a row of their own that marking
// or moving the message never rewrites; a task's text, and the texts of
// messages stored before, in the item's row.
constexpr const char* kItemCols =
    "SELECT id, archive, kind, message, filename, type, subject, srto, srfrom, routingid, rto, rcc,"
    " coalesce(t.content, item.content), coalesce(t.html, item.html), statustime, comment, status, symnumber,"
    " validation, location, starttime, stoptime, reminder, priority FROM item LEFT JOIN item_text t ON t.item = id ";

// The same without the long texts.
constexpr const char* kShortItemCols =
    "SELECT id, archive, kind, message, filename, type, subject, srto, srfrom, routingid, rto, rcc,"
    " statustime, comment, status, symnumber, validation, location, starttime, stoptime, reminder,"
    " priority FROM item ";

// The same column names exist in item and in item_text, so the length queries and readBlob can use
// either table. Every value other than Content gives "html".
const char* textColumn(ItemText which) { return which == ItemText::Content ? "content" : "html"; }

// The columns listRows reads, in the order of its indices 0 to 9.
constexpr const char* kListCols =
    "SELECT id, archive, kind, message, filename, type, srto, status, symnumber, validation FROM item ";

constexpr const char* kArchiveCols = "SELECT key, path, name, parent, special FROM archive ";

bool validName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// Throws when the server path maps to no local drive, so deliver fails before it inserts anything.
std::filesystem::path localOf(const std::string& serverPath) {
    auto local = platform::serverPathToLocal(serverPath);
    if (!local)
        throw DatabaseError("Der Serverpfad "_w + serverPath + " liegt unter keinem Laufwerk der Zuordnung."_w);
    return *local;
}

// "<item id><extension>": the name of a stored file in the intake folder.
std::optional<std::pair<std::int64_t, std::string>> intakeName(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() && digits < 18 && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    return std::make_pair(std::stoll(name.substr(0, digits)), name.substr(digits));
}

}  // namespace

// Rewrites each byte through inverseTable, turning Windows-1252 text into the code page 850 bytes
// that the reader converts back.
std::string toServerContent(std::string w1252) {
    const auto& t = inverseTable();
    for (char& c : w1252) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return w1252;
}

// Adds a backslash only when the folder does not already end with one: ("C:\\A", "B") gives
// "C:\\A\\B", and ("C:\\", "B") gives "C:\\B". An empty folder gives "\\B".
std::string serverJoin(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

ServerStore::ServerStore() : ServerStore(stateFile("server")) {}

// The intake folder "eingang" sits next to the database file. The tables must exist before
// ensureArchives, and clearIntake comes last because it looks items up through itemRef.
ServerStore::ServerStore(const std::filesystem::path& dbFile)
    : db_(std::make_shared<Database>(dbFile)), intake_(dbFile.parent_path() / "eingang") {
    createSchema();
    ensureArchives();
    clearIntake();
}

void ServerStore::clearIntake() {
    // "<id><extension>" names the stored file of message <id> when that is
    // the extension of the message's kind.
    auto finalNameOf = [this](const std::string& name) -> std::optional<std::filesystem::path> {
        // An intake file maps to a final place only when its name parses, the item exists and is a
        // message, and the extension is the one its type uses. The result is the message's
        // fileName plus that extension, the same target that deliver computes.
        auto parsed = intakeName(name);
        if (!parsed) return std::nullopt;
        auto row = itemRef(parsed->first);
        if (!row || row->kind != ItemKind::Message || storedExtension(row->type) != parsed->second)
            return std::nullopt;
        return platform::serverPathToLocal(row->fileName + parsed->second);
    };
    // When clearIntakeFolder returns false, the intake folder is created, so that later deliveries
    // can write into it.
    if (!clearIntakeFolder(*db_, intake_, finalNameOf)) makeFolderDurably(intake_);
}

void ServerStore::createSchema() {
    createFaultTables(*db_);
    // Every statement uses IF NOT EXISTS, so this runs safely on each open. archive.folded holds
    // the uppercase path for lookups that ignore case and for createArchive's duplicate check.
    // item_text is keyed by the item's id.
    db_->exec(
        "CREATE TABLE IF NOT EXISTS setting (name BLOB PRIMARY KEY, value BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS archive (key INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE,"
        " folded BLOB NOT NULL, name BLOB NOT NULL, parent INTEGER NOT NULL, special INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS archive_parent ON archive (parent, key);"
        "CREATE INDEX IF NOT EXISTS archive_folded ON archive (folded);"
        "CREATE INDEX IF NOT EXISTS archive_special ON archive (special);"
        "CREATE TABLE IF NOT EXISTS item (id INTEGER PRIMARY KEY, archive INTEGER NOT NULL, kind INTEGER NOT NULL,"
        " message INTEGER NOT NULL DEFAULT 0, filename BLOB NOT NULL DEFAULT x'', type INTEGER NOT NULL DEFAULT 0,"
        " subject BLOB, srto BLOB, srfrom BLOB, routingid BLOB, rto BLOB, rcc BLOB, content BLOB, html BLOB,"
        " statustime BLOB, comment BLOB, status INTEGER NOT NULL DEFAULT 0, symnumber INTEGER NOT NULL DEFAULT 0,"
        " validation INTEGER DEFAULT 0, location BLOB, starttime BLOB, stoptime BLOB,"
        " reminder INTEGER NOT NULL DEFAULT 0, priority INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX IF NOT EXISTS item_archive ON item (archive, id);"
        "CREATE INDEX IF NOT EXISTS item_filename ON item (filename);"
        "CREATE TABLE IF NOT EXISTS item_text (item INTEGER PRIMARY KEY, content BLOB NOT NULL, html BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS attachment (id INTEGER PRIMARY KEY, item INTEGER NOT NULL, pos INTEGER NOT NULL,"
        " filename BLOB NOT NULL, flags INTEGER NOT NULL, path BLOB NOT NULL, cid BLOB NOT NULL, data BLOB NOT NULL);"
        "CREATE INDEX IF NOT EXISTS attachment_item ON attachment (item, pos);"
        // A content id is looked up once per inline picture: by index, so a
        // message with thousands of pictures is not searched through for each.
        "CREATE INDEX IF NOT EXISTS attachment_cid ON attachment (item, cid, pos);"
        "CREATE TABLE IF NOT EXISTS recipient (id INTEGER PRIMARY KEY, item INTEGER NOT NULL, address BLOB NOT NULL,"
        " name BLOB NOT NULL);"
        "CREATE INDEX IF NOT EXISTS recipient_item ON recipient (item, id);");
}

std::string ServerStore::setting(const std::string& name) const {
    // Asked at every call of the account (is the server reachable?): the
    // settings are read again only when some program changed the state.
    const std::uint64_t version = db_->dataVersion();
    // The cache is filled when it is empty or when dataVersion differs from the version it was
    // read at. It is then rebuilt from the whole table.
    if (!settingsVersion_ || *settingsVersion_ != version) {
        settings_.clear();
        auto s = db_->cached("SELECT name, value FROM setting");
        while (s->step()) settings_[s->bytes(0)] = s->bytes(1);
        settingsVersion_ = version;
    }
    // A stored row wins over kDefaults. A name with neither gives an empty string.
    if (auto it = settings_.find(name); it != settings_.end()) return it->second;
    for (const auto& d : kDefaults)
        if (name == d.name) return d.value;
    return {};
}

void ServerStore::setSetting(const std::string& name, const std::string& value) {
    WriteTransaction tx(*db_);
    // An existing name has its value replaced, so each name has at most one row.
    db_->run("INSERT INTO setting (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value",
             name, value);
    tx.commit();
}

void ServerStore::ensureArchives() {
    // A first check outside any transaction covers the usual case. The check is repeated inside
    // the write transaction, so two programs opening at once create the inbox only once.
    if (db_->scalar("SELECT key FROM archive WHERE special = ?", kInbox)) return;
    WriteTransaction tx(*db_);
    if (!db_->scalar("SELECT key FROM archive WHERE special = ?", kInbox)) {
        std::string inbox = serverJoin(serverJoin(setting("root"), "ARCHIVE"), setting("userfolder"));
        db_->run("INSERT INTO archive (path, folded, name, parent, special) VALUES (?, ?, ?, 0, ?)", inbox,
                 text::asciiUpper(inbox), "Posteingang"_w, kInbox);
        std::int64_t inboxKey = db_->lastInsertId();
        // Each special archive lies directly below the inbox, with the inbox's key as its parent.
        for (const auto& sp : kSpecials) {
            std::string path = serverJoin(inbox, sp.folder);
            db_->run("INSERT INTO archive (path, folded, name, parent, special) VALUES (?, ?, ?, ?, ?)", path,
                     text::asciiUpper(path), text::fromUtf8Lossy(sp.name), inboxKey, sp.number);
        }
    }
    tx.commit();
}

std::optional<ArchiveRow> ServerStore::archiveById(const std::string& id) const {
    // An exact byte match on the path, so case matters here, unlike in archiveByIdFolded.
    auto s = db_->cached(std::string(kArchiveCols) + "WHERE path = ?");
    s->bind(1, id);
    if (!s->step()) return std::nullopt;
    return readArchive(*s);
}

std::optional<ArchiveRow> ServerStore::archiveByIdFolded(const std::string& id) const {
    std::string folded = text::asciiUpper(id);
    while (folded.size() > 1 && folded.back() == '\\') folded.pop_back();
    auto s = db_->cached(std::string(kArchiveCols) + "WHERE folded = ? ORDER BY key LIMIT 1");
    s->bind(1, folded);
    if (!s->step()) return std::nullopt;
    return readArchive(*s);
}

std::optional<ArchiveRow> ServerStore::archiveByKey(std::int64_t key) const {
    auto s = db_->cached(std::string(kArchiveCols) + "WHERE key = ?");
    s->bind(1, key);
    if (!s->step()) return std::nullopt;
    return readArchive(*s);
}

std::optional<ArchiveRow> ServerStore::specialArchive(int number) const {
    // Ordinary archives, and SYSTEM too, are stored with special 0, so asking for 0 returns
    // nothing rather than an arbitrary archive.
    if (number == 0) return std::nullopt;
    auto s = db_->cached(std::string(kArchiveCols) + "WHERE special = ?");
    s->bind(1, number);
    if (!s->step()) return std::nullopt;
    return readArchive(*s);
}

// Only direct children, in key order, which is the order they were created in. Top-level archives
// have parent 0.
std::vector<std::int64_t> ServerStore::subArchives(std::int64_t key) const {
    std::vector<std::int64_t> out;
    auto s = db_->cached("SELECT key FROM archive WHERE parent = ? ORDER BY key");
    s->bind(1, key);
    while (s->step()) out.push_back(s->integer(0));
    return out;
}

std::vector<ArchiveRow> ServerStore::allArchives() const {
    std::vector<ArchiveRow> out;
    // Sorting by path puts a parent, as a prefix, before any of its children.
    Statement s = db_->prepare(std::string(kArchiveCols) + "ORDER BY path");
    while (s.step()) out.push_back(readArchive(s));
    return out;
}

ArchiveRow ServerStore::createArchive(const std::string& parentId, const std::string& name) {
    // The name is checked before the transaction is opened. The duplicate check uses the folded
    // path, so "Neu" and "NEU" under the same parent clash.
    if (!validName(name))
        throw DatabaseError("Ungültiger Archivname: \""_w + name + "\" (leer, \".\", \"..\" oder mit \\, / oder :)."_w);
    WriteTransaction tx(*db_);
    auto parent = archiveById(parentId);
    if (!parent) throw DatabaseError("Das Archiv "_w + parentId + " gibt es nicht."_w);
    std::string path = serverJoin(parent->id, name);
    if (db_->scalar("SELECT key FROM archive WHERE folded = ?", text::asciiUpper(path)))
        throw DatabaseError("Das Archiv "_w + path + " gibt es schon."_w);
    db_->run("INSERT INTO archive (path, folded, name, parent, special) VALUES (?, ?, ?, ?, 0)", path,
             text::asciiUpper(path), name, parent->key);
    // Built from the inserted values; the row is not read again.
    ArchiveRow row{db_->lastInsertId(), path, name, parent->key, 0};
    tx.commit();
    return row;
}

std::string ServerStore::storedExtension(int type) {
    // Video and audio get ".$01", every other type ".001". messageByFileName strips both.
    return type == kVideo || type == kAudio ? ".$01" : ".001";
}

std::string ServerStore::markerFilePath() const {
    return serverJoin(setting("root"), "Clients\\Windows\\sarvo!.ger");
}

std::int64_t ServerStore::deliver(const std::string& archiveId, const MessageIn& m) {
    WriteTransaction tx(*db_);
    auto archive = archiveById(archiveId);
    if (!archive) throw DatabaseError("Das Archiv "_w + archiveId + " gibt es nicht."_w);
    // Tasks archives take no messages.
    if (archive->special == kTasks)
        throw DatabaseError("Im Aufgabenarchiv liegen nur Aufgaben, keine Nachrichten."_w);
    // The message id: the stored file's path without its extension, in the
    // folder of the archive that received it. An id whose stored file is
    // there already (left by an older program) is passed over.
    const std::string ext = storedExtension(m.type);
    // The next id after the largest one. Example: with a largest id of 25, id 26 gives
    // "0000001A.001". If that file already exists in the archive's folder, 27 gives
    // "0000001B.001", and so on.
    std::int64_t id = db_->scalar("SELECT coalesce(max(id), 0) + 1 FROM item").value_or(1);
    std::optional<std::filesystem::path> target;
    if (!m.storedFile.empty()) {
        for (;; ++id) {
            target = localOf(serverJoin(archive->id, hex8(id)) + ext);
            std::error_code ec;
            // The error_code overload does not throw, so a path that cannot be checked counts as
            // free.
            if (!std::filesystem::exists(*target, ec)) break;
        }
    }
    // The file name is set without an extension even when there is no stored file.
    std::string fileName = serverJoin(archive->id, hex8(id));
    {
        auto ins = db_->cached(
            "INSERT INTO item (id, archive, kind, filename, type, subject, srto, srfrom, routingid, rto, rcc,"
            " statustime, comment, status, symnumber, validation)"
            " VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        ins->bindAll(id, archive->key, fileName, m.type, m.subject, m.srTo, m.srFrom, m.routingId, joinLines(m.to),
                     joinLines(m.cc), m.statusTime, m.comment, m.status, m.symNumber, m.validation);
        ins->run();
    }
    // The long texts go into item_text, not into the item's own columns. OR REPLACE overwrites a
    // leftover row with this id.
    db_->run("INSERT OR REPLACE INTO item_text (item, content, html) VALUES (?, ?, ?)", id, m.content, m.html);
    {
        auto att = db_->cached(
            "INSERT INTO attachment (item, pos, filename, flags, path, cid, data) VALUES (?, ?, ?, ?, ?, ?, ?)");
        int pos = 0;
        for (const auto& a : m.attachments) {
            // Positions start at 0, so the first attachment "bild.png" of "...\\0000001A" gets the
            // path "...\\0000001A\\0_bild.png".
            std::string path = serverJoin(fileName, std::to_string(pos) + "_" + a.fileName);
            att->bindAll(id, pos, a.fileName, a.flags, path, a.contentId, a.data);
            att->run();
            // Reset after each run so the cached statement can be bound again for the next
            // attachment.
            att->reset();
            ++pos;
        }
    }
    if (target) {
        // The stored file waits in the intake until its message is committed.
        std::filesystem::path intakeFile = intake_ / (std::to_string(id) + ext);
        writeDurably(intakeFile, m.storedFile);
        placeAfterCommit(*db_, intakeFile, *target);
    }
    tx.commit();
    return id;
}

std::int64_t ServerStore::addCopy(const std::string& archiveId, std::int64_t messageItem, const std::string& srTo,
                                  int symNumber, int status) {
    WriteTransaction tx(*db_);
    auto archive = archiveById(archiveId);
    if (!archive) throw DatabaseError("Das Archiv "_w + archiveId + " gibt es nicht."_w);
    auto msg = itemRef(messageItem);
    if (!msg || msg->kind != ItemKind::Message)
        throw DatabaseError("Die Nachricht "_w + std::to_string(messageItem) + " gibt es nicht."_w);
    // A kind 1 row that points at the message and shares its fileName and type, and so its stored
    // file. No texts, attachments or recipients are copied.
    db_->run(
        "INSERT INTO item (archive, kind, message, filename, type, srto, status, symnumber, validation)"
        " VALUES (?, 1, ?, ?, ?, ?, ?, ?, 0)",
        archive->key, messageItem, msg->fileName, msg->type, srTo, status, symNumber);
    std::int64_t id = db_->lastInsertId();
    tx.commit();
    return id;
}

std::int64_t ServerStore::addTask(const std::string& archiveId, const TaskIn& t) {
    WriteTransaction tx(*db_);
    auto archive = archiveById(archiveId);
    if (!archive) throw DatabaseError("Das Archiv "_w + archiveId + " gibt es nicht."_w);
    // The task's body goes into item.content and not into item_text, which is why kItemCols falls
    // back to the item's columns.
    db_->run(
        "INSERT INTO item (archive, kind, subject, location, content, starttime, stoptime, reminder, priority)"
        " VALUES (?, 2, ?, ?, ?, ?, ?, ?, ?)",
        archive->key, t.subject, t.location, t.body, t.startTime, t.stopTime, t.reminder, t.priority);
    std::int64_t id = db_->lastInsertId();
    Statement r = db_->prepare("INSERT INTO recipient (item, address, name) VALUES (?, ?, ?)");
    // Inserted in the given order. recipients() returns them in id order, which is the same order.
    for (const auto& [address, name] : t.recipients) {
        r.bindAll(id, address, name);
        r.run();
        r.reset();
    }
    tx.commit();
    return id;
}

std::optional<ItemRow> ServerStore::item(std::int64_t id) const {
    // The full row, with the texts taken from item_text or from the item's own columns. The SQL
    // string is built once.
    static const std::string sql = std::string(kItemCols) + "WHERE id = ?";
    auto s = db_->cached(sql);
    s->bind(1, id);
    if (!s->step()) return std::nullopt;
    return readItem(*s, true);
}

std::shared_ptr<const ItemRow> ServerStore::itemRef(std::int64_t id) const {
    // Filing one message reads its fields one by one: the row is read once
    // while nobody changes the database.
    const std::uint64_t version = db_->dataVersion();
    // One row is cached, keyed by its id and by dataVersion. A missing id is cached as a null row
    // too.
    if (lastItem_ && lastItem_->id == id && lastItem_->version == version) return lastItem_->row;
    std::shared_ptr<const ItemRow> row;
    {
        static const std::string sql = std::string(kShortItemCols) + "WHERE id = ?";
        auto s = db_->cached(sql);
        s->bind(1, id);
        // This uses the short columns, so content and html are empty in the returned row.
        if (s->step()) row = std::make_shared<const ItemRow>(readItem(*s, false));
    }
    lastItem_ = CachedItem{version, id, row};
    return row;
}

ServerStore::TextPlace ServerStore::textPlace(std::int64_t id, ItemText which) const {
    // length() reads the size from the row, not the text itself.
    const std::string length = std::string("SELECT length(") + textColumn(which) + ") FROM ";
    // An item_text row wins whenever one exists. Without one, the length comes from the item's own
    // column, and 0 when that gives nothing.
    if (auto n = db_->scalar(length + "item_text WHERE item = ?", id)) return {"item_text", *n};
    return {"item", db_->scalar(length + "item WHERE id = ?", id).value_or(0)};
}

std::string ServerStore::itemText(std::int64_t id, ItemText which) const {
    std::string text;
    const TextPlace place = textPlace(id, which);
    // An empty or missing text returns an empty string without opening a blob.
    if (place.length <= 0) return text;
    // Piece by piece into a text of the right size: read whole, the store
    // would hold it once more itself.
    text.reserve(static_cast<std::size_t>(place.length));
    auto pieces = db_->readBlob(place.table, textColumn(which), id);
    // Pieces are appended until the reader hands back an empty piece.
    for (auto piece = pieces->next(); !piece.empty(); piece = pieces->next()) text.append(piece);
    return text;
}

std::unique_ptr<BlobReader> ServerStore::itemTextPieces(std::int64_t id, ItemText which) const {
    const TextPlace place = textPlace(id, which);
    // Empty or missing texts give nullptr, so callers must check for it.
    if (place.length <= 0) return nullptr;
    return db_->readBlob(place.table, textColumn(which), id);
}

std::optional<std::int64_t> ServerStore::messageByFileName(const std::string& entryId, std::int64_t archiveKey) const {
    // Opening names the stored file ("<id>.001"), marking and moving name the
    // bare id: both reach the same message.
    std::string bare = entryId;
    // Only the first matching extension is stripped. The size check keeps a bare ".001" from
    // becoming empty. The filename column holds the full server path, so entryId has to hold it as
    // well.
    for (const char* ext : {".001", ".$01"}) {
        std::string e(ext);
        if (bare.size() > e.size() && bare.compare(bare.size() - e.size(), e.size(), e) == 0) {
            bare.resize(bare.size() - e.size());
            break;
        }
    }
    // Only kind 0 rows in the given archive match. Copies share the same fileName but are never
    // returned here.
    auto s = db_->cached("SELECT id FROM item WHERE filename = ? AND kind = 0 AND archive = ?");
    s->bindAll(bare, archiveKey);
    if (!s->step()) return std::nullopt;
    return s->integer(0);
}

std::vector<ItemRow> ServerStore::itemRows(std::int64_t archiveKey, bool tasksOnly) const {
    std::vector<ItemRow> out;
    // Rows come with their texts. tasksOnly keeps only kind 2 rows.
    auto s = db_->cached(std::string(kItemCols) + (tasksOnly ? "WHERE archive = ? AND kind = 2 ORDER BY id"
                                                              : "WHERE archive = ? ORDER BY id"));
    s->bind(1, archiveKey);
    while (s->step()) out.push_back(readItem(*s, true));
    return out;
}

ItemRow ListRow::asItem() const {
    ItemRow r;
    r.id = id;
    r.archive = archive;
    r.kind = kind;
    r.message = message;
    r.type = type;
    r.fileName = fileName;
    r.srTo = srTo;
    r.status = status;
    r.symNumber = symNumber;
    r.validation = validation;
    // Only the listing fields are filled in, and listingOnly marks that the rest of the row is
    // empty.
    r.listingOnly = true;
    return r;
}

std::vector<ListRow> ServerStore::listRows(std::int64_t archiveKey, bool tasksOnly) const {
    std::vector<ListRow> out;
    auto s = db_->cached(std::string(kListCols) + (tasksOnly ? "WHERE archive = ? AND kind = 2 ORDER BY id"
                                                              : "WHERE archive = ? ORDER BY id"));
    s->bind(1, archiveKey);
    while (s->step()) {
        ListRow r;
        r.id = s->integer(0);
        r.archive = s->integer(1);
        r.kind = static_cast<ItemKind>(s->integer(2));
        r.message = s->integer(3);
        r.fileName = s->bytes(4);
        r.type = static_cast<int>(s->integer(5));
        r.srTo = s->bytes(6);
        r.status = static_cast<int>(s->integer(7));
        r.symNumber = static_cast<int>(s->integer(8));
        if (!s->isNull(9)) r.validation = static_cast<int>(s->integer(9));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<std::int64_t> ServerStore::items(std::int64_t archiveKey, bool tasksOnly) const {
    std::vector<std::int64_t> out;
    auto s = db_->cached(tasksOnly ? "SELECT id FROM item WHERE archive = ? AND kind = 2 ORDER BY id"
                                   : "SELECT id FROM item WHERE archive = ? ORDER BY id");
    s->bind(1, archiveKey);
    while (s->step()) out.push_back(s->integer(0));
    return out;
}

std::int64_t ServerStore::itemCount(std::int64_t archiveKey) const {
    // Counts items of every kind.
    return db_->scalar("SELECT count(*) FROM item WHERE archive = ?", archiveKey).value_or(0);
}

std::vector<AttachmentRow> ServerStore::attachments(std::int64_t item) const {
    std::vector<AttachmentRow> out;
    // The data column is left out. The bytes are read through attachmentPieces.
    auto s = db_->cached("SELECT id, item, pos, filename, flags, path, cid FROM attachment WHERE item = ? ORDER BY pos");
    s->bind(1, item);
    while (s->step()) {
        AttachmentRow a;
        a.id = s->integer(0);
        a.item = s->integer(1);
        a.pos = static_cast<int>(s->integer(2));
        a.fileName = s->bytes(3);
        a.flags = static_cast<int>(s->integer(4));
        a.path = s->bytes(5);
        a.contentId = s->bytes(6);
        out.push_back(std::move(a));
    }
    return out;
}

std::unique_ptr<BlobReader> ServerStore::attachmentPieces(std::int64_t attachmentId) const {
    // Returns nullptr when the attachment does not exist, instead of opening a blob that is not
    // there.
    if (!db_->scalar("SELECT id FROM attachment WHERE id = ?", attachmentId)) return nullptr;
    return db_->readBlob("attachment", "data", attachmentId);
}

std::optional<std::string> ServerStore::contentIdPath(std::int64_t item, const std::string& contentId) const {
    // An empty content id returns nothing, so attachments stored with an empty cid are never
    // matched. When several match, the lowest pos wins, found through the attachment_cid index.
    if (contentId.empty()) return std::nullopt;
    auto s = db_->cached("SELECT path FROM attachment WHERE item = ? AND cid = ? ORDER BY pos LIMIT 1");
    s->bindAll(item, contentId);
    if (!s->step()) return std::nullopt;
    return s->bytes(0);
}

std::vector<std::pair<std::string, std::string>> ServerStore::recipients(std::int64_t item) const {
    std::vector<std::pair<std::string, std::string>> out;
    auto s = db_->cached("SELECT address, name FROM recipient WHERE item = ? ORDER BY id");
    s->bind(1, item);
    while (s->step()) out.emplace_back(s->bytes(0), s->bytes(1));
    return out;
}

void ServerStore::saveFields(std::int64_t item, const std::vector<std::pair<std::string, std::string>>& textFields,
                             const std::vector<std::pair<std::string, std::int64_t>>& intFields) {
    // Column names come from a fixed list, never from the caller's text.
    static const char* const kText[] = {"subject", "comment"};
    static const char* const kInt[] = {"symnumber", "status"};
    WriteTransaction tx(*db_);
    // A missing item throws before any update is made.
    if (!db_->scalar("SELECT id FROM item WHERE id = ?", item))
        throw DatabaseError("Den Eintrag gibt es nicht mehr."_w);
    // Names are matched ignoring ASCII case. Unknown names are skipped without an error, and a
    // repeated name is written each time, so its last value stays.
    for (const auto& [name, value] : textFields)
        for (const char* col : kText)
            if (text::equalsIgnoreAsciiCase(name, col))
                db_->run(std::string("UPDATE item SET ") + col + " = ? WHERE id = ?", value, item);
    for (const auto& [name, value] : intFields)
        for (const char* col : kInt)
            if (text::equalsIgnoreAsciiCase(name, col))
                db_->run(std::string("UPDATE item SET ") + col + " = ? WHERE id = ?", value, item);
    tx.commit();
}

void ServerStore::moveItem(std::int64_t item, std::int64_t archiveKey) {
    WriteTransaction tx(*db_);
    auto target = archiveByKey(archiveKey);
    if (!target) throw DatabaseError("Das Zielarchiv gibt es nicht."_w);
    // This applies to every item, tasks included.
    if (target->special == kTasks) throw DatabaseError("Nachrichten gehören nicht ins Aufgabenarchiv."_w);
    db_->run("UPDATE item SET archive = ? WHERE id = ?", archiveKey, item);
    // changes() is 0 only when no item has this id.
    if (db_->changes() == 0) throw DatabaseError("Den Eintrag gibt es nicht mehr."_w);
    tx.commit();
}

void ServerStore::setValidation(std::int64_t item, std::optional<int> validation) {
    WriteTransaction tx(*db_);
    // A missing item is not reported; the update just changes no row.
    db_->run("UPDATE item SET validation = ? WHERE id = ?", validation, item);
    tx.commit();
}

}  // namespace zt::standin
