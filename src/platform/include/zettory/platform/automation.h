#pragma once
// Late-bound automation: the way the system drives the communication server
// and the archive client. Callers name members as strings (ASCII case does
// not matter) and pass loosely typed values; the conversions are those of
// late binding (a number read as text and back, empty read as '' or 0, a
// failure where no conversion exists).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zt::automation {

// The one failure base: "treat it like any other failure" catches this.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An automation call failed: unknown member, wrong arguments, the server
// refused, no conversion between two value kinds.
class AutomationError : public Failure {
public:
    using Failure::Failure;
};
// An integer did not fit where a range-checked narrowing was asked for.
class RangeError : public Failure {
public:
    using Failure::Failure;
};

class Object;
using ObjectPtr = std::shared_ptr<Object>;
class Value;

// A calendar date and time of day, to the second, without time zone.
struct DateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// A file name of this machine. It crosses the automation seam byte for byte,
// never through the Windows-1252 converter.
struct LocalPath {
    std::filesystem::path path;
    friend bool operator==(const LocalPath&, const LocalPath&) = default;
};

// A one-dimensional array with bounds, as a safe array delivers it.
struct Array {
    long lowerBound = 0;
    std::vector<Value> items;
    long upperBound() const;
};

struct Empty {
    friend bool operator==(Empty, Empty) = default;
};
// An optional argument that was left out.
struct Omitted {
    friend bool operator==(Omitted, Omitted) = default;
};

class Value {
public:
    enum class Kind { Empty, Omitted, Bool, Int, Double, Date, Text, Path, Array, Object };

    Value() = default;
    Value(Empty) {}
    Value(Omitted v) : v_(v) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t{i}) {}
    Value(long i) : v_(std::int64_t{i}) {}
    Value(long long i) : v_(std::int64_t{i}) {}
    Value(unsigned u) : v_(std::int64_t{u}) {}
    Value(unsigned char u) : v_(std::int64_t{u}) {}
    // Sizes and counts; RangeError above the largest signed 64-bit number.
    Value(unsigned long u);
    Value(unsigned long long u);
    Value(double d) : v_(d) {}
    Value(DateTime d) : v_(d) {}
    // Windows-1252 text.
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(LocalPath p) : v_(std::move(p)) {}
    Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}
    Value(ObjectPtr o) : v_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isOmitted() const { return kind() == Kind::Omitted; }
    // An object reference that refers to no object.
    bool isNothing() const { return kind() == Kind::Object && !std::get<ObjectPtr>(v_); }

    // Conversions of late binding; each throws AutomationError where no
    // conversion exists.
    std::string asText() const&;         // Empty -> "", numbers in decimal, dates dd.mm.yyyy hh:mm:ss
    // The same from a value that is going away: its text is moved out, not
    // copied (a field's text can be as long as a message).
    std::string asText() &&;
    std::int64_t asInteger() const;      // Empty -> 0, true -> -1, text parsed, doubles rounded half to even
    bool asBool() const;                 // Empty -> false, numbers != 0, "True"/"False" and numeric text
    double asDouble() const;
    DateTime asDate() const;
    LocalPath asPath() const;            // only a LocalPath
    const Array& asArray() const;        // only an Array
    ObjectPtr asObject() const;          // only an Object (Empty gives an AutomationError too)

    // Narrowings. Range-checked: RangeError when the integer does not fit.
    std::int32_t asInt32() const;
    std::int16_t asInt16() const;
    std::uint16_t asUInt16() const;
    std::uint8_t asByte() const;
    // Truncating: keeps the low byte, as an assignment to a byte does.
    std::uint8_t asLowByte() const;

    // The text form used by fault rules and the call log; parseValue reads it back
    // (objects are written as "<object>" and cannot be read back).
    std::string toDisplay() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<Empty, Omitted, bool, std::int64_t, double, DateTime, std::string, LocalPath,
                 std::shared_ptr<Array>, ObjectPtr>
        v_;
};

// Out of the class: the element type must be complete here.
inline long Array::upperBound() const { return lowerBound + static_cast<long>(items.size()) - 1; }

// Reads the text form written by Value::toDisplay. Throws AutomationError on bad input.
Value parseValue(std::string_view text);

enum class InvokeKind { Get, Put, Call };

// A late-bound object. Implementations see every access as one invoke; a get
// without arguments and a call without arguments reach the same member.
// Arguments are passed by reference: a member may write into args[i], and the
// caller sees the new value (by-reference arguments both ways).
// Each call through get, put, call and callRef that comes back, answered or
// failed, is a sign of progress for the end watchdog
// (zettory/platform/termination.h).
class Object {
public:
    virtual ~Object() = default;

    // For Put, the new value is the last element of args.
    virtual Value invoke(std::string_view member, InvokeKind kind, std::vector<Value>& args) = 0;
    // A short name of the object's class, for the call log and fault rules.
    virtual std::string className() const = 0;

    Value get(std::string_view member, std::vector<Value> args = {});
    void put(std::string_view member, Value value, std::vector<Value> args = {});
    Value call(std::string_view member, std::vector<Value> args = {});
    // A call whose by-reference arguments the caller reads back afterwards.
    Value callRef(std::string_view member, std::vector<Value>& args);
};

// A base for implementing objects: members are registered by name and found
// without regard to ASCII case. Unknown members raise AutomationError.
class DispatchObject : public Object {
public:
    using Handler = std::function<Value(InvokeKind kind, std::vector<Value>& args)>;

    DispatchObject() = default;
    // The handlers may hold this object's address.
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    Value invoke(std::string_view member, InvokeKind kind, std::vector<Value>& args) override;

protected:
    // A member reached by get, call and put alike; the handler looks at kind.
    void member(std::string_view name, Handler handler);
    // A read-only property or a method (get and call).
    void method(std::string_view name, std::function<Value(std::vector<Value>& args)> fn);
    // A read-write property without arguments.
    void property(std::string_view name, std::function<Value()> getter,
                  std::function<void(const Value&)> setter = {});

    // Argument helpers: the argument at i, or Empty when it was not passed or omitted.
    static const Value& arg(const std::vector<Value>& args, std::size_t i);

private:
    std::map<std::string, Handler> members_;  // keyed by ASCII-lowercased name
};

// createObject by ProgID over a table of providers.
using Provider = std::function<ObjectPtr()>;
void registerProvider(std::string_view progId, Provider provider);
void unregisterProvider(std::string_view progId);
// A provider that always fails with the given message: a server that is not
// installed or does not start.
Provider failingProvider(std::string message);
// Throws AutomationError ("Ungültige Klassenzeichenfolge" style) when no provider
// is registered or the provider fails. ProgIDs are compared without regard to
// ASCII case.
ObjectPtr createObject(std::string_view progId);

}  // namespace zt::automation
