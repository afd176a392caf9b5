#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zettory/standin/database.h"
#include "zettory/standin/durable_files.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/home.h"
#include "zettory/test/scratch.h"

namespace zt::standin {
namespace {

using automation::FaultRule;
using automation::Value;

class StandinCommon : public test::Scratch {};

TEST_F(StandinCommon, TextsKeepEveryByteAndAnAbortedWriteLeavesNothing) {
    Database db(stateFile("probe"));
    db.exec("CREATE TABLE t (v BLOB NOT NULL)");
    std::string bytes("\x00\x80\xe4\xff;' --", 9);
    {
        WriteTransaction tx(db);
        db.run("INSERT INTO t (v) VALUES (?)", bytes);
        tx.commit();
    }
    try {
        WriteTransaction tx(db);
        db.run("INSERT INTO t (v) VALUES (?)", std::string("halb"));
        throw std::runtime_error("abgebrochen");
    } catch (const std::runtime_error&) {
    }
    Statement s = db.prepare("SELECT v FROM t");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.bytes(0), bytes);
    EXPECT_FALSE(s.step());
}

// What must wait for the commit (a stored file's final name) runs after the
// outermost one, and the undoing instead when the transaction is rolled back.
TEST_F(StandinCommon, StepsAfterTheCommitOrInsteadOfIt) {
    Database db(stateFile("probe"));
    db.exec("CREATE TABLE t (v INTEGER)");
    std::vector<std::string> schritte;
    {
        WriteTransaction tx(db);
        {
            WriteTransaction inner(db);
            db.run("INSERT INTO t (v) VALUES (1)");
            db.afterCommit([&] { schritte.push_back("fertig"); }, [&] { schritte.push_back("verworfen"); });
            inner.commit();
        }
        EXPECT_TRUE(schritte.empty()) << "not before the outermost commit";
        tx.commit();
    }
    EXPECT_EQ(schritte, std::vector<std::string>{"fertig"});
    schritte.clear();
    {
        WriteTransaction tx(db);
        db.afterCommit([&] { schritte.push_back("fertig"); }, [&] { schritte.push_back("verworfen"); });
    }
    EXPECT_EQ(schritte, std::vector<std::string>{"verworfen"});
    schritte.clear();
    db.afterCommit([&] { schritte.push_back("sofort"); });
    EXPECT_EQ(schritte, std::vector<std::string>{"sofort"});
}

// A stored file is written only as a plain file of the stand-in's own: a
// fifo or a link put in its place is refused at once and left as it was.
TEST_F(StandinCommon, AStoredFileIsNeverWrittenThroughAFifoOrALink) {
    const auto folder = standinFolder("probe");
    ASSERT_EQ(::mkfifo((folder / "1.pdf").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "anderswo", folder / "2.pdf");
    for (const char* name : {"1.pdf", "2.pdf"}) {
        EXPECT_THROW(writeDurably(folder / name, "PDF"), DatabaseError) << name;
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / name))) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "anderswo"));
    writeDurably(folder / "3.pdf", "PDF");
    EXPECT_EQ(std::filesystem::file_size(folder / "3.pdf"), 3u);
}

// What a stand-in keeps of a read stays valid only while nobody writes: the
// data version moves with its own writes and with another program's.
TEST_F(StandinCommon, TheDataVersionMovesWithEveryWrite) {
    Database one(stateFile("probe"));
    Database two(stateFile("probe"));
    one.exec("CREATE TABLE t (v INTEGER)");
    auto a = one.dataVersion();
    EXPECT_EQ(one.dataVersion(), a);
    one.run("INSERT INTO t (v) VALUES (1)");
    auto b = one.dataVersion();
    EXPECT_NE(b, a);
    two.run("INSERT INTO t (v) VALUES (2)");
    EXPECT_NE(one.dataVersion(), b);
}

// Counting calls costs no write per call: the number is written when the
// program's objects go.
TEST_F(StandinCommon, CallsAreCountedWithoutALogLine) {
    auto db = std::make_shared<Database>(stateFile("probe"));
    createFaultTables(*db);
    setCallCountEnabled(*db, true);
    {
        StoredCallLog log(db);
        for (int i = 0; i < 5; ++i) log.record("Account", "Logon", automation::InvokeKind::Call, {});
    }
    EXPECT_EQ(callCount(*db), 5);
    EXPECT_TRUE(readCallLog(*db).empty());
    setCallCountEnabled(*db, true);
    EXPECT_EQ(callCount(*db), 0) << "switching it on starts again";
    setCallCountEnabled(*db, false);
    {
        StoredCallLog log(db);
        log.record("Account", "Logon", automation::InvokeKind::Call, {});
    }
    EXPECT_EQ(callCount(*db), 0);
}

// A second connection stands for a program started separately: it meets the
// rule and continues its counting.
TEST_F(StandinCommon, RulesCountAcrossConnections) {
    auto first = std::make_shared<Database>(stateFile("probe"));
    createFaultTables(*first);
    FaultRule rule;
    rule.className = "Account";
    rule.member = "Logon";
    rule.after = 1;
    rule.times = 1;
    rule.message = "kaputt";
    addFaultRule(*first, rule);
    FaultRule byArgs;
    byArgs.member = "GetSpecialArchive";
    byArgs.args = std::vector<std::string>{Value(107).toDisplay()};
    byArgs.action = FaultRule::Action::Return;
    byArgs.result = Value(42);
    addFaultRule(*first, byArgs);

    StoredFaultPolicy a(first);
    EXPECT_FALSE(a.check("account", "LOGON", {}));
    StoredFaultPolicy b(std::make_shared<Database>(stateFile("probe")));
    auto fired = b.check("Account", "Logon", {});
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->message, "kaputt");
    EXPECT_FALSE(a.check("Account", "Logon", {}));  // fired its one time
    EXPECT_FALSE(a.check("Archive", "Logon", {}));  // other class

    EXPECT_FALSE(b.check("Account", "GetSpecialArchive", {Value(100)}));
    auto answer = b.check("Account", "GetSpecialArchive", {Value(107)});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->action, FaultRule::Action::Return);
    EXPECT_EQ(answer->result.asInteger(), 42);

    FaultRule down;
    down.member = "*";
    down.after = 2;
    addFaultRule(*first, down);
    EXPECT_FALSE(b.check("Archive", "Count", {}));
    EXPECT_FALSE(a.check("Entry", "Save", {}));
    EXPECT_TRUE(b.check("Item", "Fields", {}));
    EXPECT_TRUE(a.check("Account", "Description", {}));

    auto rules = listFaultRules(*first);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].seen, 3);
    EXPECT_EQ(rules[0].fired, 1);
    EXPECT_TRUE(removeFaultRule(*first, rules[0].id));
    EXPECT_FALSE(removeFaultRule(*first, rules[0].id));
}

TEST_F(StandinCommon, CallLogRecordsOnlyWhenSwitchedOn) {
    auto db = std::make_shared<Database>(stateFile("probe"));
    createFaultTables(*db);
    StoredCallLog off(db);
    off.record("Account", "Logoff", automation::InvokeKind::Call, {});
    EXPECT_TRUE(readCallLog(*db).empty());
    setCallLogEnabled(*db, true);
    StoredCallLog on(db);
    std::vector<Value> args{Value("x")};
    on.record("Entry", "Subject", automation::InvokeKind::Put, args);
    on.record("Account", "Logoff", automation::InvokeKind::Call, {});
    auto lines = readCallLog(*db);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Account.Logoff()");
    clearCallLog(*db);
    EXPECT_TRUE(readCallLog(*db).empty());
}

// The switch is state: another program (a second connection) turns it on and
// off for a log that was made before.
TEST_F(StandinCommon, CallLogFollowsTheSwitchWhileRunning) {
    auto db = std::make_shared<Database>(stateFile("probe"));
    createFaultTables(*db);
    StoredCallLog log(db);
    log.record("Account", "Logoff", automation::InvokeKind::Call, {});
    Database other(stateFile("probe"));
    setCallLogEnabled(other, true);
    log.record("Account", "Description", automation::InvokeKind::Get, {});
    setCallLogEnabled(other, false);
    log.record("Account", "User", automation::InvokeKind::Get, {});
    EXPECT_EQ(readCallLog(*db), std::vector<std::string>{"Account.Description"});
}

}  // namespace
}  // namespace zt::standin
