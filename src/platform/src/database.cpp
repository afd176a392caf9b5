// One connection to a SQLite file: opening, waits for locks, deadlines,
// kept statements and write transactions.
#include "zettory/platform/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::platform {

namespace fs = std::filesystem;

namespace {

// The files SQLite keeps beside the database; none of them is ever written
// through a link.
constexpr std::array<const char*, 4> kCompanions = {"", "-wal", "-shm", "-journal"};

// Every so many steps of its program a statement looks at its deadline.
constexpr int kDeadlineSteps = 1000;
// A new file's switch to the log is tried again in short steps.
constexpr std::chrono::milliseconds kSwitchRetry{5};

std::string quoted(const fs::path& p) { return "„"_w + text::fromUtf8Lossy(p.string()) + "“"_w; }

DatabaseError::Kind kindOf(int rc) {
    using Kind = DatabaseError::Kind;
    if (rc == SQLITE_IOERR_SHORT_READ) return Kind::ShortRead;
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return Kind::Busy;
        case SQLITE_INTERRUPT: return Kind::Interrupted;
        case SQLITE_CORRUPT: return Kind::Corrupt;
        case SQLITE_NOTADB: return Kind::NotADatabase;
        case SQLITE_CANTOPEN: return Kind::CannotOpen;
        case SQLITE_READONLY: return Kind::ReadOnly;
        default: return Kind::Other;
    }
}

// What a user is told of a failure, in short: SQLite's own words where
// there are none of ours.
std::string shortReason(DatabaseError::Kind kind, const std::string& said) {
    switch (kind) {
        case DatabaseError::Kind::NotADatabase: return "keine Datenbank"_w;
        case DatabaseError::Kind::Corrupt: return "Datenbank beschädigt"_w;
        case DatabaseError::Kind::ReadOnly: return "nicht beschreibbar"_w;
        default: return said;
    }
}

// Why a file beside which or as which the database would be opened is none
// to write through; nothing when every one is a plain file with one name or
// missing. A further name (a hard link) would carry every write to a file
// elsewhere, as a symbolic link would.
std::optional<std::string> notPlain(const fs::path& file) {
    for (const char* suffix : kCompanions) {
        const fs::path p = file.string() + suffix;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) return quoted(p.filename()) + " ist eine symbolische Verknüpfung"_w;
        if (!S_ISREG(st.st_mode)) return quoted(p.filename()) + " ist keine Datei"_w;
        if (st.st_nlink != 1) return quoted(p.filename()) + " hat weitere Namen (harte Verknüpfung)"_w;
    }
    return std::nullopt;
}

// Steps after the end of a transaction must not throw: the rows are settled
// by then, and what a step leaves undone its owner finishes at its next
// opening.
void runSteps(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
            // See above.
        }
    }
}

}  // namespace

DatabaseError::DatabaseError(const std::string& what, Kind kind, std::string reason)
    : std::runtime_error(what), kind_(kind), reason_(std::move(reason)) {
    if (reason_.empty()) reason_ = what;
}

NewerSchema::NewerSchema(int fileVersion, int knownVersion)
    : DatabaseError("Die Datenbank stammt von einer neueren Version (Version "_w + std::to_string(fileVersion) +
                        ", bekannt bis Version "_w + std::to_string(knownVersion) + ")."_w,
                    Kind::Newer),
      fileVersion_(fileVersion),
      knownVersion_(knownVersion) {}

// --- opening ---------------------------------------------------------------

Database::Database(const fs::path& file, DatabaseOptions options) : file_(file), options_(std::move(options)) {
    if (!options_.followLinks) {
        if (const auto why = notPlain(file_))
            throw DatabaseError("Die Datenbank "_w + quoted(file_) + " ist unbrauchbar: "_w + *why,
                                DatabaseError::Kind::NotPlainFile, *why);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX |
                      (options_.followLinks ? 0 : SQLITE_OPEN_NOFOLLOW);
    const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = text::fromUtf8Lossy(db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("Die Datenbank "_w + quoted(file_) + " kann nicht geöffnet werden: "_w + message,
                            kindOf(rc), shortReason(kindOf(rc), message));
    }
    configure();
}

void Database::configure() {
    sqlite3_extended_result_codes(db_, 1);
    if (!options_.checkpointOnClose) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (options_.distrustContent) {
        // Nothing in the file may run code of its own or change the schema
        // behind SQLite's back; a trigger that never ends must never run.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        allowTriggersAndViews(false, false);
    }
    if (options_.waitForLock) {
        sqlite3_busy_handler(
            db_, [](void* self, int) { return static_cast<Database*>(self)->onBusy() ? 1 : 0; }, this);
    } else {
        sqlite3_busy_timeout(db_, static_cast<int>(options_.busyTimeout.count()));
    }
    if (options_.statementDeadline.count() > 0)
        sqlite3_progress_handler(
            db_, kDeadlineSteps, [](void* self) { return static_cast<Database*>(self)->pastDeadline() ? 1 : 0; },
            this);
}

void Database::allowTriggersAndViews(bool triggers, bool views) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, triggers ? 1 : 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, views ? 1 : 0, nullptr);
}

Database::~Database() {
    kept_.clear();
    sqlite3_close_v2(db_);
}

bool Database::readOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

void Database::useWriteAheadLog() {
    const auto since = std::chrono::steady_clock::now();
    for (;;) {
        try {
            exec("PRAGMA journal_mode=WAL");
            break;
        } catch (const DatabaseError& e) {
            if (e.kind() != DatabaseError::Kind::Busy || !waitAgain(since)) throw;
        }
    }
    exec("PRAGMA synchronous=FULL");
    durable_ = true;
}

// --- waits and deadlines ---------------------------------------------------

bool Database::onBusy() {
    if (!options_.waitForLock()) return false;
    // A statement's deadline counts its work, not its wait.
    startWork();
    return true;
}

bool Database::waitAgain(std::chrono::steady_clock::time_point since) {
    if (options_.waitForLock) return onBusy();
    if (std::chrono::steady_clock::now() - since > options_.busyTimeout) return false;
    std::this_thread::sleep_for(kSwitchRetry);
    return true;
}

bool Database::pastDeadline() const {
    return std::chrono::steady_clock::now() - workBegan_ > options_.statementDeadline;
}

void Database::fail(int rc, const std::string& what, const std::string& message) const {
    const DatabaseError::Kind kind = kindOf(rc);
    const std::string said = text::fromUtf8Lossy(message);
    throw DatabaseError("Datenbankfehler ("_w + what + "): " + said, kind, shortReason(kind, said));
}

// --- statements ------------------------------------------------------------

Statement Database::prepare(std::string_view sql) { return prepareWith(sql, 0); }

Statement Database::prepareWith(std::string_view sql, unsigned flags) {
    // Preparing reads the schema, under the same deadline.
    startWork();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        fail(rc, "prepare " + std::string(sql.substr(0, 60)), message);
    }
    return {*this, stmt};
}

CachedStatement Database::cached(const std::string& sql) {
    auto it = kept_.find(sql);
    if (it == kept_.end()) {
        Kept k{std::make_unique<Statement>(prepareWith(sql, SQLITE_PREPARE_PERSISTENT))};
        it = kept_.emplace(sql, std::move(k)).first;
    } else if (it->second.inUse) {
        // Still stepping higher up: this use gets one of its own.
        return CachedStatement(std::make_unique<Statement>(prepare(sql)));
    }
    return {*it->second.statement, it->second.inUse};
}

void Database::exec(std::string_view sql) {
    const std::string s(sql);
    const std::int64_t before = totalChanges();
    startWork();
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    announceChanges(before);
    if (rc != SQLITE_OK) {
        const std::string message = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        fail(rc, s.substr(0, 60), message);
    }
}

sqlite3_blob* Database::openBlob(const char* table, const char* column, std::int64_t rowid, bool forWriting) {
    sqlite3_blob* blob = nullptr;
    const int rc = sqlite3_blob_open(db_, "main", table, column, rowid, forWriting ? 1 : 0, &blob);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_blob_close(blob);
        fail(rc, std::string("blob ") + table + "." + column, message);
    }
    return blob;
}

std::unique_ptr<BlobReader> Database::readBlob(const char* table, const char* column, std::int64_t rowid) {
    return std::make_unique<BlobReader>(db_, openBlob(table, column, rowid, false));
}

void Database::writeBlob(const char* table, const char* column, std::int64_t rowid, std::string_view bytes) {
    sqlite3_blob* blob = openBlob(table, column, rowid, true);
    for (std::size_t offset = 0; offset < bytes.size(); offset += BlobReader::kPieceSize) {
        const std::size_t n = std::min(bytes.size() - offset, BlobReader::kPieceSize);
        const int rc = sqlite3_blob_write(blob, bytes.data() + offset, static_cast<int>(n), static_cast<int>(offset));
        if (rc != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_blob_close(blob);
            fail(rc, "blob write", message);
        }
    }
    const int rc = sqlite3_blob_close(blob);
    if (rc != SQLITE_OK) fail(rc, "blob close", sqlite3_errmsg(db_));
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

std::int64_t Database::totalChanges() const { return sqlite3_total_changes64(db_); }

void Database::announceChanges(std::int64_t before) {
    // Inside a transaction the others hear of it once it is committed.
    if (depth_ == 0 && totalChanges() != before && options_.committed) options_.committed();
}

// --- write transactions ----------------------------------------------------

void Database::afterCommit(std::function<void()> step, std::function<void()> otherwise) {
    if (depth_ == 0) {
        step();
        return;
    }
    afterCommit_.push_back(std::move(step));
    if (otherwise) afterRollback_.push_back(std::move(otherwise));
}

WriteTransaction::WriteTransaction(Database& db, bool durable) : db_(db), outer_(db.depth_ == 0) {
    if (outer_) {
        if (durable != db_.durable_) {
            db_.exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
            db_.durable_ = durable;
        }
        db_.exec("BEGIN IMMEDIATE");
        db_.changesAtBegin_ = db_.totalChanges();
    }
    ++db_.depth_;
}

WriteTransaction::~WriteTransaction() {
    --db_.depth_;
    if (done_ || !outer_) return;
    // SQLite has rolled back already after some errors.
    if (sqlite3_get_autocommit(db_.db_) == 0) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    db_.afterCommit_.clear();
    runSteps(std::exchange(db_.afterRollback_, {}));
}

void WriteTransaction::commit() {
    if (done_) return;
    done_ = true;
    if (!outer_) return;
    try {
        db_.exec("COMMIT");
    } catch (...) {
        done_ = false;
        throw;
    }
    // depth_ still counts this transaction: tell the others now.
    if (db_.totalChanges() != db_.changesAtBegin_ && db_.options_.committed) db_.options_.committed();
    db_.afterRollback_.clear();
    runSteps(std::exchange(db_.afterCommit_, {}));
}

}  // namespace zt::platform
