#pragma once
// The stand-ins keep their state in SQLite, shared by every program of the
// stand-in world at once: WAL so readers never wait for a writer, a busy
// time-out instead of an immediate "database is locked", durable commits, and
// write transactions that take the write lock at their start (BEGIN
// IMMEDIATE), so two programs never both read, then both fail to upgrade.
// Texts are stored as BLOBs: they are Windows-1252 bytes, not UTF-8.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zettory/standin/change_stamp.h"

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace zt::standin {

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A NULL to bind.
struct Null {};

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, double value);
    // Texts go in as BLOBs, byte for byte.
    Statement& bind(int index, std::string_view bytes);
    Statement& bind(int index, const std::string& bytes) { return bind(index, std::string_view(bytes)); }
    Statement& bind(int index, const char* bytes) { return bind(index, std::string_view(bytes)); }
    Statement& bind(int index, Null);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, Null{});
    }
    // Binds all arguments from parameter 1 on.
    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    // true while a row is there; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string bytes(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// A statement from the cache of its database, reset when the guard goes.
class CachedStatement {
public:
    explicit CachedStatement(Statement& s) : s_(&s) {}
    ~CachedStatement() { s_->reset(); }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    Statement* operator->() { return s_; }
    Statement& operator*() { return *s_; }

private:
    Statement* s_;
};

// One BLOB, read piece by piece: a stored file of any size passes through a
// buffer of one piece, never whole. It reads the row as it was when it was
// opened, and keeps a read of the database open while it lives.
class BlobReader {
public:
    static constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

    BlobReader(sqlite3* db, sqlite3_blob* blob);
    ~BlobReader();
    BlobReader(const BlobReader&) = delete;
    BlobReader& operator=(const BlobReader&) = delete;

    // The next piece of at most kPieceSize bytes; empty at the end. Throws
    // DatabaseError when the database cannot be read.
    std::string_view next();

private:
    sqlite3* db_;
    sqlite3_blob* blob_;
    int size_ = 0;
    int offset_ = 0;
    std::string buffer_;
};

class Database {
public:
    // Opens (and creates) the database file and sets it up for several
    // processes at once.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(std::string_view sql);
    // A prepared statement kept for reuse: for the queries made once per
    // item of long listings. Not for a statement still stepping higher up.
    CachedStatement cached(const std::string& sql);
    // Runs SQL without parameters (schema statements).
    void exec(std::string_view sql);
    // The BLOB in a column of the row `rowid` of a table, both named by the
    // schema, never by input. Throws DatabaseError when it cannot be opened,
    // also when there is no such row.
    std::unique_ptr<BlobReader> readBlob(const char* table, const char* column, std::int64_t rowid);
    // Writes bytes into that BLOB, which the row holds as zeroblob() of
    // their size, piece by piece: a long value never passes through the row
    // whole. Inside the caller's write transaction.
    void writeBlob(const char* table, const char* column, std::int64_t rowid, std::string_view bytes);
    // Convenience: binds and runs a statement without rows (prepared once).
    template <typename... Args>
    void run(std::string_view sql, const Args&... args) {
        const std::int64_t before = totalChanges();
        {
            auto s = cached(std::string(sql));
            s->bindAll(args...).run();
        }
        announceChanges(before);
    }
    // The first column of the first row as integer, or nullopt when no row.
    template <typename... Args>
    std::optional<std::int64_t> scalar(std::string_view sql, const Args&... args) {
        auto s = cached(std::string(sql));
        s->bindAll(args...);
        if (!s->step() || s->isNull(0)) return std::nullopt;
        return s->integer(0);
    }

    std::int64_t lastInsertId() const;
    int changes() const;
    const std::filesystem::path& file() const { return file_; }

    // A number that moves whenever the database may have changed, by this
    // connection or by any other program: what a stand-in read may keep
    // while it stays the same. Asking costs no query: every write made
    // through this class bumps a counter beside the database (ChangeStamp).
    std::uint64_t dataVersion();

    // Runs after the outermost write transaction has committed: work that
    // must not happen before the rows it belongs to are durable, such as
    // giving a stored file its final name. When the transaction is rolled
    // back, `otherwise` runs instead. Outside a transaction `step` runs at once.
    void afterCommit(std::function<void()> step, std::function<void()> otherwise = {});

private:
    void useWriteAheadLog();
    friend class WriteTransaction;
    // Tells the others when this connection changed rows since `before`.
    void announceChanges(std::int64_t before);
    std::int64_t totalChanges() const;

    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
    std::unique_ptr<ChangeStamp> changeStamp_;
    std::int64_t changesAtBegin_ = 0;  // changes of this connection when the outer transaction began
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
    int depth_ = 0;
    std::vector<std::function<void()>> afterCommit_, afterRollback_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without commit (an
// exception on the way). Nested transactions join the outer one.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    Database& db_;
    bool outer_;
    bool done_ = false;
};

}  // namespace zt::standin
