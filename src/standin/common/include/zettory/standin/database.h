#pragma once
// The stand-ins keep their state in SQLite (zettory/platform/database.h),
// shared by every program of the stand-in world at once: WAL so readers
// never wait for a writer, a busy time-out instead of an immediate
// "database is locked", durable commits, and write transactions that take
// the write lock at their start (BEGIN IMMEDIATE), so two programs never
// both read, then both fail to upgrade. Beside the database a change counter
// tells every program when what it keeps of a read may have gone stale.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "zettory/platform/database.h"
#include "zettory/standin/change_stamp.h"

namespace zt::standin {

using DatabaseError = platform::DatabaseError;
using Null = platform::Null;
using Statement = platform::Statement;
using CachedStatement = platform::CachedStatement;
using BlobReader = platform::BlobReader;
using WriteTransaction = platform::WriteTransaction;

class Database : public platform::Database {
public:
    // Opens (and creates) the database file and sets it up for several
    // processes at once.
    explicit Database(const std::filesystem::path& file);

    // A number that moves whenever the database may have changed, by this
    // connection or by any other program: what a stand-in read may keep
    // while it stays the same. Asking costs no query: every write made
    // through this class bumps a counter beside the database (ChangeStamp).
    std::uint64_t dataVersion();

private:
    Database(const std::filesystem::path& file, std::shared_ptr<ChangeStamp> changeStamp);

    std::shared_ptr<ChangeStamp> changeStamp_;
};

}  // namespace zt::standin
