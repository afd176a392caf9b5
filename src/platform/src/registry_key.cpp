/*
 * Adds typed reads and writes on top of RegistryKey's untyped readValue and writeValue, and keeps
 * the process-wide registry instance. A read must find the value with the expected type, or it
 * throws RegistryError naming the value and the key's path. An integer is stored as a DWORD by
 * reinterpreting its bits. currentRegistry makes a file registry on first use; setCurrentRegistry
 * replaces it, and both are guarded by one mutex.
 */
#include <mutex>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

// Returns a copy of the value, so a typed read never falls back to a default.
RegValue typedValue(const RegistryKey& key, std::string_view name, RegType expected) {
    auto value = key.readValue(name);
    if (!value)
        throw RegistryError("Der Wert "_w + std::string(name) + " fehlt im Schlüssel "_w + key.path() + ".");
    if (value->type != expected)
        throw RegistryError("Der Wert "_w + std::string(name) + " im Schlüssel "_w + key.path() +
                            " hat einen anderen Typ."_w);
    return *value;
}

std::mutex currentMutex;
std::shared_ptr<Registry> current;

}  // namespace

std::string RegistryKey::readString(std::string_view name) const {
    return typedValue(*this, name, RegType::String).text;
}

std::int32_t RegistryKey::readInteger(std::string_view name) const {
    // The bits come back unchanged: a stored 0xFFFFFFFF reads as -1.
    return static_cast<std::int32_t>(typedValue(*this, name, RegType::Dword).dword);
}

void RegistryKey::writeString(std::string_view name, std::string_view text) {
    RegValue value;
    value.type = RegType::String;
    value.text = std::string(text);
    writeValue(name, value);
}

void RegistryKey::writeInteger(std::string_view name, std::int32_t number) {
    RegValue value;
    value.type = RegType::Dword;
    // -1 is stored as 0xFFFFFFFF, which readInteger turns back into -1.
    value.dword = static_cast<std::uint32_t>(number);
    writeValue(name, value);
}

std::shared_ptr<Registry> currentRegistry() {
    std::lock_guard lock(currentMutex);
    // The file registry finds its file anew at every use, so one instance
    // serves whatever home is set at the time.
    if (!current) current = fileRegistry();
    return current;
}

// Callers that already hold the old instance keep it alive through their pointer. A null registry
// makes the next currentRegistry create a file registry again.
void setCurrentRegistry(std::shared_ptr<Registry> registry) {
    std::lock_guard lock(currentMutex);
    current = std::move(registry);
}

}  // namespace zt::platform
