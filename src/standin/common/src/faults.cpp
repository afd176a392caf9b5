#include "zettory/standin/faults.h"

#include <cstdint>
#include <mutex>

#include "zettory/platform/text.h"
#include "zettory/standin/change_stamp.h"

using namespace zt::text::literals;

namespace zt::standin {

using automation::FaultRule;
using automation::Value;

namespace {

// Argument texts are stored joined by the unit separator, which no display
// text of a value contains unescaped; NULL stands for "any arguments".
constexpr char kSep = '\x1f';

std::string joinArgs(const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) out += kSep;
        out += args[i];
    }
    return out;
}

std::vector<std::string> splitArgs(const std::string& s, std::int64_t count) {
    std::vector<std::string> out;
    if (count == 0) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t p = s.find(kSep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// The action as the table keeps it.
std::int64_t actionNumber(FaultRule::Action action) {
    switch (action) {
    case FaultRule::Action::Throw: return 0;
    case FaultRule::Action::Return: return 1;
    case FaultRule::Action::Hang: return 2;
    case FaultRule::Action::Delay: return 3;
    }
    return 0;
}

FaultRule::Action actionOf(std::int64_t number) {
    if (number == 1) return FaultRule::Action::Return;
    if (number == 2) return FaultRule::Action::Hang;
    if (number == 3) return FaultRule::Action::Delay;
    return FaultRule::Action::Throw;
}

// The column of the answer holds a delay's milliseconds: the table keeps the
// layout that stored worlds already have.
std::string resultColumn(const FaultRule& rule) {
    if (rule.action == FaultRule::Action::Delay) return std::to_string(rule.delay.count());
    return rule.result.toDisplay();
}

StoredRule readRule(Statement& s) {
    StoredRule r;
    r.id = s.integer(0);
    r.rule.className = s.bytes(1);
    r.rule.member = s.bytes(2);
    if (!s.isNull(3)) r.rule.args = splitArgs(s.bytes(3), s.integer(4));
    r.rule.action = actionOf(s.integer(5));
    if (r.rule.action == FaultRule::Action::Return) {
        try {
            r.rule.result = automation::parseValue(s.bytes(6));
        } catch (const automation::Failure&) {
            r.rule.result = Value(s.bytes(6));
        }
    }
    if (r.rule.action == FaultRule::Action::Delay) {
        try {
            r.rule.delay = std::chrono::milliseconds(automation::parseValue(s.bytes(6)).asInteger());
        } catch (const automation::Failure&) {
            // An unreadable delay delays nothing.
        }
    }
    r.rule.message = s.bytes(7);
    r.rule.after = static_cast<int>(s.integer(8));
    r.rule.times = static_cast<int>(s.integer(9));
    r.seen = static_cast<int>(s.integer(10));
    r.fired = static_cast<int>(s.integer(11));
    return r;
}

}  // namespace

// Every change of the rule set bumps a counter beside the database: a
// program that found no rules asks the database again only after the counter
// moved, so the common case, a call without any rule, costs no query and no
// lock.
class RuleStamp : public ChangeStamp {
public:
    explicit RuleStamp(const std::filesystem::path& dbFile) : ChangeStamp(std::filesystem::path(dbFile) += ".rules") {}
};

namespace {

void bumpStamp(Database& db) { RuleStamp(db.file()).bump(); }

constexpr const char* kSelectRules =
    "SELECT id, class, member, args, nargs, action, result, message, after, times, seen, fired "
    "FROM fault_rule ORDER BY id";

}  // namespace

void createFaultTables(Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS fault_rule ("
        " id INTEGER PRIMARY KEY, class BLOB NOT NULL, member BLOB NOT NULL, args BLOB, nargs INTEGER NOT NULL,"
        " action INTEGER NOT NULL, result BLOB NOT NULL, message BLOB NOT NULL,"
        " after INTEGER NOT NULL, times INTEGER NOT NULL, seen INTEGER NOT NULL DEFAULT 0,"
        " fired INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS call_log (id INTEGER PRIMARY KEY, line BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS switch (name BLOB PRIMARY KEY, value INTEGER NOT NULL);");
}

std::vector<StoredRule> listFaultRules(Database& db) {
    std::vector<StoredRule> out;
    Statement s = db.prepare(kSelectRules);
    while (s.step()) out.push_back(readRule(s));
    return out;
}

std::int64_t addFaultRule(Database& db, const FaultRule& rule) {
    WriteTransaction tx(db);
    Statement s = db.prepare(
        "INSERT INTO fault_rule (class, member, args, nargs, action, result, message, after, times)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, rule.className).bind(2, rule.member);
    if (rule.args) {
        s.bind(3, joinArgs(*rule.args)).bind(4, static_cast<std::int64_t>(rule.args->size()));
    } else {
        s.bind(3, Null{}).bind(4, std::int64_t{0});
    }
    s.bind(5, actionNumber(rule.action))
        .bind(6, resultColumn(rule))
        .bind(7, rule.message)
        .bind(8, rule.after)
        .bind(9, rule.times);
    s.run();
    std::int64_t id = db.lastInsertId();
    tx.commit();
    bumpStamp(db);
    return id;
}

bool removeFaultRule(Database& db, std::int64_t id) {
    WriteTransaction tx(db);
    db.run("DELETE FROM fault_rule WHERE id = ?", id);
    bool removed = db.changes() > 0;
    tx.commit();
    bumpStamp(db);
    return removed;
}

void clearFaultRules(Database& db) {
    WriteTransaction tx(db);
    db.exec("DELETE FROM fault_rule");
    tx.commit();
    bumpStamp(db);
}

std::string describeRule(const StoredRule& r) {
    std::string s = std::to_string(r.id) + ": " + (r.rule.className.empty() ? "*" : r.rule.className) + "." +
                    r.rule.member;
    if (r.rule.args) {
        s += "(";
        for (std::size_t i = 0; i < r.rule.args->size(); ++i) s += (i ? ", " : "") + (*r.rule.args)[i];
        s += ")";
    }
    if (r.rule.action == FaultRule::Action::Return)
        s += " -> " + r.rule.result.toDisplay();
    else if (r.rule.action == FaultRule::Action::Hang)
        s += " -> hängt"_w;
    else if (r.rule.action == FaultRule::Action::Delay)
        s += " -> verzögert um "_w + std::to_string(r.rule.delay.count()) + " ms";
    else
        s += " -> Fehler \"" + r.rule.message + "\"";
    s += " nach " + std::to_string(r.rule.after) + " Aufrufen, " +
         (r.rule.times < 0 ? std::string("immer") : std::to_string(r.rule.times) + "-mal") + " (gezählt "_w +
         std::to_string(r.seen) + ", ausgelöst "_w + std::to_string(r.fired) + ")";
    return s;
}

StoredFaultPolicy::StoredFaultPolicy(std::shared_ptr<Database> db)
    : db_(std::move(db)), stamp_(std::make_shared<RuleStamp>(db_->file())) {}

StoredFaultPolicy::~StoredFaultPolicy() = default;

std::optional<FaultRule> StoredFaultPolicy::check(std::string_view className, std::string_view member,
                                                  const std::vector<Value>& args) {
    // Almost every call meets no rule: look first without the write lock,
    // and not at all while the rule set is known to be empty.
    auto stamp = stamp_->read();
    if (stamp && emptyAt_ && *emptyAt_ == *stamp) return std::nullopt;
    {
        auto any = db_->cached("SELECT 1 FROM fault_rule LIMIT 1");
        if (!any->step()) {
            emptyAt_ = stamp;
            return std::nullopt;
        }
    }
    emptyAt_.reset();
    WriteTransaction tx(*db_);
    std::optional<FaultRule> firing;
    std::int64_t firingId = 0;
    std::vector<std::int64_t> seen;
    {
        Statement s = db_->prepare(kSelectRules);
        while (s.step()) {
            StoredRule r = readRule(s);
            // Member "*" stands for every member: a server that goes away
            // after N calls.
            automation::FaultRule probe = r.rule;
            if (probe.member == "*") probe.member = std::string(member);
            if (!automation::matches(probe, className, member, args)) continue;
            seen.push_back(r.id);
            int nowSeen = r.seen + 1;
            if (!firing && nowSeen > r.rule.after && (r.rule.times < 0 || r.fired < r.rule.times)) {
                firing = r.rule;
                firingId = r.id;
            }
        }
    }
    if (seen.empty()) return std::nullopt;
    Statement count = db_->prepare("UPDATE fault_rule SET seen = seen + 1, fired = fired + (id = ?) WHERE id = ?");
    for (std::int64_t id : seen) {
        count.bindAll(firingId, id).run();
        count.reset();
    }
    tx.commit();
    return firing;
}

namespace {

// The switches of the call log and the number of calls, as named numbers in
// one table; one that was never set reads 0.
std::int64_t namedNumber(Database& db, std::string_view name) {
    return db.scalar("SELECT value FROM switch WHERE name = ?", name).value_or(0);
}

void setNamedNumber(Database& db, std::string_view name, std::int64_t value) {
    db.run("INSERT INTO switch (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value",
           name, value);
}

}  // namespace

bool callLogEnabled(Database& db) { return namedNumber(db, "calllog") != 0; }

void setCallLogEnabled(Database& db, bool on) {
    WriteTransaction tx(db);
    setNamedNumber(db, "calllog", on ? 1 : 0);
    tx.commit();
    // Programs that are running already look at the switch again.
    bumpStamp(db);
}

StoredCallLog::StoredCallLog(std::shared_ptr<Database> db)
    : db_(std::move(db)), stamp_(std::make_shared<RuleStamp>(db_->file())) {}

StoredCallLog::~StoredCallLog() {
    try {
        writeCount();
    } catch (const std::exception&) {
        // A lost count spoils a measurement, never the stand-in.
    }
}

void StoredCallLog::writeCount() {
    if (counted_ == 0) return;
    WriteTransaction tx(*db_);
    db_->run("UPDATE switch SET value = value + ? WHERE name = ?", counted_, std::string("calls"));
    tx.commit();
    counted_ = 0;
}

void StoredCallLog::record(std::string_view className, std::string_view member, automation::InvokeKind kind,
                           const std::vector<Value>& args) {
    // The switches are read again only when the stamp moved, so a call costs
    // no query while nothing changes; without a stamp they are read every time.
    auto stamp = stamp_->read();
    if (!stamp || !readAt_ || *readAt_ != *stamp) {
        enabled_ = callLogEnabled(*db_);
        bool counting = callCountEnabled(*db_);
        if (!counting) counted_ = 0;
        counting_ = counting;
        readAt_ = stamp;
    }
    if (counting_ && ++counted_ >= 100000) writeCount();
    if (!enabled_) return;
    db_->run("INSERT INTO call_log (line) VALUES (?)", automation::formatCall(className, member, kind, args));
}

bool callCountEnabled(Database& db) { return namedNumber(db, "callcount") != 0; }

void setCallCountEnabled(Database& db, bool on) {
    WriteTransaction tx(db);
    setNamedNumber(db, "callcount", on ? 1 : 0);
    if (on) setNamedNumber(db, "calls", 0);
    tx.commit();
    bumpStamp(db);
}

std::int64_t callCount(Database& db) { return namedNumber(db, "calls"); }

std::vector<std::string> readCallLog(Database& db) {
    std::vector<std::string> out;
    Statement s = db.prepare("SELECT line FROM call_log ORDER BY id");
    while (s.step()) out.push_back(s.bytes(0));
    return out;
}

void clearCallLog(Database& db) {
    WriteTransaction tx(db);
    db.exec("DELETE FROM call_log");
    tx.commit();
}

}  // namespace zt::standin
