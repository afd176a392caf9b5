#pragma once
// Breaking automation objects on purpose, and watching what was called: a
// wrapper around any object that consults a fault policy before each call and
// writes each call to a call log. The stand-ins keep policy and log in their
// state, so a program started separately meets the same rules.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/automation.h"

namespace zt::automation {

struct FaultRule {
    std::string className;  // "" = any class; ASCII case-insensitive
    std::string member;     // ASCII case-insensitive
    // toDisplay() texts that must equal the call's args (for a Put the new
    // value is the last one); nullopt = any arguments.
    std::optional<std::vector<std::string>> args;
    // Hang: the call never returns, as with a server that stopped answering
    // in the middle of it; only the end of the process ends it. Delay: the
    // call goes through after a while, as with a slow server.
    enum class Action { Throw, Return, Hang, Delay } action = Action::Throw;
    Value result;         // for Return
    std::string message;  // for Throw
    int after = 0;        // matching calls let through before it fires
    int times = -1;       // how often it fires; -1 = always
    std::chrono::milliseconds delay{0};  // for Delay
};

// What a rule that hangs does to the call: it never returns.
[[noreturn]] void hangForever();

// Whether a rule matches a call by class, member and arguments (not counting).
bool matches(const FaultRule& rule, std::string_view className, std::string_view member,
             const std::vector<Value>& args);

// Decides for one call and counts: every rule that matches the call counts it;
// the first rule past its `after` calls with firings left fires.
class FaultPolicy {
public:
    virtual ~FaultPolicy() = default;
    virtual std::optional<FaultRule> check(std::string_view className, std::string_view member,
                                           const std::vector<Value>& args) = 0;
};

class MemoryFaultPolicy : public FaultPolicy {
public:
    void add(FaultRule rule);
    void clear();
    std::optional<FaultRule> check(std::string_view className, std::string_view member,
                                   const std::vector<Value>& args) override;

private:
    struct Entry {
        FaultRule rule;
        int seen = 0;
        int fired = 0;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

// One line per call, as the caller wrote it:
//   Call  Account.Logon("x", 1)
//   Get   Entry.Subject        Fields.Item["To"]
//   Put   Entry.Subject = "x"  Fields.Item["To"] = "x"
std::string formatCall(std::string_view className, std::string_view member, InvokeKind kind,
                       const std::vector<Value>& args);

class CallLog {
public:
    virtual ~CallLog() = default;
    virtual void record(std::string_view className, std::string_view member, InvokeKind kind,
                        const std::vector<Value>& args) = 0;
};

class MemoryCallLog : public CallLog {
public:
    void record(std::string_view className, std::string_view member, InvokeKind kind,
                const std::vector<Value>& args) override;
    // The calls so far, in order, in the form of formatCall.
    std::vector<std::string> records() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> records_;
};

// Wraps an object: each call is logged, then the policy decides (Throw raises
// AutomationError with the rule's message, Return answers the rule's value
// without calling the object, Hang never returns, Delay waits the rule's
// time and lets the call through), else the call goes through. Every object the
// wrapper hands out, as a result or in a by-reference argument, is wrapped
// too, so that a rule can break a member of a sub-object. Wrapped objects
// passed as arguments reach the inner object unwrapped. A failure of the
// inner object that is no automation failure arrives as an AutomationError
// with its text: the stand-ins are wrapped so, and a caller catches what a
// server does wrong as the automation failure it would be across a process
// boundary.
ObjectPtr withFaults(ObjectPtr inner, std::shared_ptr<FaultPolicy> policy, std::shared_ptr<CallLog> log = {});

}  // namespace zt::automation
