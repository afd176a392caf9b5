// A registry that fails where a test tells it to, around any other one.
#include "registry_tree.h"
#include "zettory/platform/text.h"

namespace zt::platform {

using namespace zt::text::literals;

namespace {

std::string normalized(std::string_view path) {
    try {
        return registry_detail::joinPath(registry_detail::splitPath(path));
    } catch (const RegistryError&) {
        return std::string(path);  // the registry itself will refuse it
    }
}

bool samePath(std::string_view a, std::string_view b) {
    return zt::text::equalsIgnoreAsciiCase(normalized(a), normalized(b));
}

bool listed(const std::vector<std::string>& paths, std::string_view path) {
    for (const auto& p : paths)
        if (samePath(p, path)) return true;
    return false;
}

// Wraps a key opened by the inner registry. Reads and writes check the rules first, while other
// queries pass straight through. The rules are shared with the registry, so keys opened inside a
// batch see the same faults.
class FaultyKey : public RegistryKey {
public:
    FaultyKey(std::unique_ptr<RegistryKey> inner, std::shared_ptr<const RegistryFaults> rules)
        : inner_(std::move(inner)), rules_(std::move(rules)) {}

    std::string path() const override { return inner_->path(); }
    bool valueExists(std::string_view name) const override { return inner_->valueExists(name); }
    std::optional<RegType> valueType(std::string_view name) const override { return inner_->valueType(name); }
    std::vector<std::string> valueNames() const override { return inner_->valueNames(); }
    std::vector<std::string> subKeyNames() const override { return inner_->subKeyNames(); }

    // Each failRead entry pairs a key path with a value name. The path is compared via samePath
    // and the name by ASCII case only. The throw comes before the inner read, so a refused value
    // is never touched.
    std::optional<RegValue> readValue(std::string_view name) const override {
        for (const auto& [key, value] : rules_->failRead)
            if (samePath(key, path()) && zt::text::equalsIgnoreAsciiCase(value, name))
                throw RegistryError("Der Wert "_w + std::string(name) + " kann nicht gelesen werden."_w);
        return inner_->readValue(name);
    }

    void writeValue(std::string_view name, const RegValue& value) override {
        refuseWrite();
        inner_->writeValue(name, value);
    }

    // The check runs first, so a listed key loses no value even when the inner delete would
    // succeed.
    bool deleteValue(std::string_view name) override {
        refuseWrite();
        return inner_->deleteValue(name);
    }

private:
    // Only the exact key path counts. A subkey of a listed key is still writable, because its path
    // no longer matches.
    void refuseWrite() const {
        if (listed(rules_->failWrite, path()))
            throw RegistryError("In den Schlüssel "_w + path() + " kann nicht geschrieben werden."_w);
    }

    std::unique_ptr<RegistryKey> inner_;
    std::shared_ptr<const RegistryFaults> rules_;
};

class FaultyRegistry : public Registry {
public:
    FaultyRegistry(std::shared_ptr<Registry> inner, RegistryFaults rules)
        : FaultyRegistry(std::move(inner), std::make_shared<const RegistryFaults>(std::move(rules))) {}
    FaultyRegistry(std::shared_ptr<Registry> inner, std::shared_ptr<const RegistryFaults> rules)
        : inner_(std::move(inner)), rules_(std::move(rules)) {}

    // failOpen wins even for create. Creating a failWrite key fails only when it does not exist
    // yet. An existing one still opens, and its writes then fail through FaultyKey. A null from
    // the inner registry, meaning no such key, is passed on unwrapped.
    std::unique_ptr<RegistryKey> openKey(std::string_view path, bool create) override {
        if (listed(rules_->failOpen, path))
            throw RegistryError("Der Schlüssel "_w + std::string(path) + " kann nicht geöffnet werden."_w);
        if (create && listed(rules_->failWrite, path) && !inner_->keyExists(path))
            throw RegistryError("Der Schlüssel "_w + std::string(path) + " kann nicht angelegt werden."_w);
        auto key = inner_->openKey(path, create);
        if (!key) return nullptr;
        return std::make_unique<FaultyKey>(std::move(key), rules_);
    }

    bool keyExists(std::string_view path) override { return inner_->keyExists(path); }

    bool deleteKey(std::string_view path) override {
        if (listed(rules_->failWrite, path))
            throw RegistryError("Der Schlüssel "_w + std::string(path) + " kann nicht gelöscht werden."_w);
        return inner_->deleteKey(path);
    }

    // The batch is the inner registry's; its faults stay in force inside.
    void batch(const std::function<void(Registry&)>& body) override {
        inner_->batch([&](Registry& inner) {
            // The aliasing constructor with an empty owner gives a non-owning pointer to the
            // batch's registry. The view is valid only while body runs and must not be kept beyond
            // it.
            FaultyRegistry view(std::shared_ptr<Registry>(std::shared_ptr<Registry>(), &inner), rules_);
            body(view);
        });
    }

private:
    std::shared_ptr<Registry> inner_;
    std::shared_ptr<const RegistryFaults> rules_;
};

}  // namespace

// The rules are moved into one shared const object, which every key opened through the result also
// holds.
std::shared_ptr<Registry> faultyRegistry(std::shared_ptr<Registry> inner, RegistryFaults rules) {
    return std::make_shared<FaultyRegistry>(std::move(inner), std::move(rules));
}

}  // namespace zt::platform
