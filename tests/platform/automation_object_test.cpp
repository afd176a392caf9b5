/*
 * Tests DispatchObject's name-based member table on two sample objects. Account registers
 * properties, with and without a setter, as well as methods. Fields registers one raw member that
 * serves both get and put of an indexed property. The tests cover case-insensitive lookup, indexed
 * access, arguments written back through callRef, and the AutomationError raised for each kind of
 * misuse. They also cover the provider registry that createObject consults by program id.
 */
#include <map>

#include <gtest/gtest.h>

#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"

namespace {

using namespace zt::automation;
using namespace zt::text::literals;

class Fields : public DispatchObject {
public:
    Fields() {
        // An indexed property: Item(name) read and written.
        member("Item", [this](InvokeKind kind, std::vector<Value>& args) -> Value {
            std::string name = arg(args, 0).asText();
            if (kind == InvokeKind::Put) {
                values[name] = args.back();
                return {};
            }
            // operator[] inserts an empty Value for an unknown name, so reading an unset item
            // yields empty rather than an error.
            return values[name];
        });
    }
    std::string className() const override { return "Fields"; }
    std::map<std::string, Value> values;
};

class Account : public DispatchObject {
public:
    Account() {
        property("Description", [this] { return Value(description); },
                 [this](const Value& v) { description = v.asText(); });
        property("BriselRoot", [] { return Value("C:\\Brisel"); });
        method("Logon", [this](std::vector<Value>& args) {
            ++logons;
            // As the tests show, an Omitted first argument, or none at all, counts as empty here
            // and yields AUTH.
            return Value(arg(args, 0).isEmpty() ? "AUTH" : arg(args, 0).asText());
        });
        method("Fields", [this](std::vector<Value>&) { return Value(ObjectPtr(fields)); });
        // Writes back into both by-reference arguments.
        method("MapResource", [](std::vector<Value>& args) {
            args.at(1) = "res_" + args.at(0).asText();
            return Value(true);
        });
    }
    std::string className() const override { return "Account"; }
    std::string description = "x";
    int logons = 0;
    std::shared_ptr<Fields> fields = std::make_shared<Fields>();
};

TEST(AutomationObject, MembersAreFoundWithoutRegardToAsciiCase) {
    Account a;
    EXPECT_EQ(a.get("DESCRIPTION"), Value("x"));
    a.put("description", "neu");
    EXPECT_EQ(a.description, "neu");
    // A call without arguments on a property reads it.
    EXPECT_EQ(a.call("dEsCrIpTiOn"), Value("neu"));
    // A get without arguments reaches a method like a call.
    EXPECT_EQ(a.get("logon"), Value("AUTH"));
    EXPECT_EQ(a.call("Logon", {Omitted{}, "ich"}), Value("AUTH"));
    EXPECT_EQ(a.call("LOGON", {"ich"}), Value("ich"));
    // One logon comes from the get and two from the calls.
    EXPECT_EQ(a.logons, 3);
}

TEST(AutomationObject, IndexedPropertiesTakeArgumentsOnGetAndPut) {
    Account a;
    ObjectPtr f = a.get("Fields").asObject();
    f->put("Item", "Betreff", {"Subject"});
    EXPECT_EQ(f->get("item", {"Subject"}), Value("Betreff"));
    EXPECT_EQ(f->get("Item", {"To"}), Value());
}

TEST(AutomationObject, ByReferenceArgumentsComeBack) {
    Account a;
    std::vector<Value> args = {"cid1", Value()};
    EXPECT_EQ(a.callRef("mapresource", args), Value(true));
    EXPECT_EQ(args[1], Value("res_cid1"));
    EXPECT_EQ(args[0], Value("cid1"));
}

TEST(AutomationObject, WrongUseFailsAsAutomationError) {
    Account a;
    EXPECT_THROW(a.get("NoSuchMember"), AutomationError);
    EXPECT_THROW(a.put("BriselRoot", "D:\\"), AutomationError);  // read-only
    EXPECT_THROW(a.put("Logon", 1), AutomationError);            // a method
    EXPECT_THROW(a.get("Description", {1}), AutomationError);    // no arguments taken
    // A member called on a value that is no object is a failure, not a crash.
    EXPECT_THROW(Value(0).asObject()->get("FileName"), AutomationError);
    try {
        a.call("Nix");
    } catch (const AutomationError& e) {
        // The message names the class and the member as they were called.
        EXPECT_EQ(std::string(e.what()), "Unbekannter Name: Account.Nix");
    }
}

TEST(AutomationObject, CreateObjectByProgId) {
    // Program ids are compared without regard to case, and registering the same id again replaces
    // the provider, which the later steps rely on.
    registerProvider("Test.Account", [] { return std::make_shared<Account>(); });
    EXPECT_EQ(createObject("test.ACCOUNT")->className(), "Account");

    try {
        createObject("Nie.Registriert");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_NE(std::string(e.what()).find("Ungültige Klassenzeichenfolge"_w), std::string::npos);
    }

    registerProvider("Test.Account", failingProvider("Server nicht erreichbar"));
    try {
        createObject("Test.Account");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(std::string(e.what()), "Server nicht erreichbar");
    }

    // A provider that throws any other exception, or that returns a null object, still surfaces as
    // AutomationError.
    registerProvider("Test.Account", []() -> ObjectPtr { throw std::runtime_error("kaputt"); });
    EXPECT_THROW(createObject("Test.Account"), AutomationError);
    registerProvider("Test.Account", [] { return ObjectPtr(); });
    EXPECT_THROW(createObject("Test.Account"), AutomationError);

    unregisterProvider("TEST.account");
    EXPECT_THROW(createObject("Test.Account"), AutomationError);
}

}  // namespace
