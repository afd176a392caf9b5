#pragma once
// SQLite as this system keeps its own state in it: the filing journal and
// the stand-ins' worlds. One connection to one file that the other programs
// of the user share (WAL):
//  - opened, when asked, without following a link: the file and the files
//    SQLite keeps beside it must each be a plain file with one name, or
//    missing, so that nothing is ever written through to a file elsewhere;
//  - a schema with a version (PRAGMA user_version), checked before anything
//    is written: a file of a newer version, or one whose pages or objects are
//    not what the schema makes, is refused and left as it is;
//  - a lock that another program holds is waited for as the owner decides (a
//    time-out, or a wait of its own); a statement may be given a deadline for
//    its work, after which it is interrupted;
//  - statements prepared once and kept; write transactions that take the
//    write lock at their start, join an outer one, and run steps after their
//    commit or instead of it.
// Texts are bound and read as BLOBs, byte for byte: they are Windows-1252
// bytes, not UTF-8.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace zt::platform {

// A failure of the database, in German; kind says what happened, for an
// owner that decides what to make of it (a lock to wait out, a file to move
// aside).
class DatabaseError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        Busy,          // another connection holds a lock, and the wait for it was given up
        Interrupted,   // a statement ran past its deadline
        Corrupt,       // pages SQLite cannot make sense of
        NotADatabase,  // no SQLite file at all
        CannotOpen,
        ReadOnly,
        ShortRead,     // the file ends before its pages do
        NotPlainFile,  // a link, a folder, a file with a further name
        Layout,        // objects or a version that the schema does not make
        Newer,         // written by a newer version of its schema (NewerSchema)
    };
    // reason: the short form for a user ("keine Datenbank"); the whole text
    // when empty.
    explicit DatabaseError(const std::string& what, Kind kind = Kind::Other, std::string reason = {});
    Kind kind() const noexcept { return kind_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    Kind kind_;
    std::string reason_;
};

// The file holds a schema of a newer version than the program knows.
class NewerSchema : public DatabaseError {
public:
    NewerSchema(int fileVersion, int knownVersion);
    int fileVersion() const noexcept { return fileVersion_; }
    int knownVersion() const noexcept { return knownVersion_; }

private:
    int fileVersion_;
    int knownVersion_;
};

// A NULL to bind.
struct Null {};

class Database;

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, double value);
    // Texts go in as BLOBs, byte for byte; an empty one is an empty BLOB, never NULL.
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
    // Ready for new values: reset, its bindings cleared.
    void reset();

    bool isNull(int column) const;
    // Whether the column holds an integer, not a text, real or BLOB that
    // would read as one.
    bool isInteger(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string bytes(int column) const;

private:
    friend class Database;
    Statement(Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
    void checkBind(int rc);

    Database* db_;
    sqlite3_stmt* stmt_;
};

// A statement kept by its database, given back reset when the guard goes.
// While the kept one is in use higher up, the guard holds one of its own.
class CachedStatement {
public:
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    Statement* operator->() { return s_; }
    Statement& operator*() { return *s_; }

private:
    friend class Database;
    CachedStatement(Statement& kept, bool& inUse) : s_(&kept), inUse_(&inUse) { inUse = true; }
    explicit CachedStatement(std::unique_ptr<Statement> own) : s_(own.get()), own_(std::move(own)) {}

    Statement* s_;
    bool* inUse_ = nullptr;
    std::unique_ptr<Statement> own_;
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

struct DatabaseOptions {
    // Follow a link as the file. When not, a link, a folder or a file with
    // a further name (a hard link) refuses the opening (NotPlainFile), as
    // it does as any of the files SQLite keeps beside it.
    bool followLinks = false;
    // The file may come from anyone: nothing in it runs code of its own or
    // changes the schema behind SQLite's back, and triggers and views stay
    // off unless the schema adopted has some.
    bool distrustContent = false;
    // A checkpoint when the connection closes.
    bool checkpointOnClose = true;
    // How long a statement waits for a lock that another connection holds.
    std::chrono::milliseconds busyTimeout{30000};
    // Instead of busyTimeout: asked each time a lock is in the way; true
    // when it has waited and the statement tries again, false to give up
    // (the statement fails with Kind::Busy).
    std::function<bool()> waitForLock;
    // How long one statement may work before it is interrupted
    // (Kind::Interrupted); zero for no limit. Waits for a lock do not count.
    std::chrono::milliseconds statementDeadline{0};
    // Told when rows that this connection changed are committed: after a
    // write outside a transaction, or after the outermost commit.
    std::function<void()> committed;
};

// What a file must hold.
struct Schema {
    // Its version, kept in PRAGMA user_version.
    int version = 1;
    // The statements that make it; they make only what is missing
    // (CREATE ... IF NOT EXISTS).
    std::string text;
    // Brings a file of an older version (0: written before versions were
    // kept) to this one, inside the adopting write transaction; false when
    // it cannot. Then text runs, and the file must hold exactly what text
    // makes.
    std::function<bool(Database&, int oldVersion)> upgrade;
};

class Database {
public:
    // Opens the file, made when missing; writes nothing to it yet. Throws
    // DatabaseError (NotPlainFile, CannotOpen).
    Database(const std::filesystem::path& file, DatabaseOptions options = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Whether SQLite could open the file for reading only.
    bool readOnly() const;
    // Every program of the user reads while one writes, a program that is
    // killed leaves the file whole, and a commit waits for the disk unless
    // its transaction says otherwise. A new file switches to the log only
    // while no other program holds it, and SQLite answers "locked" then
    // without waiting: the switch is tried again for as long as a wait for a
    // lock would last.
    void useWriteAheadLog();
    // Checks the file against the schema before anything is written: its
    // version (NewerSchema), its pages (quick_check) and its objects (Layout:
    // another program's triggers or views, or objects the schema does not
    // make); makes the schema in an empty file, upgrades an older one, then
    // uses the write-ahead log. A file that fails is left as it was.
    void adoptSchema(const Schema& schema);

    Statement prepare(std::string_view sql);
    // A statement prepared at its first use and kept: for the statements
    // made again and again.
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
    // Binds and runs a statement without rows (kept).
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
    // Rows this connection changed since it was opened, also those not yet committed.
    std::int64_t totalChanges() const;
    const std::filesystem::path& file() const { return file_; }

    // Runs after the outermost write transaction has committed: work that
    // must not happen before the rows it belongs to are durable, such as
    // giving a stored file its final name. When the transaction is rolled
    // back, `otherwise` runs instead. Outside a transaction `step` runs at once.
    void afterCommit(std::function<void()> step, std::function<void()> otherwise = {});

private:
    friend class Statement;
    friend class WriteTransaction;

    struct Kept {
        std::unique_ptr<Statement> statement;
        bool inUse = false;
    };

    // The BLOB of readBlob and writeBlob, opened; throws DatabaseError.
    sqlite3_blob* openBlob(const char* table, const char* column, std::int64_t rowid, bool forWriting);
    void configure();
    bool waitAgain(std::chrono::steady_clock::time_point since);
    bool onBusy();
    void startWork() { workBegan_ = std::chrono::steady_clock::now(); }
    bool pastDeadline() const;
    Statement prepareWith(std::string_view sql, unsigned flags);
    [[noreturn]] void fail(int rc, const std::string& what, const std::string& message) const;
    void announceChanges(std::int64_t before);
    void allowTriggersAndViews(bool triggers, bool views);

    std::filesystem::path file_;
    DatabaseOptions options_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Kept> kept_;
    int depth_ = 0;
    bool durable_ = true;
    std::int64_t changesAtBegin_ = 0;  // changes of this connection when the outer transaction began
    std::chrono::steady_clock::time_point workBegan_;
    std::vector<std::function<void()>> afterCommit_, afterRollback_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without commit (an
// exception on the way). Nested transactions join the outer one. A durable
// one waits for the disk at its commit; one that is not keeps the order of
// the commits (WAL) and is made durable by the next durable commit.
class WriteTransaction {
public:
    explicit WriteTransaction(Database& db, bool durable = true);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    Database& db_;
    bool outer_;
    bool done_ = false;
};

}  // namespace zt::platform
