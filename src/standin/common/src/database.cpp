#include "zettory/standin/database.h"

#include <utility>

namespace zt::standin {

namespace {

platform::DatabaseOptions standinOptions(const std::shared_ptr<ChangeStamp>& changeStamp) {
    platform::DatabaseOptions o;
    o.followLinks = true;
    // Every program of the stand-in world opens and closes the state; a
    // checkpoint at every close would sync the files again and again for
    // nothing the commits have not made durable already. Checkpoints happen
    // as the log grows.
    o.checkpointOnClose = false;
    o.busyTimeout = std::chrono::seconds(30);
    o.committed = [changeStamp] { changeStamp->bump(); };
    return o;
}

}  // namespace

// The counter's file keeps the name that stored stand-in worlds already
// have beside their databases.
Database::Database(const std::filesystem::path& file)
    : Database(file, std::make_shared<ChangeStamp>(std::filesystem::path(file) += ".stand")) {}

Database::Database(const std::filesystem::path& file, std::shared_ptr<ChangeStamp> changeStamp)
    : platform::Database(file, standinOptions(changeStamp)), changeStamp_(std::move(changeStamp)) {
    useWriteAheadLog();
    exec("PRAGMA foreign_keys=ON");
}

std::uint64_t Database::dataVersion() {
    // The counter moves with the commits of every program; the total of
    // changed rows with our own, also those not yet committed.
    const auto own = static_cast<std::uint64_t>(totalChanges());
    if (auto others = changeStamp_->read()) return (*others << 40) ^ own;
    // Without the counter, SQLite tells whether another connection committed.
    auto s = cached("PRAGMA data_version");
    if (!s->step()) throw DatabaseError("Datenbankfehler (data_version)");
    return (static_cast<std::uint64_t>(s->integer(0)) << 40) ^ own;
}

}  // namespace zt::standin
