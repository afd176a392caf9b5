/*
 * Wraps automation objects so that each call is first written to an optional call log and then
 * checked against an optional fault policy. A matching rule can make the call hang, throw, return
 * a set result or wait before reaching the real object. Objects that come back in results or
 * arguments are wrapped too, so faults follow every object reached from the first one, while the
 * inner object only ever sees unwrapped objects. Rules and log lines match and record arguments by
 * their display text.
 */
#include "zettory/platform/automation_faults.h"

#include <thread>

#include <unistd.h>

#include <utility>

#include "zettory/platform/text.h"

namespace zt::automation {

// pause returns after each handled signal, so the loop keeps the thread blocked; only the end of
// the process releases it.
void hangForever() {
    // A signal handled on this thread wakes it; it sleeps again.
    for (;;) ::pause();
}

// An empty class name matches any class, and names compare without ASCII case. A rule without args
// matches any arguments. A rule with args {"1"} matches Item(1) but not Item(2) or Item(1, 2).
bool matches(const FaultRule& rule, std::string_view className, std::string_view member,
             const std::vector<Value>& args) {
    if (!rule.className.empty() && !text::equalsIgnoreAsciiCase(rule.className, className)) return false;
    if (!text::equalsIgnoreAsciiCase(rule.member, member)) return false;
    if (!rule.args) return true;
    if (rule.args->size() != args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i)
        if ((*rule.args)[i] != args[i].toDisplay()) return false;
    return true;
}

void MemoryFaultPolicy::add(FaultRule rule) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{std::move(rule)});
}

void MemoryFaultPolicy::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

// Every matching entry counts the call, even when another entry fires, but only the first eligible
// entry fires. With after 2 and times 1, the third matching call fires and later calls do not. A
// negative times means no limit.
std::optional<FaultRule> MemoryFaultPolicy::check(std::string_view className, std::string_view member,
                                                  const std::vector<Value>& args) {
    std::lock_guard lock(mutex_);
    Entry* firing = nullptr;
    for (Entry& e : entries_) {
        if (!matches(e.rule, className, member, args)) continue;
        ++e.seen;
        if (!firing && e.seen > e.rule.after && (e.rule.times < 0 || e.fired < e.rule.times)) firing = &e;
    }
    if (!firing) return std::nullopt;
    ++firing->fired;
    return firing->rule;
}

// A Put carries its value as the last argument, which is kept out of the index list. A Call gives
// "Doc.Save()", a Get with [1] gives "Doc.Item[1]", and a Put with [1, "x"] gives Doc.Item[1] =
// "x".
std::string formatCall(std::string_view className, std::string_view member, InvokeKind kind,
                       const std::vector<Value>& args) {
    std::string out = std::string(className) + "." + std::string(member);
    std::size_t n = kind == InvokeKind::Put && !args.empty() ? args.size() - 1 : args.size();
    auto list = [&](std::size_t count) {
        std::string s;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) s += ", ";
            s += args[i].toDisplay();
        }
        return s;
    };
    if (kind == InvokeKind::Call) return out + "(" + list(n) + ")";
    if (n > 0) out += "[" + list(n) + "]";
    if (kind == InvokeKind::Put) out += " = " + (args.empty() ? std::string("empty") : args.back().toDisplay());
    return out;
}

// The line is formatted before locking, so the mutex is held only for the push.
void MemoryCallLog::record(std::string_view className, std::string_view member, InvokeKind kind,
                           const std::vector<Value>& args) {
    std::string line = formatCall(className, member, kind, args);
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(line));
}

// Returns a copy, so readers hold no lock while other threads go on recording.
std::vector<std::string> MemoryCallLog::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void MemoryCallLog::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

namespace {

class FaultyObject : public Object {
public:
    FaultyObject(ObjectPtr inner, std::shared_ptr<FaultPolicy> policy, std::shared_ptr<CallLog> log)
        : inner_(std::move(inner)), policy_(std::move(policy)), log_(std::move(log)) {}

    std::string className() const override { return inner_->className(); }

    // The call is logged before the policy is asked, so calls that then hang or throw still show
    // in the log. Hang, Throw and Return end the call here; any other action only sleeps for the
    // rule's delay and then lets the call through.
    Value invoke(std::string_view member, InvokeKind kind, std::vector<Value>& args) override {
        std::string cls = inner_->className();
        if (log_) log_->record(cls, member, kind, args);
        if (policy_) {
            if (auto rule = policy_->check(cls, member, args)) {
                if (rule->action == FaultRule::Action::Hang) hangForever();
                if (rule->action == FaultRule::Action::Throw) throw AutomationError(rule->message);
                if (rule->action == FaultRule::Action::Return) return wrap(rule->result);
                std::this_thread::sleep_for(rule->delay);
            }
        }
        // The inner object sees its own objects, never our wrappers; what it
        // leaves in the arguments comes back wrapped. Only objects and arrays
        // are exchanged, in place: a text, which can be as long as a message,
        // is handed on as it is, never copied.
        Unwrapped unwrapped(args);
        Value result;
        try {
            result = inner_->invoke(member, kind, args);
        } catch (const Failure&) {
            unwrapped.restore(args);
            throw;
        } catch (const std::exception& e) {
            unwrapped.restore(args);
            // Whatever goes wrong inside a server (its store, its files)
            // reaches the caller as an automation error, as it would across
            // the process boundary of a real one.
            throw AutomationError(e.what());
        }
        // An argument the inner object left as given gets the caller's own value back. One that it
        // replaced is wrapped, so objects handed out through arguments are wrapped too.
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (unwrapped.unchanged(i, args[i]))
                args[i] = unwrapped.original(i);
            else
                args[i] = wrap(std::move(args[i]));
        }
        return wrap(std::move(result));
    }

private:
    // The arguments whose objects were exchanged for the inner ones: what
    // the caller gave and what the inner object was given, both small.
    class Unwrapped {
    public:
        // Only object and array arguments are exchanged and remembered. unchanged() is false for
        // all other arguments, and wrap leaves them as they are.
        explicit Unwrapped(std::vector<Value>& args) {
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (args[i].kind() != Value::Kind::Object && args[i].kind() != Value::Kind::Array) continue;
                Value inner = unwrap(args[i]);
                swapped_.push_back({i, std::exchange(args[i], inner), inner});
            }
        }
        // The caller's arguments as they were, after a call that failed.
        void restore(std::vector<Value>& args) const {
            for (const auto& s : swapped_)
                if (s.index < args.size()) args[s.index] = s.original;
        }
        bool unchanged(std::size_t i, const Value& now) const {
            const Swap* s = find(i);
            return s && now == s->given;
        }
        const Value& original(std::size_t i) const { return find(i)->original; }

    private:
        struct Swap {
            std::size_t index;
            Value original;
            Value given;
        };
        const Swap* find(std::size_t i) const {
            for (const auto& s : swapped_)
                if (s.index == i) return &s;
            return nullptr;
        }
        std::vector<Swap> swapped_;
    };

    // An object that is already wrapped is returned as it is, so no object gets two layers. Arrays
    // are wrapped item by item, recursively. New wrappers share this wrapper's policy and log.
    Value wrap(Value v) const {
        if (v.kind() == Value::Kind::Object && !v.isNothing()) {
            ObjectPtr o = v.asObject();
            if (dynamic_cast<FaultyObject*>(o.get())) return v;
            return ObjectPtr(std::make_shared<FaultyObject>(o, policy_, log_));
        }
        if (v.kind() == Value::Kind::Array) {
            Array a = v.asArray();
            for (Value& item : a.items) item = wrap(std::move(item));
            return a;
        }
        return v;
    }

    static Value unwrap(const Value& v) {
        if (v.kind() == Value::Kind::Object && !v.isNothing()) {
            if (auto* f = dynamic_cast<FaultyObject*>(v.asObject().get())) return f->inner_;
            return v;
        }
        if (v.kind() == Value::Kind::Array) {
            Array a = v.asArray();
            for (Value& item : a.items) item = unwrap(item);
            return a;
        }
        return v;
    }

    ObjectPtr inner_;
    std::shared_ptr<FaultPolicy> policy_;
    std::shared_ptr<CallLog> log_;
};

}  // namespace

// A null object stays null, so any result can be passed here without a check.
ObjectPtr withFaults(ObjectPtr inner, std::shared_ptr<FaultPolicy> policy, std::shared_ptr<CallLog> log) {
    if (!inner) return inner;
    return std::make_shared<FaultyObject>(std::move(inner), std::move(policy), std::move(log));
}

}  // namespace zt::automation
