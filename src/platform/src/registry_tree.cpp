#include "registry_tree.h"

#include <algorithm>
#include <mutex>

#include "zettory/platform/text.h"

namespace zt::platform::registry_detail {

using namespace zt::text::literals;

namespace {

template <class List>
auto findNamed(List& list, std::string_view name) -> decltype(&list.front()) {
    for (auto& item : list)
        if (zt::text::equalsIgnoreAsciiCase(item.name, name)) return &item;
    return nullptr;
}

// One open key: a copy of the key's values and sub-key names taken at open;
// writes go through the registry and into the copy.
class TreeKey : public RegistryKey {
public:
    TreeKey(std::shared_ptr<TreeRegistry> owner, std::vector<std::string> parts, const Node& node)
        : owner_(std::move(owner)), parts_(std::move(parts)), values_(node.values) {
        for (const auto& child : node.children) subKeys_.push_back(child.name);
    }

    std::string path() const override { return joinPath(parts_); }

    bool valueExists(std::string_view name) const override { return find(name) != nullptr; }

    std::optional<RegType> valueType(std::string_view name) const override {
        const NamedValue* v = find(name);
        if (!v) return std::nullopt;
        return v->value.type;
    }

    std::optional<RegValue> readValue(std::string_view name) const override {
        const NamedValue* v = find(name);
        if (!v) return std::nullopt;
        return v->value;
    }

    std::vector<std::string> valueNames() const override {
        std::vector<std::string> names;
        for (const auto& v : values_) names.push_back(v.name);
        return names;
    }

    std::vector<std::string> subKeyNames() const override { return subKeys_; }

    void writeValue(std::string_view name, const RegValue& value) override {
        owner_->modify([&](Node& root) {
            Node& node = existingKey(root);
            if (NamedValue* v = node.value(name)) {
                if (v->value == value) return false;
                v->value = value;
            } else {
                node.values.push_back({std::string(name), value});
            }
            return true;
        });
        if (NamedValue* v = find(name)) v->value = value;
        else values_.push_back({std::string(name), value});
    }

    bool deleteValue(std::string_view name) override {
        bool existed = false;
        owner_->modify([&](Node& root) {
            Node& node = existingKey(root);
            auto it = std::find_if(node.values.begin(), node.values.end(), [&](const NamedValue& v) {
                return zt::text::equalsIgnoreAsciiCase(v.name, name);
            });
            existed = it != node.values.end();
            if (existed) node.values.erase(it);
            return existed;
        });
        std::erase_if(values_, [&](const NamedValue& v) { return zt::text::equalsIgnoreAsciiCase(v.name, name); });
        return existed;
    }

private:
    const NamedValue* find(std::string_view name) const { return findNamed(values_, name); }
    NamedValue* find(std::string_view name) { return findNamed(values_, name); }

    // Another program may have deleted the key since it was opened; a write
    // then fails as it would on the registry of Windows.
    Node& existingKey(Node& root) const {
        Node* node = registry_detail::find(root, parts_);
        if (!node)
            throw RegistryError("Der Registrierungsschlüssel "_w + path() + " wurde inzwischen gelöscht."_w);
        return *node;
    }

    std::shared_ptr<TreeRegistry> owner_;
    std::vector<std::string> parts_;
    std::vector<NamedValue> values_;
    std::vector<std::string> subKeys_;
};

class MemoryRegistry : public TreeRegistry {
public:
    MemoryRegistry() = default;

    Node load() override {
        std::lock_guard lock(mutex_);
        return root_;
    }

    Node modify(const std::function<bool(Node&)>& change) override {
        std::lock_guard lock(mutex_);
        Node copy = root_;
        if (change(copy)) root_ = std::move(copy);
        return root_;
    }

private:
    std::mutex mutex_;
    Node root_;
};

}  // namespace

const NamedValue* Node::value(std::string_view valueName) const { return findNamed(values, valueName); }
NamedValue* Node::value(std::string_view valueName) { return findNamed(values, valueName); }
const Node* Node::child(std::string_view childName) const { return findNamed(children, childName); }
Node* Node::child(std::string_view childName) { return findNamed(children, childName); }

std::vector<std::string> splitPath(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty())
            throw RegistryError("Ungültiger Registrierungsschlüssel: "_w + std::string(path));
        parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

std::string joinPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

const Node* find(const Node& root, const std::vector<std::string>& parts) {
    const Node* node = &root;
    for (const auto& part : parts)
        if (!(node = node->child(part))) return nullptr;
    return node;
}

Node* find(Node& root, const std::vector<std::string>& parts) {
    return const_cast<Node*>(find(static_cast<const Node&>(root), parts));
}

bool ensure(Node& root, const std::vector<std::string>& parts) {
    bool created = false;
    Node* node = &root;
    for (const auto& part : parts) {
        Node* next = node->child(part);
        if (!next) {
            node->children.push_back(Node{part, {}, {}});
            next = &node->children.back();
            created = true;
        }
        node = next;
    }
    return created;
}

std::unique_ptr<RegistryKey> TreeRegistry::openKey(std::string_view path, bool create) {
    auto parts = splitPath(path);
    Node tree = load();
    const Node* node = find(tree, parts);
    if (!node) {
        if (!create) return nullptr;
        tree = modify([&](Node& root) { return ensure(root, parts); });
        node = find(tree, parts);
        if (!node)
            throw RegistryError("Der Registrierungsschlüssel "_w + std::string(path) +
                                " kann nicht angelegt werden."_w);
    }
    return std::make_unique<TreeKey>(shared_from_this(), std::move(parts), *node);
}

bool TreeRegistry::keyExists(std::string_view path) {
    auto parts = splitPath(path);
    return find(load(), parts) != nullptr;
}

bool TreeRegistry::deleteKey(std::string_view path) {
    auto parts = splitPath(path);
    if (parts.empty()) throw RegistryError("Der oberste Registrierungsschlüssel kann nicht gelöscht werden."_w);
    std::string last = parts.back();
    parts.pop_back();
    bool existed = false;
    modify([&](Node& root) {
        Node* parent = find(root, parts);
        if (!parent) return false;
        auto before = parent->children.size();
        std::erase_if(parent->children, [&](const Node& n) { return zt::text::equalsIgnoreAsciiCase(n.name, last); });
        existed = parent->children.size() != before;
        return existed;
    });
    return existed;
}

}  // namespace zt::platform::registry_detail

namespace zt::platform {

std::shared_ptr<Registry> memoryRegistry() { return std::make_shared<registry_detail::MemoryRegistry>(); }

}  // namespace zt::platform
