/*
 * Tests the wrapper that withFaults puts around an automation object. Rules added to a
 * MemoryFaultPolicy make matching calls throw, or return a set value without reaching the object,
 * and a MemoryCallLog records every call as text. Archive counts the calls that reach it in inner
 * and hands out Entry sub-objects. With these the tests can check that results and by-reference
 * arguments come back wrapped, and that the object receives its own entries unwrapped. Wrapped
 * builds a fresh archive, policy, log and wrapper for each test.
 */
#include <gtest/gtest.h>

#include "zettory/platform/automation.h"
#include "zettory/platform/automation_faults.h"

namespace {

using namespace zt::automation;
using Action = FaultRule::Action;

class Entry : public DispatchObject {
public:
    explicit Entry(std::string subject) : subject_(std::move(subject)) {
        property("Subject", [this] { return Value(subject_); });
    }
    std::string className() const override { return "Entry"; }

private:
    std::string subject_;
};

class Archive : public DispatchObject {
public:
    Archive() {
        method("GetEntry", [this](std::vector<Value>& args) {
            // Counts only the calls that reach the archive, so a test can tell a rule's Return
            // answer from a real call.
            ++inner;
            return Value(ObjectPtr(std::make_shared<Entry>(args.at(0).asText())));
        });
        method("Count", [this](std::vector<Value>&) {
            ++inner;
            return Value(3);
        });
        // Hands out two entries in by-reference arguments and an array.
        method("Split", [](std::vector<Value>& args) {
            args.at(0) = ObjectPtr(std::make_shared<Entry>("a"));
            return Value(Array{0, {Value(ObjectPtr(std::make_shared<Entry>("b"))), Value(1)}});
        });
        // Writes into its first argument; fails afterwards when given a second.
        method("Touch", [](std::vector<Value>& args) {
            args.at(0) = Value("neu");
            if (args.size() > 1) throw AutomationError("kaputt");
            return Value();
        });
        // Accepts only its own entries, as a server does with its own objects.
        method("IsOwn", [](std::vector<Value>& args) {
            // True only for a real Entry, so it shows whether the wrapper unwrapped its own
            // sub-object before passing it on.
            return Value(dynamic_cast<Entry*>(args.at(0).asObject().get()) != nullptr);
        });
    }
    std::string className() const override { return "Archive"; }
    int inner = 0;
};

struct Wrapped {
    std::shared_ptr<Archive> archive = std::make_shared<Archive>();
    std::shared_ptr<MemoryFaultPolicy> policy = std::make_shared<MemoryFaultPolicy>();
    std::shared_ptr<MemoryCallLog> log = std::make_shared<MemoryCallLog>();
    // Declared last, because members initialize in declaration order and withFaults needs the
    // archive, policy and log already built.
    ObjectPtr object = withFaults(archive, policy, log);
};

// Calls Count n times; "ok" or the error text per call.
std::vector<std::string> outcomes(Object& o, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        try {
            out.push_back(o.call("Count").toDisplay());
        } catch (const AutomationError& e) {
            out.push_back(e.what());
        }
    }
    return out;
}

// Traced: with after 2 and times 1, calls one and two pass, the third throws and the fourth passes
// again; times -1 never runs out and times 0 never fires.
TEST(AutomationFaults, AfterAndTimesCountMatchingCalls) {
    struct Case {
        int after, times;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {0, -1, {"weg", "weg", "weg"}},
        {0, 1, {"weg", "3", "3"}},
        {2, 1, {"3", "3", "weg", "3"}},
        {1, 2, {"3", "weg", "weg", "3"}},
        {0, 0, {"3", "3"}},
    };
    for (const Case& c : cases) {
        Wrapped w;
        // An empty class matches any class, and the lowercase member name still matches Count.
        w.policy->add({"", "count", std::nullopt, Action::Throw, {}, "weg", c.after, c.times});
        EXPECT_EQ(outcomes(*w.object, static_cast<int>(c.want.size())), c.want)
            << "after " << c.after << " times " << c.times;
    }
}

TEST(AutomationFaults, ReturnAnswersWithoutCallingTheObject) {
    Wrapped w;
    // Return with times 1 answers the first call with -1 while inner stays 0; the second call
    // reaches the archive.
    w.policy->add({"Archive", "Count", std::nullopt, Action::Return, Value(-1), "", 0, 1});
    EXPECT_EQ(w.object->call("Count"), Value(-1));
    EXPECT_EQ(w.archive->inner, 0);
    EXPECT_EQ(w.object->call("Count"), Value(3));
    EXPECT_EQ(w.archive->inner, 1);
}

TEST(AutomationFaults, ArgumentsAndClassNarrowTheRule) {
    Wrapped w;
    // Arguments are matched by their display form, so the text bad appears quoted in the rule; the
    // second rule's class Other never matches Archive.
    w.policy->add({"", "GetEntry", std::vector<std::string>{"\"bad\""}, Action::Throw, {}, "kaputt", 0, -1});
    w.policy->add({"Other", "Count", std::nullopt, Action::Throw, {}, "nie", 0, -1});
    EXPECT_NO_THROW(w.object->call("GetEntry", {"good"}));
    EXPECT_THROW(w.object->call("GetEntry", {"bad"}), AutomationError);
    EXPECT_NO_THROW(w.object->call("GetEntry", {"bad", 1}));  // other argument count
    EXPECT_EQ(w.object->call("Count"), Value(3));
}

TEST(AutomationFaults, SubObjectsAreWrappedToo) {
    Wrapped w;
    // With after 1, the first Subject read passes and every later one throws. The rule reaches
    // entries returned directly, written into a by-reference slot and nested in an array, so each
    // of them must be wrapped.
    w.policy->add({"Entry", "Subject", std::nullopt, Action::Throw, {}, "Betreff unlesbar", 1, -1});
    ObjectPtr a = w.object->call("GetEntry", {"eins"}).asObject();
    EXPECT_EQ(a->get("Subject"), Value("eins"));
    EXPECT_THROW(a->get("Subject"), AutomationError);

    std::vector<Value> args = {Value()};
    Value list = w.object->callRef("Split", args);
    EXPECT_THROW(args[0].asObject()->get("Subject"), AutomationError);
    EXPECT_THROW(list.asArray().items[0].asObject()->get("Subject"), AutomationError);
    // Items that are not objects come back unchanged.
    EXPECT_EQ(list.asArray().items[1], Value(1));

    // The object itself sees its own entries, not the wrappers.
    EXPECT_EQ(w.object->call("IsOwn", {a}), Value(true));
}

// The arguments are handed on in place: what the object wrote comes back,
// an object it left alone comes back as the caller's wrapper, and a call that
// fails leaves the caller's objects as they were.
TEST(AutomationFaults, ArgumentsComeBackAsGivenOrAsTheObjectWroteThem) {
    Wrapped w;
    ObjectPtr a = w.object->call("GetEntry", {"eins"}).asObject();
    std::vector<Value> eigen{Value(a)};
    // IsOwn leaves its argument alone, so the caller gets back its own wrapper a and not the
    // unwrapped entry the object saw.
    EXPECT_EQ(w.object->callRef("IsOwn", eigen), Value(true));
    EXPECT_EQ(eigen[0].asObject(), a);

    std::vector<Value> text{Value("alt")};
    w.object->callRef("Touch", text);
    EXPECT_EQ(text[0], Value("neu"));

    std::vector<Value> gescheitert{Value(a), Value(1)};
    // Touch writes into the first slot and then throws; the caller's slot must still hold a.
    EXPECT_THROW(w.object->callRef("Touch", gescheitert), AutomationError);
    EXPECT_EQ(gescheitert[0].asObject(), a);
}

TEST(AutomationFaults, CallLogKeepsOrderAndForm) {
    Wrapped w;
    w.policy->add({"", "Count", std::nullopt, Action::Throw, {}, "weg", 0, -1});
    ObjectPtr e = w.object->call("GetEntry", {"x\xE4"}).asObject();
    e->get("SUBJECT");
    EXPECT_THROW(w.object->call("Count"), AutomationError);  // logged although it failed
    EXPECT_THROW(e->put("Subject", 5), AutomationError);
    EXPECT_THROW(w.object->get("Nix", {1, 2.5}), AutomationError);
    // The member name is logged in the case the caller used, and a read without arguments has no
    // parentheses. A put shows = value, and a get with arguments shows them in brackets. Text
    // arguments appear in display form with the non-ASCII byte escaped, and Nix is logged even
    // though the member is unknown.
    EXPECT_EQ(w.log->records(), (std::vector<std::string>{
                                    "Archive.GetEntry(\"x\\xE4\")",
                                    "Entry.SUBJECT",
                                    "Archive.Count()",
                                    "Entry.Subject = 5",
                                    "Archive.Nix[1, 2.5]",
                                }));
    EXPECT_EQ(formatCall("Fields", "Item", InvokeKind::Put, {"To", "a"}), "Fields.Item[\"To\"] = \"a\"");
}

}  // namespace
