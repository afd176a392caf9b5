// A prepared statement, a kept one's guard, and a BLOB read in pieces.
#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "zettory/platform/database.h"

namespace zt::platform {

// The source is left holding a null statement, and sqlite3_finalize on null does nothing, so only
// the new owner finalizes the statement.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Every bind passes its result code through here. The message is taken from the connection that
// owns the statement and is reported through db_->fail with the operation name "bind".
void Statement::checkBind(int rc) {
    if (rc != SQLITE_OK) db_->fail(rc, "bind", sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

Statement& Statement::bind(int index, std::int64_t value) {
    checkBind(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    checkBind(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

// An empty view may have a null data(), and SQLite binds a null pointer as SQL NULL. The static
// byte keeps the pointer non-null, so an empty string binds as a zero-length BLOB.
// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
Statement& Statement::bind(int index, std::string_view bytes) {
    static const char none = 0;
    checkBind(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &none : bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, Null) {
    checkBind(sqlite3_bind_null(stmt_, index));
    return *this;
}

// startWork runs before every step. A row gives true and the end of the results gives false. Any
// other code is an error.
bool Statement::step() {
    db_->startWork();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The text from sqlite3_errmsg may change with the next SQLite call on the connection, so it
    // is copied before the reset.
    const std::string message = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    db_->fail(rc, "step", message);
}

// Steps through every row and throws the rows away, for statements whose result is not needed.
void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // Reset, it holds no read open that would keep other programs' writes
    // from being checkpointed.
    sqlite3_reset(stmt_);
    // Unbound parameters read as NULL, so a reused statement cannot carry values over from its
    // previous use.
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

bool Statement::isInteger(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

// The blob pointer is fetched before the byte count, the order SQLite expects. A NULL value or
// zero length gives an empty string.
std::string Statement::bytes(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    if (!p || n <= 0) return {};
    return {static_cast<const char*>(p), static_cast<std::size_t>(n)};
}

// Resets the statement and clears the in-use flag so it can be handed out again. The flag pointer
// may be null.
CachedStatement::~CachedStatement() {
    s_->reset();
    if (inUse_) *inUse_ = false;
}

// The size is read once, when the blob is opened.
BlobReader::BlobReader(sqlite3* db, sqlite3_blob* blob) : db_(db), blob_(blob), size_(sqlite3_blob_bytes(blob)) {}

BlobReader::~BlobReader() { sqlite3_blob_close(blob_); }

// Returns the next piece, at most kPieceSize bytes, starting at offset_. An empty view means the
// end. Were kPieceSize 4, a 10-byte blob would give 4, 4, 2 and then empty. The view points into
// buffer_, so each call overwrites the piece the last call returned.
std::string_view BlobReader::next() {
    const int n = std::min(size_ - offset_, static_cast<int>(kPieceSize));
    if (n <= 0) return {};
    buffer_.resize(static_cast<std::size_t>(n));
    if (sqlite3_blob_read(blob_, buffer_.data(), n, offset_) != SQLITE_OK)
        throw DatabaseError("Datenbankfehler (blob read): " + std::string(sqlite3_errmsg(db_)));
    offset_ += n;
    return buffer_;
}

}  // namespace zt::platform
