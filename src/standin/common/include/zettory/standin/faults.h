#pragma once
// Fault rules and the call log of a stand-in, kept in its database so that a
// test (or the stand-in tool) can break a member for a program that it starts
// separately, and read afterwards what that program called.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zettory/platform/automation_faults.h"
#include "zettory/standin/database.h"

namespace zt::standin {

// Creates the tables of rules, log and switches when missing.
void createFaultTables(Database& db);

struct StoredRule {
    std::int64_t id = 0;
    automation::FaultRule rule;
    int seen = 0;
    int fired = 0;
};

// The rules in the order they were added.
std::vector<StoredRule> listFaultRules(Database& db);
std::int64_t addFaultRule(Database& db, const automation::FaultRule& rule);
// false when no rule has that id.
bool removeFaultRule(Database& db, std::int64_t id);
void clearFaultRules(Database& db);
// "Account.Logon(...) -> Fehler ..." in Windows-1252, for listings.
std::string describeRule(const StoredRule& rule);

// A policy whose rules and counters live in the database: every matching
// call counts in the database, so counting goes on across programs. A rule
// whose member is "*" matches every member (of its class, when it names one).
class RuleStamp;

class StoredFaultPolicy : public automation::FaultPolicy {
public:
    explicit StoredFaultPolicy(std::shared_ptr<Database> db);
    ~StoredFaultPolicy() override;
    std::optional<automation::FaultRule> check(std::string_view className, std::string_view member,
                                               const std::vector<automation::Value>& args) override;

private:
    std::shared_ptr<Database> db_;
    std::shared_ptr<RuleStamp> stamp_;
    std::optional<std::uint64_t> emptyAt_;  // stamp at which the rule set was seen empty
};

// The call log in the database. Recording is switched on and off in the
// database ("ztstandin protokoll an"), also for a program that is running
// already; while recording is off nothing is written, so long listings stay
// fast.
class StoredCallLog : public automation::CallLog {
public:
    explicit StoredCallLog(std::shared_ptr<Database> db);
    ~StoredCallLog() override;
    void record(std::string_view className, std::string_view member, automation::InvokeKind kind,
                const std::vector<automation::Value>& args) override;

private:
    void writeCount();

    std::shared_ptr<Database> db_;
    std::shared_ptr<RuleStamp> stamp_;
    std::optional<std::uint64_t> readAt_;  // stamp at which the switches were read
    bool enabled_ = false;
    bool counting_ = false;
    std::int64_t counted_ = 0;  // calls counted and not yet written
};

bool callLogEnabled(Database& db);
void setCallLogEnabled(Database& db, bool on);
std::vector<std::string> readCallLog(Database& db);
void clearCallLog(Database& db);

// Counting the calls, for measurements: nothing but a number per stand-in,
// kept in memory by each program and written when its objects go (and every
// 100000 calls), so counting costs no write per call. Switching it on sets
// the number to 0.
bool callCountEnabled(Database& db);
void setCallCountEnabled(Database& db, bool on);
std::int64_t callCount(Database& db);

}  // namespace zt::standin
