#include <algorithm>
#include <stdexcept>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/durable_files.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/home.h"

using namespace zt::text::literals;

namespace zt::standin::elo {

namespace {

// writeActiveUser stores the user name under one of these key paths; keyOf picks OfficeKey for
// Client::Office and this one for every other client.
constexpr std::string_view ProfessionalKey = "Software\\ELO Digital\\Elo32.1\\Options";
constexpr std::string_view OfficeKey = "Software\\ELO Digital\\Elo32.2\\Options";

// Every table and index is created with IF NOT EXISTS, so running this on each start leaves an
// existing state.db and its rows as they are. Tables keyed by seq keep insertion order, and their
// readers sort by it. objects.memo still exists for rows stored before the memos table was used
// (see EloStore::memo).
const char* Schema = R"(
CREATE TABLE IF NOT EXISTS state (key BLOB PRIMARY KEY, value);
CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS masks (id INTEGER PRIMARY KEY, name BLOB NOT NULL, flags INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS mask_fields (mask INTEGER, field INTEGER, name BLOB, PRIMARY KEY (mask, field));
CREATE TABLE IF NOT EXISTS objects (
  id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, parent INTEGER NOT NULL, short BLOB NOT NULL,
  flags INTEGER NOT NULL, xdate BLOB NOT NULL, memo BLOB NOT NULL, mask INTEGER NOT NULL,
  acl BLOB NOT NULL, file BLOB NOT NULL, postbox INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS objects_parent ON objects (parent);
CREATE TABLE IF NOT EXISTS memos (object INTEGER PRIMARY KEY, memo BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS attribs (object INTEGER, field INTEGER, value BLOB, PRIMARY KEY (object, field));
CREATE TABLE IF NOT EXISTS notes (seq INTEGER PRIMARY KEY, object INTEGER, type INTEGER, text BLOB);
CREATE TABLE IF NOT EXISTS links (seq INTEGER PRIMARY KEY, src INTEGER, dst INTEGER);
CREATE TABLE IF NOT EXISTS refs (seq INTEGER PRIMARY KEY, doc INTEGER, folder INTEGER);
CREATE TABLE IF NOT EXISTS postbox_selected (line INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS edit_dialog (seq INTEGER PRIMARY KEY, value INTEGER);
CREATE TABLE IF NOT EXISTS scripts (name BLOB PRIMARY KEY);
CREATE TABLE IF NOT EXISTS scripts_run (seq INTEGER PRIMARY KEY, name BLOB);
CREATE TABLE IF NOT EXISTS keyword_input (field INTEGER PRIMARY KEY, value BLOB);
CREATE TABLE IF NOT EXISTS followups (id INTEGER PRIMARY KEY, user INTEGER, short BLOB, date BLOB,
  descr BLOB, prio INTEGER, user_from INTEGER);
CREATE TABLE IF NOT EXISTS list_lines (seq INTEGER PRIMARY KEY, user INTEGER, line BLOB);
)";

// The additional text is read apart (EloStore::memo): it can be as long as
// a message. It lives in a row of its own (memos), which moving or changing
// the object never rewrites; objects stored before keep theirs in the column.
const char* ObjectColumns = "id, folder, parent, short, flags, xdate, mask, acl, file, postbox";

// create_directories also makes missing parent folders, and it throws if it cannot create them.
// This has to happen first because the database file can only be created inside an existing
// folder.
std::shared_ptr<Database> openDatabase(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return std::make_shared<Database>(folder / "state.db");
}

std::string_view keyOf(Client c) { return c == Client::Office ? OfficeKey : ProfessionalKey; }

}  // namespace

// Delegates to the folder constructor, so both constructors run init.
EloStore::EloStore() : EloStore(standinFolder("elo")) {}

EloStore::EloStore(const std::filesystem::path& folder)
    : folder_(folder), db_(openDatabase(folder)) {
    init();
}

// The schema and both seed rows are committed as one transaction. clearIntake runs only after that
// commit because it queries the objects table.
void EloStore::init() {
    makeFolderDurably(folder_ / "docs");
    WriteTransaction t(*db_);
    db_->exec(Schema);
    createFaultTables(*db_);
    // The root row is inserted only when it is missing, so a restart never duplicates it. It is a
    // folder with parent 0, the short name "Archiv", flags, mask and postbox 0, and empty xdate,
    // memo, acl and file.
    if (!db_->scalar("SELECT id FROM objects WHERE id = ?", RootId)) {
        db_->run("INSERT INTO objects (id, folder, parent, short, flags, xdate, memo, mask, acl, file, postbox) "
                "VALUES (?, 1, 0, ?, 0, ?, ?, 0, ?, ?, 0)",
                RootId, std::string_view("Archiv"), std::string_view(), std::string_view(), std::string_view(),
                std::string_view());
    }
    // Mask 0 is seeded the same way, so maskExists(0) holds on a fresh store.
    if (!db_->scalar("SELECT id FROM masks WHERE id = 0"))
        db_->run("INSERT INTO masks (id, name, flags) VALUES (0, ?, 0)", "Freie Eingabe"_w);
    t.commit();
    clearIntake();
}

// Only joins the path; the file need not exist.
std::filesystem::path EloStore::documentPath(const EloObjectRecord& doc) const { return folder_ / "docs" / doc.file; }

// --- the key/value state -----------------------------------------------------

std::int64_t EloStore::intValue(std::string_view key, std::int64_t def) {
    // scalar yields an empty optional when no row matches, and def is then returned. For example,
    // intValue("depth", 6) gives 6 until setArchiveDepth has run.
    auto v = db_->scalar("SELECT value FROM state WHERE key = ?", key);
    return v ? *v : def;
}

void EloStore::setIntValue(std::string_view key, std::int64_t v) {
    WriteTransaction t(*db_);
    db_->run("INSERT OR REPLACE INTO state (key, value) VALUES (?, ?)", key, v);
    t.commit();
}

// A missing row and a NULL value both fall back to def. Otherwise the stored bytes are returned
// unchanged.
std::string EloStore::textValue(std::string_view key, std::string_view def) {
    auto s = db_->cached("SELECT value FROM state WHERE key = ?");
    s->bindAll(key);
    if (!s->step() || s->isNull(0)) return std::string(def);
    return s->bytes(0);
}

void EloStore::setTextValue(std::string_view key, std::string_view v) {
    WriteTransaction t(*db_);
    db_->run("INSERT OR REPLACE INTO state (key, value) VALUES (?, ?)", key, v);
    t.commit();
}

Client EloStore::client() { return static_cast<Client>(intValue("client", 0)); }

// The old client and user are read before the switch. When the client really changes and a user is
// logged on, the old client's ActiveUser is cleared, then the name is written for the new one. For
// example, going from Professional to Office with user 3 empties the Professional entry and writes
// user 3's name under the Office key. An unknown id writes an empty name.
void EloStore::setClient(Client c) {
    Client old = client();
    std::int32_t user = activeUser();
    if (old != c && old != Client::None && user >= 0) writeActiveUser(old, {});
    setIntValue("client", static_cast<int>(c));
    if (c != Client::None && user >= 0) writeActiveUser(c, userName(user).value_or(std::string()));
}

// These getters return their defaults until the matching setter has stored a value.
std::int64_t EloStore::version() { return intValue("version", 600000); }
void EloStore::setVersion(std::int64_t v) { setIntValue("version", v); }
std::string EloStore::archiveName() { return textValue("arcname", "Archiv"); }
void EloStore::setArchiveName(std::string_view name) { setTextValue("arcname", name); }

// A stored text that is empty or a single space falls back to the default byte; any other text
// gives its first character. For example, "/x" yields '/'.
std::string EloStore::delimiterText() { return textValue("delimiter", "\xBF"); }
void EloStore::setDelimiterText(std::string_view text) { setTextValue("delimiter", text); }
char EloStore::delimiter() {
    std::string d = delimiterText();
    return d.empty() || d == " " ? '\xBF' : d[0];
}

std::int32_t EloStore::archiveDepth() { return static_cast<std::int32_t>(intValue("depth", 6)); }
void EloStore::setArchiveDepth(std::int32_t depth) { setIntValue("depth", depth); }

// --- users -------------------------------------------------------------------

std::int32_t EloStore::addUser(std::string_view name) {
    WriteTransaction t(*db_);
    auto id = db_->scalar("SELECT id FROM users WHERE name = ?", name);
    if (!id) {
        db_->run("INSERT INTO users (name) VALUES (?)", name);
        id = db_->lastInsertId();
    }
    t.commit();
    return static_cast<std::int32_t>(*id);
}

// Empty for an unknown name; addUser is the method that creates names.
std::optional<std::int32_t> EloStore::userId(std::string_view name) {
    auto id = db_->scalar("SELECT id FROM users WHERE name = ?", name);
    if (!id) return std::nullopt;
    return static_cast<std::int32_t>(*id);
}

// Empty when no user has this id.
std::optional<std::string> EloStore::userName(std::int32_t id) {
    auto s = db_->cached("SELECT name FROM users WHERE id = ?");
    s->bindAll(id);
    if (!s->step()) return std::nullopt;
    return s->bytes(0);
}

// An empty name is how logOff and setClient clear the entry.
void EloStore::writeActiveUser(Client c, std::string_view name) {
    auto key = zt::platform::currentRegistry()->openKey(keyOf(c), true);
    key->writeString("ActiveUser", name);
}

// addUser creates unknown names, so logging on always yields an id. "user" must be set before the
// view check: while no user is set, view() is always -1. After that, only a negative stored view
// is reset to 1.
void EloStore::logOn(std::string_view name) {
    std::int32_t id = addUser(name);
    setIntValue("user", id);
    if (view() < 0) setView(1);
    Client c = client();
    if (c != Client::None) writeActiveUser(c, name);
}

// With user -1, view() reports -1 until the next logOn; the stored view itself is kept.
void EloStore::logOff() {
    setIntValue("user", -1);
    Client c = client();
    if (c != Client::None) writeActiveUser(c, {});
}

std::int32_t EloStore::activeUser() { return static_cast<std::int32_t>(intValue("user", -1)); }

// --- view and selection ------------------------------------------------------

std::int32_t EloStore::view() {
    // Returns -1 while nobody is logged on, whatever view is stored.
    if (activeUser() < 0) return -1;
    return static_cast<std::int32_t>(intValue("view", 1));
}
void EloStore::setView(std::int32_t v) { setIntValue("view", v); }
std::int32_t EloStore::currentObject() { return static_cast<std::int32_t>(intValue("current", 0)); }
void EloStore::setCurrentObject(std::int32_t id) { setIntValue("current", id); }
std::int32_t EloStore::selectedObject() { return static_cast<std::int32_t>(intValue("selected", 0)); }
void EloStore::setSelectedObject(std::int32_t id) { setIntValue("selected", id); }
// Defaults to the root folder.
std::int32_t EloStore::currentFolder() { return static_cast<std::int32_t>(intValue("folder", RootId)); }
void EloStore::setCurrentFolder(std::int32_t id) { setIntValue("folder", id); }

// The whole queue is replaced in one transaction. The vector's order becomes the seq order read by
// nextEditDialogState.
void EloStore::setEditDialogStates(const std::vector<std::int32_t>& states) {
    WriteTransaction t(*db_);
    db_->exec("DELETE FROM edit_dialog");
    for (std::int32_t v : states) db_->run("INSERT INTO edit_dialog (value) VALUES (?)", v);
    t.commit();
}

// Works as a queue in which each call takes the front state but the last state repeats. For
// example, with states [5, 7] the first call returns 5 and deletes it, and every later call
// returns 7. An empty queue gives 0.
std::int32_t EloStore::nextEditDialogState() {
    auto readStates = [this] {
        std::vector<std::pair<std::int64_t, std::int64_t>> rows;
        auto s = db_->cached("SELECT seq, value FROM edit_dialog ORDER BY seq LIMIT 2");
        while (s->step()) rows.emplace_back(s->integer(0), s->integer(1));
        return rows;
    };
    // Asked before every message: the write lock only when a state is used up.
    auto rows = readStates();
    // With fewer than two rows nothing is deleted, so the read without a lock is enough.
    if (rows.size() < 2) return rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].second);
    WriteTransaction t(*db_);
    // The states are read again under the write lock, because the first read was made without it.
    rows = readStates();
    std::int32_t result = 0;
    if (!rows.empty()) {
        result = static_cast<std::int32_t>(rows[0].second);
        // The last state stays until the tool sets another sequence.
        if (rows.size() > 1) db_->run("DELETE FROM edit_dialog WHERE seq = ?", rows[0].first);
    }
    t.commit();
    return result;
}

// --- masks ---------------------------------------------------------------------

void EloStore::defineMask(std::int32_t number, std::string_view name, std::int32_t flags,
                          const std::vector<std::string>& fieldNames) {
    // Both checks throw before anything is written, so a bad call leaves the stored mask as it
    // was.
    if (number < 0 || number > 250) throw std::invalid_argument("Masken-Nummer außerhalb 0 bis 250"_w);
    if (fieldNames.size() > FieldCount) throw std::invalid_argument("Mehr als 50 Felder"_w);
    WriteTransaction t(*db_);
    // The mask row and all its field names are replaced. Fields beyond the new list are deleted,
    // and each field's number is its position in fieldNames.
    db_->run("INSERT OR REPLACE INTO masks (id, name, flags) VALUES (?, ?, ?)", number, name, flags);
    db_->run("DELETE FROM mask_fields WHERE mask = ?", number);
    for (std::size_t i = 0; i < fieldNames.size(); ++i)
        db_->run("INSERT INTO mask_fields (mask, field, name) VALUES (?, ?, ?)", number, static_cast<int>(i),
                fieldNames[i]);
    t.commit();
}

bool EloStore::maskExists(std::int32_t number) { return db_->scalar("SELECT id FROM masks WHERE id = ?", number).has_value(); }

std::string EloStore::maskName(std::int32_t number) {
    auto s = db_->cached("SELECT name FROM masks WHERE id = ?");
    s->bindAll(number);
    // An unknown mask gives an empty name.
    return s->step() ? s->bytes(0) : std::string();
}

std::int32_t EloStore::maskFlags(std::int32_t number) {
    // An unknown mask gives flags 0.
    return static_cast<std::int32_t>(db_->scalar("SELECT flags FROM masks WHERE id = ?", number).value_or(0));
}

std::string EloStore::fieldName(std::int32_t mask, std::int32_t field) {
    auto s = db_->cached("SELECT name FROM mask_fields WHERE mask = ? AND field = ?");
    s->bindAll(mask, field);
    // An empty name means the mask has no name stored for that field.
    return s->step() ? s->bytes(0) : std::string();
}

std::optional<std::int32_t> EloStore::maskNumber(std::string_view name) {
    // Mask names are not unique, so the lowest id with this name wins.
    auto id = db_->scalar("SELECT id FROM masks WHERE name = ? ORDER BY id LIMIT 1", name);
    if (!id) return std::nullopt;
    return static_cast<std::int32_t>(*id);
}

// --- objects -------------------------------------------------------------------

EloObjectRecord EloStore::readObject(Statement& s, Memo memo) {
    EloObjectRecord r;
    r.id = static_cast<std::int32_t>(s.integer(0));
    r.folder = s.integer(1) != 0;
    r.parent = static_cast<std::int32_t>(s.integer(2));
    r.shortName = s.bytes(3);
    r.flags = static_cast<std::int32_t>(s.integer(4));
    r.xdate = s.bytes(5);
    r.mask = static_cast<std::int32_t>(s.integer(6));
    r.acl = s.bytes(7);
    r.file = s.bytes(8);
    r.inPostbox = s.integer(9) != 0;
    if (memo == Memo::Read) r.memo = this->memo(r.id);
    auto a = db_->cached("SELECT field, value FROM attribs WHERE object = ?");
    a->bindAll(r.id);
    while (a->step()) {
        auto f = a->integer(0);
        // Attribute rows with field numbers outside 0..FieldCount-1 are skipped. Fields without a
        // row keep their default value.
        if (f >= 0 && f < FieldCount) r.attribs[static_cast<std::size_t>(f)] = a->bytes(1);
    }
    return r;
}

std::optional<EloObjectRecord> EloStore::object(std::int32_t id, Memo memo) {
    // Selects ObjectColumns, so readObject's indexes line up. An unknown id gives an empty result.
    auto s = db_->cached(std::string("SELECT ") + ObjectColumns + " FROM objects WHERE id = ?");
    s->bindAll(id);
    if (!s->step()) return std::nullopt;
    return readObject(*s, memo);
}

// The memos row comes first; the objects.memo column is used only when no memos row exists. A
// missing or zero-length text returns empty before any blob is opened.
std::string EloStore::memo(std::int32_t id) {
    std::string text;
    const char* table = "memos";
    auto length = db_->scalar("SELECT length(memo) FROM memos WHERE object = ?", id);
    if (!length) {
        table = "objects";
        length = db_->scalar("SELECT length(memo) FROM objects WHERE id = ?", id);
    }
    if (!length || *length <= 0) return text;
    // Piece by piece into a text of the right size: read with its row, the
    // store would hold it once more itself.
    text.reserve(static_cast<std::size_t>(*length));
    // Both tables use the object id as their INTEGER PRIMARY KEY, so the same id addresses the row
    // in whichever table was chosen.
    auto pieces = db_->readBlob(table, "memo", id);
    // An empty piece ends the loop.
    for (auto piece = pieces->next(); !piece.empty(); piece = pieces->next()) text.append(piece);
    return text;
}

// Postbox objects are left out. The root is excluded even when asked for parent 0. Folders come
// before documents, then by ascending id.
std::vector<EloObjectRecord> EloStore::children(std::int32_t parent, Memo memo) {
    std::vector<EloObjectRecord> out;
    auto s = db_->cached(std::string("SELECT ") + ObjectColumns +
                              " FROM objects WHERE parent = ? AND id <> ? AND postbox = 0 ORDER BY folder DESC, id");
    s->bindAll(parent, RootId);
    while (s->step()) out.push_back(readObject(*s, memo));
    return out;
}

// Counts parent hops up to the root. For example, with 9 in 5 and 5 in the root, level(9) is 2.
// The loop stops at a missing row, at an id of 0 or below, or after 10000 hops, which also ends
// the loop if parents form a cycle.
std::int32_t EloStore::level(std::int32_t id) {
    int n = 0;
    while (id != RootId && id > 0 && n < 10000) {
        auto p = db_->scalar("SELECT parent FROM objects WHERE id = ?", id);
        if (!p) break;
        id = static_cast<std::int32_t>(*p);
        ++n;
    }
    return n;
}

// The objects.memo column gets an empty blob; the text goes to memos through writeMemo. Empty
// attributes get no row.
std::int32_t EloStore::insertObject(const EloObjectRecord& rec) {
    WriteTransaction t(*db_);
    auto s = db_->cached(
        "INSERT INTO objects (id, folder, parent, short, flags, xdate, memo, mask, acl, file, postbox) "
        "VALUES (?, ?, ?, ?, ?, ?, x'', ?, ?, ?, ?)");
    // A positive id is kept; NULL lets the database assign the next row id.
    if (rec.id > 0)
        s->bind(1, rec.id);
    else
        s->bind(1, Null{});
    s->bind(2, rec.folder ? 1 : 0).bind(3, rec.parent).bind(4, rec.shortName).bind(5, rec.flags);
    s->bind(6, rec.xdate).bind(7, rec.mask).bind(8, rec.acl).bind(9, rec.file).bind(10, rec.inPostbox ? 1 : 0);
    s->run();
    // This is the row id in both cases, so a caller-chosen id is returned as well.
    auto id = static_cast<std::int32_t>(db_->lastInsertId());
    writeMemo(id, rec.memo);
    for (int f = 0; f < FieldCount; ++f)
        if (!rec.attribs[static_cast<std::size_t>(f)].empty())
            db_->run("INSERT INTO attribs (object, field, value) VALUES (?, ?, ?)", id, f,
                    rec.attribs[static_cast<std::size_t>(f)]);
    t.commit();
    return id;
}

// Returns false and writes nothing for an unknown id. With Memo::Left, the memo is neither
// compared nor changed.
bool EloStore::updateObject(const EloObjectRecord& rec, Memo memo) {
    WriteTransaction t(*db_);
    auto old = object(rec.id, Memo::Left);
    if (!old) return false;
    // Only what changed is written; an object stored as it was costs no commit.
    bool columnsChanged = old->folder != rec.folder || old->parent != rec.parent ||
                          old->shortName != rec.shortName || old->flags != rec.flags || old->xdate != rec.xdate ||
                          old->mask != rec.mask || old->acl != rec.acl || old->file != rec.file ||
                          old->inPostbox != rec.inPostbox;
    if (columnsChanged) {
        auto s = db_->cached(
            "UPDATE objects SET folder = ?, parent = ?, short = ?, flags = ?, xdate = ?, mask = ?, acl = ?, "
            "file = ?, postbox = ? WHERE id = ?");
        s->bind(1, rec.folder ? 1 : 0).bind(2, rec.parent).bind(3, rec.shortName).bind(4, rec.flags);
        s->bind(5, rec.xdate).bind(6, rec.mask).bind(7, rec.acl).bind(8, rec.file);
        s->bind(9, rec.inPostbox ? 1 : 0).bind(10, rec.id);
        s->run();
    }
    if (memo == Memo::Read && this->memo(rec.id) != rec.memo) {
        // The legacy column is emptied first. When the new memo is empty, writeMemo removes the
        // memos row and memo() falls back to this column, which would otherwise return the old
        // text.
        db_->run("UPDATE objects SET memo = x'' WHERE id = ?", rec.id);
        writeMemo(rec.id, rec.memo);
    }
    for (int f = 0; f < FieldCount; ++f) {
        const auto& value = rec.attribs[static_cast<std::size_t>(f)];
        // Unchanged fields are skipped. An empty value deletes its row, the same rule insertObject
        // follows by storing no empty attributes.
        if (value == old->attribs[static_cast<std::size_t>(f)]) continue;
        if (value.empty())
            db_->run("DELETE FROM attribs WHERE object = ? AND field = ?", rec.id, f);
        else
            db_->run("INSERT OR REPLACE INTO attribs (object, field, value) VALUES (?, ?, ?)", rec.id, f, value);
    }
    t.commit();
    return true;
}

// This method opens no transaction of its own; insertObject and updateObject call it inside
// theirs.
void EloStore::writeMemo(std::int32_t id, std::string_view memo) {
    // What an object of this id left behind goes: its id may have been freed.
    db_->run("DELETE FROM memos WHERE object = ?", id);
    if (memo.empty()) return;
    // The text as the last column of its row stays a zeroblob until it is
    // written into piece by piece: it never passes through memory whole.
    db_->run("INSERT INTO memos (object, memo) VALUES (?, zeroblob(?))", id, static_cast<std::int64_t>(memo.size()));
    // The text is written into the zeroblob sized by memo.size().
    db_->writeBlob("memos", "memo", id, memo);
}

bool EloStore::exists(std::int32_t id) { return db_->scalar("SELECT 1 FROM objects WHERE id = ?", id).has_value(); }

bool EloStore::isFolder(std::int32_t id) {
    return db_->scalar("SELECT folder FROM objects WHERE id = ?", id).value_or(0) != 0;
}

// An empty result means an unknown object, which is kept apart from false.
std::optional<bool> EloStore::inPostbox(std::int32_t id) {
    auto v = db_->scalar("SELECT postbox FROM objects WHERE id = ?", id);
    if (!v) return std::nullopt;
    return *v != 0;
}

// Moving also takes the object out of the postbox. Neither id is checked; for an unknown id no row
// changes.
void EloStore::moveObject(std::int32_t id, std::int32_t parent) {
    WriteTransaction t(*db_);
    db_->run("UPDATE objects SET parent = ?, postbox = 0 WHERE id = ?", parent, id);
    t.commit();
}

// For example, with highest id 41 and docs/42.pdf already present, ".pdf" gives 43. The error_code
// overload of exists returns false on error, so such an id counts as free. No id is reserved, so
// two calls before an insert can return the same id.
std::int32_t EloStore::nextDocumentId(std::string_view extension) {
    // A stored file that a row does not name (left by an older program)
    // keeps its name: the new document takes the next id whose file is free.
    auto id = static_cast<std::int32_t>(db_->scalar("SELECT coalesce(max(id), 0) + 1 FROM objects").value_or(1));
    std::error_code ec;
    while (std::filesystem::exists(folder_ / "docs" / (std::to_string(id) + std::string(extension)), ec)) ++id;
    return id;
}

void EloStore::clearIntake() {
    // Maps a file name in the intake to its final path in docs, but only when a document row
    // (folder = 0) names that file; otherwise it returns empty.
    auto finalNameOf = [this](const std::string& name) -> std::optional<std::filesystem::path> {
        if (!db_->scalar("SELECT id FROM objects WHERE file = ? AND folder = 0", name)) return std::nullopt;
        return folder_ / "docs" / name;
    };
    // A false result from clearIntakeFolder leads to the intake folder being made durably again.
    if (!clearIntakeFolder(*db_, intake(), finalNameOf)) makeFolderDurably(intake());
}

// Only folder, parent, name, acl and flags are set. Everything else keeps the default of
// EloObjectRecord and goes through insertObject.
std::int32_t EloStore::addFolder(std::int32_t parent, std::string_view name, std::string_view acl,
                                 std::int32_t flags) {
    EloObjectRecord r;
    r.folder = true;
    r.parent = parent;
    r.shortName = std::string(name);
    r.acl = std::string(acl);
    r.flags = flags;
    return insertObject(r);
}

// Short names are collected while walking up to the root, then joined from the top, each preceded
// by the delimiter. For example, with delimiter '/', folder 5 "Akten" in the root and 9
// "Rechnungen" in 5, pathOf(9) is "/Akten/Rechnungen". The root gives an empty string. A missing
// object on the way throws out_of_range, and a parent of 0 or below ends the walk.
std::string EloStore::pathOf(std::int32_t id) {
    std::vector<std::string> names;
    const char d = delimiter();
    int guard = 0;
    while (id != RootId && guard++ < 10000) {
        auto o = object(id, Memo::Left);
        if (!o) throw std::out_of_range("unbekanntes Objekt");
        names.push_back(o->shortName);
        id = o->parent;
        if (id <= 0) break;
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        out += d;
        out += *it;
    }
    return out;
}

std::optional<std::int32_t> EloStore::childFolder(std::int32_t parent, std::string_view name) {
    auto id = db_->scalar("SELECT id FROM objects WHERE parent = ? AND short = ? AND folder = 1 ORDER BY id LIMIT 1",
                         parent, name);
    if (!id) return std::nullopt;
    return static_cast<std::int32_t>(*id);
}

// This is the reverse of pathOf. An empty path is the root, and a path not starting with the
// delimiter gives -1. Empty parts are skipped, so "//Akten" is the same as "/Akten". Each part is
// matched against folders first; a part that matches nothing gives -1.
std::int32_t EloStore::lookupPath(std::string_view path) {
    const char d = delimiter();
    std::int32_t id = RootId;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == d) pos = 1;
    else if (!path.empty()) return -1;
    while (pos < path.size()) {
        std::size_t end = path.find(d, pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view name = path.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) continue;
        auto f = childFolder(id, name);
        if (f) {
            id = *f;
            continue;
        }
        // A document can be the last part of a path.
        if (pos >= path.size()) {
            auto doc = db_->scalar(
                "SELECT id FROM objects WHERE parent = ? AND short = ? AND postbox = 0 ORDER BY id LIMIT 1", id, name);
            if (doc) return static_cast<std::int32_t>(*doc);
        }
        return -1;
    }
    return id;
}

// --- postbox -------------------------------------------------------------------

std::vector<std::int32_t> EloStore::postbox() {
    std::vector<std::int32_t> out;
    // Every object in the postbox, by ascending id.
    auto s = db_->cached("SELECT id FROM objects WHERE postbox = 1 ORDER BY id");
    while (s->step()) out.push_back(static_cast<std::int32_t>(s->integer(0)));
    return out;
}

std::vector<std::int32_t> EloStore::selectedPostboxLines() {
    std::vector<std::int32_t> out;
    auto s = db_->cached("SELECT line FROM postbox_selected ORDER BY line");
    while (s->step()) out.push_back(static_cast<std::int32_t>(s->integer(0)));
    return out;
}

// Selecting an already selected line is ignored, but the focus still moves to that line. Both
// changes share one transaction.
void EloStore::selectPostboxLine(std::int32_t line) {
    WriteTransaction t(*db_);
    db_->run("INSERT OR IGNORE INTO postbox_selected (line) VALUES (?)", line);
    setIntValue("postbox_focus", line);
    t.commit();
}

// -1 is the value meaning no focus, which is also the default of postboxFocus.
void EloStore::clearPostboxFocus() { setIntValue("postbox_focus", -1); }

std::int32_t EloStore::postboxFocus() { return static_cast<std::int32_t>(intValue("postbox_focus", -1)); }

void EloStore::unselectPostboxLines() {
    WriteTransaction t(*db_);
    db_->exec("DELETE FROM postbox_selected");
    t.commit();
}

std::int64_t EloStore::postboxUpdates() { return intValue("postbox_updates", 0); }

// Reading and incrementing under one write transaction keeps both steps together.
void EloStore::countPostboxUpdate() {
    WriteTransaction t(*db_);
    setIntValue("postbox_updates", postboxUpdates() + 1);
    t.commit();
}

// --- notes, links, references ------------------------------------------------

void EloStore::addNote(std::int32_t object, std::int32_t type, std::string_view text) {
    WriteTransaction t(*db_);
    db_->run("INSERT INTO notes (object, type, text) VALUES (?, ?, ?)", object, type, text);
    t.commit();
}

// Without an object this returns every note; in both cases notes come in insertion order.
std::vector<NoteRecord> EloStore::notes(std::optional<std::int32_t> object) {
    std::vector<NoteRecord> out;
    auto s = db_->cached(object ? "SELECT object, type, text FROM notes WHERE object = ? ORDER BY seq"
                                     : "SELECT object, type, text FROM notes ORDER BY seq");
    if (object) s->bindAll(*object);
    while (s->step())
        out.push_back({static_cast<std::int32_t>(s->integer(0)), static_cast<std::int32_t>(s->integer(1)), s->bytes(2)});
    return out;
}

// Links have a direction, and a pair added twice is stored twice.
void EloStore::addLink(std::int32_t from, std::int32_t to) {
    WriteTransaction t(*db_);
    db_->run("INSERT INTO links (src, dst) VALUES (?, ?)", from, to);
    t.commit();
}

std::vector<std::int32_t> EloStore::links(std::int32_t from) {
    std::vector<std::int32_t> out;
    auto s = db_->cached("SELECT dst FROM links WHERE src = ? ORDER BY seq");
    s->bindAll(from);
    while (s->step()) out.push_back(static_cast<std::int32_t>(s->integer(0)));
    return out;
}

// referencesOf and referencesIn read this table from either side.
void EloStore::addReference(std::int32_t doc, std::int32_t folder) {
    WriteTransaction t(*db_);
    db_->run("INSERT INTO refs (doc, folder) VALUES (?, ?)", doc, folder);
    t.commit();
}

std::vector<std::int32_t> EloStore::referencesOf(std::int32_t doc) {
    std::vector<std::int32_t> out;
    auto s = db_->cached("SELECT folder FROM refs WHERE doc = ? ORDER BY seq");
    s->bindAll(doc);
    while (s->step()) out.push_back(static_cast<std::int32_t>(s->integer(0)));
    return out;
}

std::vector<std::int32_t> EloStore::referencesIn(std::int32_t folder) {
    std::vector<std::int32_t> out;
    auto s = db_->cached("SELECT doc FROM refs WHERE folder = ? ORDER BY seq");
    s->bindAll(folder);
    while (s->step()) out.push_back(static_cast<std::int32_t>(s->integer(0)));
    return out;
}

// --- scripts, keywording input, follow-ups ------------------------------------

void EloStore::addScript(std::string_view name) {
    WriteTransaction t(*db_);
    // A name that is already known is ignored.
    db_->run("INSERT OR IGNORE INTO scripts (name) VALUES (?)", name);
    t.commit();
}

bool EloStore::scriptExists(std::string_view name) {
    auto s = db_->cached("SELECT 1 FROM scripts WHERE name = ?");
    s->bindAll(name);
    return s->step();
}

// Every run is logged, repeats included, and scriptsRun returns them in that order.
void EloStore::recordScriptRun(std::string_view name) {
    WriteTransaction t(*db_);
    db_->run("INSERT INTO scripts_run (name) VALUES (?)", name);
    t.commit();
}

std::vector<std::string> EloStore::scriptsRun() {
    std::vector<std::string> out;
    auto s = db_->cached("SELECT name FROM scripts_run ORDER BY seq");
    while (s->step()) out.push_back(s->bytes(0));
    return out;
}

void EloStore::setKeywordInput(std::int32_t field, std::string_view value) {
    // Throws before writing. A second value for the same field replaces the first.
    if (field < 0 || field >= FieldCount) throw std::invalid_argument("Feldnummer außerhalb 0 bis 49"_w);
    WriteTransaction t(*db_);
    db_->run("INSERT OR REPLACE INTO keyword_input (field, value) VALUES (?, ?)", field, value);
    t.commit();
}

std::vector<std::pair<std::int32_t, std::string>> EloStore::keywordInput() {
    std::vector<std::pair<std::int32_t, std::string>> out;
    auto s = db_->cached("SELECT field, value FROM keyword_input ORDER BY field");
    while (s->step()) out.emplace_back(static_cast<std::int32_t>(s->integer(0)), s->bytes(1));
    return out;
}

// A positive id is kept, otherwise one is assigned. The list line for the receiving user is added
// in the same transaction.
std::int32_t EloStore::addFollowUp(const FollowUpRecord& rec) {
    WriteTransaction t(*db_);
    auto s = db_->cached(
        "INSERT INTO followups (id, user, short, date, descr, prio, user_from) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (rec.id > 0)
        s->bind(1, rec.id);
    else
        s->bind(1, Null{});
    s->bind(2, rec.user).bind(3, rec.shortText).bind(4, rec.date).bind(5, rec.desc).bind(6, rec.prio);
    s->bind(7, rec.userFrom);
    s->run();
    auto id = static_cast<std::int32_t>(db_->lastInsertId());
    // The client lists a follow-up as kind, four numbers and the short text.
    const std::string d(1, delimiter());
    // For example, with delimiter '/', userFrom 3 and assigned id 12, a short text "Rückruf" gives
    // the line "WV/0/3/12/0/Rückruf".
    addListLine(rec.user, "WV" + d + "0" + d + std::to_string(rec.userFrom) + d + std::to_string(id) + d + "0" + d +
                              rec.shortText);
    t.commit();
    return id;
}

std::optional<FollowUpRecord> EloStore::followUp(std::int32_t id) {
    auto s = db_->cached("SELECT id, user, short, date, descr, prio, user_from FROM followups WHERE id = ?");
    s->bindAll(id);
    // Empty when no follow-up has this id.
    if (!s->step()) return std::nullopt;
    FollowUpRecord r;
    r.id = static_cast<std::int32_t>(s->integer(0));
    r.user = static_cast<std::int32_t>(s->integer(1));
    r.shortText = s->bytes(2);
    r.date = s->bytes(3);
    r.desc = s->bytes(4);
    r.prio = static_cast<std::int32_t>(s->integer(5));
    r.userFrom = static_cast<std::int32_t>(s->integer(6));
    return r;
}

void EloStore::addListLine(std::int32_t user, std::string_view line) {
    WriteTransaction t(*db_);
    db_->run("INSERT INTO list_lines (user, line) VALUES (?, ?)", user, line);
    t.commit();
}

std::vector<std::string> EloStore::listLines(std::int32_t user) {
    std::vector<std::string> out;
    // Only this user's lines, in the order they were added.
    auto s = db_->cached("SELECT line FROM list_lines WHERE user = ? ORDER BY seq");
    s->bindAll(user);
    while (s->step()) out.push_back(s->bytes(0));
    return out;
}

}  // namespace zt::standin::elo
