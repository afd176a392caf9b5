#include "zettory/standin/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::standin {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    std::string msg = "Datenbankfehler (" + what + ")";
    if (db) msg += ": " + std::string(sqlite3_errmsg(db));
    throw DatabaseError(msg);
}

void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK) fail(db, what);
}

}  // namespace

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, std::string_view bytes) {
    // An empty text is a zero-length BLOB, never NULL.
    static const char none = 0;
    check(db_,
          sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &none : bytes.data(), bytes.size(), SQLITE_TRANSIENT),
          "bind");
    return *this;
}

Statement& Statement::bind(int index, Null) {
    check(db_, sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::bytes(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    if (!p || n <= 0) return {};
    return std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
}

// The counter's file keeps the name that stored stand-in worlds already
// have beside their databases.
Database::Database(const std::filesystem::path& file)
    : file_(file), changeStamp_(std::make_unique<ChangeStamp>(std::filesystem::path(file) += ".stand")) {
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "?";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("Die Datenbank "_w + text::fromUtf8Lossy(file.string()) + " kann nicht geöffnet werden: "_w + msg);
    }
    sqlite3_busy_timeout(db_, 30000);
    // Every program of the stand-in world opens and closes the state; a
    // checkpoint at every close would sync the files again and again for
    // nothing the commits have not made durable already. Checkpoints happen
    // as the log grows.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    try {
        useWriteAheadLog();
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void Database::useWriteAheadLog() {
    // A new database switches to the log only while no other program holds
    // it, and SQLite answers "locked" then without waiting in the busy
    // handler: two programs that make the world at the same instant would
    // see one of them fail. So the switch is tried again for as long as a
    // busy wait would last.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        try {
            exec("PRAGMA journal_mode=WAL");
            return;
        } catch (const DatabaseError&) {
            const int rc = sqlite3_errcode(db_);
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Database::~Database() {
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) fail(db_, "prepare " + std::string(sql.substr(0, 60)));
    return Statement(db_, stmt);
}

CachedStatement Database::cached(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, std::make_unique<Statement>(prepare(sql))).first;
    return CachedStatement(*it->second);
}

void Database::exec(std::string_view sql) {
    std::string s(sql);
    char* err = nullptr;
    const std::int64_t before = totalChanges();
    int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    announceChanges(before);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw DatabaseError("Datenbankfehler (" + s.substr(0, 60) + "): " + msg);
    }
}

std::unique_ptr<BlobReader> Database::readBlob(const char* table, const char* column, std::int64_t rowid) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db_, "main", table, column, rowid, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        fail(db_, std::string("blob ") + table + "." + column);
    }
    return std::make_unique<BlobReader>(db_, blob);
}

void Database::writeBlob(const char* table, const char* column, std::int64_t rowid, std::string_view bytes) {
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db_, "main", table, column, rowid, 1, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        fail(db_, std::string("blob ") + table + "." + column);
    }
    for (std::size_t offset = 0; offset < bytes.size(); offset += BlobReader::kPieceSize) {
        const std::size_t n = std::min(bytes.size() - offset, BlobReader::kPieceSize);
        if (sqlite3_blob_write(blob, bytes.data() + offset, static_cast<int>(n), static_cast<int>(offset)) != SQLITE_OK) {
            sqlite3_blob_close(blob);
            fail(db_, "blob write");
        }
    }
    check(db_, sqlite3_blob_close(blob), "blob close");
}

BlobReader::BlobReader(sqlite3* db, sqlite3_blob* blob) : db_(db), blob_(blob), size_(sqlite3_blob_bytes(blob)) {}

BlobReader::~BlobReader() { sqlite3_blob_close(blob_); }

std::string_view BlobReader::next() {
    const int n = std::min(size_ - offset_, static_cast<int>(kPieceSize));
    if (n <= 0) return {};
    buffer_.resize(static_cast<std::size_t>(n));
    check(db_, sqlite3_blob_read(blob_, buffer_.data(), n, offset_), "blob read");
    offset_ += n;
    return buffer_;
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Database::totalChanges() const { return sqlite3_total_changes64(db_); }

void Database::announceChanges(std::int64_t before) {
    // Inside a transaction the others hear of it once it is committed.
    if (depth_ == 0 && totalChanges() != before && changeStamp_) changeStamp_->bump();
}

std::uint64_t Database::dataVersion() {
    // The counter moves with the commits of every program; the total of
    // changed rows with our own, also those not yet committed.
    const auto own = static_cast<std::uint64_t>(totalChanges());
    if (auto others = changeStamp_ ? changeStamp_->read() : std::nullopt) return (*others << 40) ^ own;
    // Without the counter, SQLite tells whether another connection committed.
    auto s = cached("PRAGMA data_version");
    if (!s->step()) fail(db_, "data_version");
    return (static_cast<std::uint64_t>(s->integer(0)) << 40) ^ own;
}

void Database::afterCommit(std::function<void()> step, std::function<void()> otherwise) {
    if (depth_ == 0) {
        step();
        return;
    }
    afterCommit_.push_back(std::move(step));
    if (otherwise) afterRollback_.push_back(std::move(otherwise));
}

namespace {

// Steps after the end of a transaction must not throw: the rows are settled
// by then, and what a step leaves undone the next program that opens the
// stand-in finishes.
void runSteps(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
            // See above: the next program finishes what this step left.
        }
    }
}

}  // namespace

int Database::changes() const { return sqlite3_changes(db_); }

WriteTransaction::WriteTransaction(Database& db) : db_(db), outer_(db.depth_ == 0) {
    if (outer_) {
        db_.exec("BEGIN IMMEDIATE");
        db_.changesAtBegin_ = db_.totalChanges();
    }
    ++db_.depth_;
}

WriteTransaction::~WriteTransaction() {
    --db_.depth_;
    if (!done_ && outer_) {
        char* err = nullptr;
        sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, &err);
        sqlite3_free(err);
        db_.afterCommit_.clear();
        runSteps(std::exchange(db_.afterRollback_, {}));
    }
}

void WriteTransaction::commit() {
    if (done_) return;
    if (outer_) {
        db_.exec("COMMIT");
        done_ = true;
        // depth_ still counts this transaction: tell the others now.
        if (db_.totalChanges() != db_.changesAtBegin_ && db_.changeStamp_) db_.changeStamp_->bump();
        db_.afterRollback_.clear();
        runSteps(std::exchange(db_.afterCommit_, {}));
        return;
    }
    done_ = true;
}

}  // namespace zt::standin
