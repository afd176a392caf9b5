/*
 * Checks two promises of Database. A statement running past DatabaseOptions::statementDeadline is
 * stopped with an Interrupted DatabaseError. Statements handed out by cached() for the same SQL
 * can be stepped side by side without moving each other's cursor. The Scratch fixture gives each
 * test its own folder, which holds probe.db.
 */
#include "zettory/platform/database.h"

#include <gtest/gtest.h>

#include <chrono>

#include "zettory/test/scratch.h"

namespace zt::platform {
namespace {

class DatabaseFile : public zt::test::Scratch {
protected:
    std::filesystem::path file() const { return dir() / "probe.db"; }
};

// No statement works past its deadline, and two uses of one kept statement
// at once do not disturb each other.
TEST_F(DatabaseFile, AStatementIsStoppedAtItsDeadlineAndAKeptOneIsSharedSafely) {
    DatabaseOptions o;
    // 50 ms is far shorter than the endless query below would run, so only the deadline can end
    // it.
    o.statementDeadline = std::chrono::milliseconds(50);
    Database db(file(), o);
    db.exec("CREATE TABLE t (x INTEGER)");
    try {
        // The recursive CTE has no end of its own, so a step that returns at all means the
        // deadline did not fire.
        db.cached("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c")->step();
        ADD_FAILURE() << "ran to its end";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.kind(), DatabaseError::Kind::Interrupted) << e.what();
    }

    db.exec("INSERT INTO t VALUES (1), (2)");
    auto a = db.cached("SELECT x FROM t ORDER BY x");
    ASSERT_TRUE(a->step());
    {
        // b is asked for while a sits on its first row. Stepping b twice must leave a where it
        // was, so b must be a separate cursor.
        auto b = db.cached("SELECT x FROM t ORDER BY x");
        ASSERT_TRUE(b->step());
        ASSERT_TRUE(b->step());
        EXPECT_EQ(b->integer(0), 2);
    }
    EXPECT_EQ(a->integer(0), 1);
    ASSERT_TRUE(a->step());
    EXPECT_EQ(a->integer(0), 2);
}

}  // namespace
}  // namespace zt::platform
