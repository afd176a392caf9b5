#pragma once
// The current user's registry tree: keys below one root, typed values,
// names compared without regard to ASCII case. All names and texts are
// Windows-1252 bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt::platform {

// Any failure of the registry: a key that cannot be opened or written, a
// value whose data cannot be fetched, a backend that cannot read its file.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RegType { String, ExpandString, Dword, Other };

struct RegValue {
    RegType type = RegType::String;
    std::string text;        // String and ExpandString
    std::uint32_t dword = 0; // Dword
    std::string raw;         // Other: the data bytes as stored
    std::uint32_t otherType = 3; // Other: the registry's type number (3 binary, 7 text list, ...)
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

// One open key. Reads see the tree as it was when the key was opened, or
// after the key's own last write; every write goes to the backing store at
// once (inside a batch: at the batch's end).
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual std::string path() const = 0;

    virtual bool valueExists(std::string_view name) const = 0;
    // nullopt when the value does not exist.
    virtual std::optional<RegType> valueType(std::string_view name) const = 0;
    // nullopt when the value does not exist.
    virtual std::optional<RegValue> readValue(std::string_view name) const = 0;
    virtual std::vector<std::string> valueNames() const = 0;
    virtual std::vector<std::string> subKeyNames() const = 0;

    // Typed reads: throw RegistryError when the value is missing or of another
    // type (readString takes String only, readInteger Dword only, as signed).
    std::string readString(std::string_view name) const;
    std::int32_t readInteger(std::string_view name) const;

    virtual void writeValue(std::string_view name, const RegValue& value) = 0;
    void writeString(std::string_view name, std::string_view text);
    void writeInteger(std::string_view name, std::int32_t value);
    // true when the value existed.
    virtual bool deleteValue(std::string_view name) = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens a key given as a backslash path relative to the user's root
    // ("Software\Kelvorn\zettory\exchange"; a trailing backslash is ignored).
    // With create, a missing key (and its parents) is created empty; without,
    // a missing key gives nullptr. Opening an existing key writes nothing.
    // Throws RegistryError when the store cannot be read or written.
    virtual std::unique_ptr<RegistryKey> openKey(std::string_view path, bool create) = 0;
    virtual bool keyExists(std::string_view path) = 0;
    // Deletes a key with everything below it; true when it existed.
    virtual bool deleteKey(std::string_view path) = 0;

    // Runs body as one batch: what body reads and writes through the registry
    // it is handed (or through this one, on the same thread) is read from the
    // store once and written back once, at the end, under the writers' lock,
    // which other programs wait for meanwhile. So many writes cost one
    // rewrite of the store, not one each. Writes keep their order and
    // content; a write that fails fails at once, as it would alone, and what
    // body wrote before it stays, also when body ends with an exception.
    // Throws RegistryError when the store cannot be read or written. A batch
    // inside a batch is part of the outer one. Without its own form, a
    // registry runs body on itself, each write going to the store at once.
    virtual void batch(const std::function<void(Registry&)>& body) { body(*this); }
};

// The registry of this machine: a regedit-style text file
// ("$ZETTORY_HOME/registry/user.reg" unless a path is given), looked at at
// every open and read again when it changed, rewritten by temp file + rename
// under a lock on a separate lock file, so two programs see each other's
// saves and lose none of them. Reading makes no folders; the first write
// makes the registry's folder when the path comes from the home.
std::shared_ptr<Registry> fileRegistry(std::string path = {});
// A registry that lives in memory only (tests).
std::shared_ptr<Registry> memoryRegistry();

// Rules that make a registry fail where a test wants it to. Key paths are
// compared like the registry compares them (ASCII case, trailing backslash).
struct RegistryFaults {
    // Opening these keys throws RegistryError, with or without creation.
    std::vector<std::string> failOpen;
    // Reading the data of these values throws RegistryError; the values still
    // exist and show their type. Pairs of key path and value name.
    std::vector<std::pair<std::string, std::string>> failRead;
    // Writing or deleting values in these keys, creating them and deleting
    // them throws RegistryError.
    std::vector<std::string> failWrite;
};
std::shared_ptr<Registry> faultyRegistry(std::shared_ptr<Registry> inner, RegistryFaults rules);

// The registry the programs use; fileRegistry() unless replaced (tests).
std::shared_ptr<Registry> currentRegistry();
void setCurrentRegistry(std::shared_ptr<Registry> registry);

}  // namespace zt::platform
