// Late-bound objects: access by member name, the dispatch base for objects
// this system implements, and object creation by ProgID.
#include <mutex>

#include "zettory/platform/automation.h"
#include "zettory/platform/termination.h"
#include "zettory/platform/text.h"

namespace zt::automation {

using namespace zt::text::literals;

namespace {

// Every call the system makes passes here. One that came back, with its
// answer or its failure, shows that the program is not held up: a program
// told to end then finishes the message it is filing.
class CallComesBack {
public:
    // The destructor notes progress on every way out of a call, whether it returns or throws.
    CallComesBack() = default;
    ~CallComesBack() { zt::platform::noteProgress(); }
    CallComesBack(const CallComesBack&) = delete;
    CallComesBack& operator=(const CallComesBack&) = delete;
};

}  // namespace

// The arguments are taken by value, so the caller does not see changes that the callee makes to
// them. callRef passes the caller's vector, so out-arguments come back.
Value Object::get(std::string_view member, std::vector<Value> args) {
    CallComesBack back;
    return invoke(member, InvokeKind::Get, args);
}

// The value goes last among the arguments, where formatCall and property setters expect it.
void Object::put(std::string_view member, Value value, std::vector<Value> args) {
    CallComesBack back;
    args.push_back(std::move(value));
    invoke(member, InvokeKind::Put, args);
}

Value Object::call(std::string_view member, std::vector<Value> args) {
    CallComesBack back;
    return invoke(member, InvokeKind::Call, args);
}

Value Object::callRef(std::string_view member, std::vector<Value>& args) {
    CallComesBack back;
    return invoke(member, InvokeKind::Call, args);
}

// member() stores names lowercased, so the lookup ignores ASCII case: "Save" and "SAVE" find the
// same handler.
Value DispatchObject::invoke(std::string_view member, InvokeKind kind, std::vector<Value>& args) {
    auto it = members_.find(text::asciiLower(member));
    if (it == members_.end())
        throw AutomationError("Unbekannter Name: "_w + className() + "." + std::string(member));
    return it->second(kind, args);
}

// A second registration under the same name, in any case, replaces the first.
void DispatchObject::member(std::string_view name, Handler handler) {
    members_[text::asciiLower(name)] = std::move(handler);
}

void DispatchObject::method(std::string_view name, std::function<Value(std::vector<Value>& args)> fn) {
    std::string shown(name);
    member(name, [this, shown, fn = std::move(fn)](InvokeKind kind, std::vector<Value>& args) -> Value {
        // A method takes any number of arguments and answers Get and Call alike; only Put is
        // refused.
        if (kind == InvokeKind::Put)
            throw AutomationError("Eigenschaft ist schreibgeschützt: "_w + className() + "." + shown);
        return fn(args);
    });
}

void DispatchObject::property(std::string_view name, std::function<Value()> getter,
                              std::function<void(const Value&)> setter) {
    std::string shown(name);
    member(name, [this, shown, getter = std::move(getter), setter = std::move(setter)](
                     InvokeKind kind, std::vector<Value>& args) -> Value {
        // A Put may carry only the value, so indexed property access is refused. A Get must come
        // with no arguments.
        if (kind == InvokeKind::Put) {
            if (!setter) throw AutomationError("Eigenschaft ist schreibgeschützt: "_w + className() + "." + shown);
            if (args.size() != 1)
                throw AutomationError("Falsche Anzahl an Argumenten: "_w + className() + "." + shown);
            setter(args.back());
            return Value();
        }
        if (!args.empty()) throw AutomationError("Falsche Anzahl an Argumenten: "_w + className() + "." + shown);
        return getter();
    });
}

// Missing and omitted arguments both read as a static empty Value, so the returned reference stays
// valid after args is gone.
const Value& DispatchObject::arg(const std::vector<Value>& args, std::size_t i) {
    static const Value kEmpty;
    if (i >= args.size() || args[i].isOmitted()) return kEmpty;
    return args[i];
}

namespace {

struct ProviderTable {
    std::mutex mutex;
    std::map<std::string, Provider> providers;  // keyed by ASCII-lowercased ProgID
};

// A function-local static, built thread-safely on first use, so providers registered during other
// static initialisation find it ready.
ProviderTable& providerTable() {
    static ProviderTable table;
    return table;
}

}  // namespace

void registerProvider(std::string_view progId, Provider provider) {
    auto& t = providerTable();
    std::lock_guard lock(t.mutex);
    t.providers[text::asciiLower(progId)] = std::move(provider);
}

void unregisterProvider(std::string_view progId) {
    auto& t = providerTable();
    std::lock_guard lock(t.mutex);
    t.providers.erase(text::asciiLower(progId));
}

// Registered under a ProgID, it makes each createObject for that ProgID throw an AutomationError
// with the given message.
Provider failingProvider(std::string message) {
    return [message = std::move(message)]() -> ObjectPtr { throw AutomationError(message); };
}

// The provider is copied under the lock and called after the lock is released, so a provider may
// itself register or create objects without locking the mutex twice. An AutomationError passes
// through unchanged, other standard exceptions become AutomationError, and a null object is
// refused. "Foo.Bar" and "foo.bar" find the same provider.
ObjectPtr createObject(std::string_view progId) {
    Provider provider;
    {
        auto& t = providerTable();
        std::lock_guard lock(t.mutex);
        auto it = t.providers.find(text::asciiLower(progId));
        if (it != t.providers.end()) provider = it->second;
    }
    if (!provider) throw AutomationError("Ungültige Klassenzeichenfolge: "_w + std::string(progId));
    ObjectPtr object;
    try {
        object = provider();
    } catch (const AutomationError&) {
        throw;
    } catch (const std::exception& e) {
        throw AutomationError(e.what());
    }
    if (!object) throw AutomationError("Objekt konnte nicht erstellt werden: "_w + std::string(progId));
    return object;
}

}  // namespace zt::automation
