/*
 * Implements the copy-on-write registry tree: path handling, open keys, batches and the in-memory
 * backend. Readers hold a shared pointer to a tree that is never changed. Every write goes through
 * modify, which either edits the batch's private tree or starts a Change. A Change takes a full
 * copy of the stored tree under the backend's writers' lock, and modify stores that copy only when
 * the edit reports a difference. A TreeKey reads from its own root_ and takes the tree returned by
 * each of its writes. Outside a batch, it therefore sees its own writes but not later writes made
 * through other handles.
 */
#include "registry_tree.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "zettory/platform/text.h"

namespace zt::platform::registry_detail {

using namespace zt::text::literals;

namespace {

// One open key: the tree it was opened on and its path in it. The key is
// looked up anew at every read, so a key opened inside a batch follows the
// batch's tree however that grows.
class TreeKey : public RegistryKey {
public:
    // owner_ keeps the registry alive while the key is open. root_ is the tree in which the key
    // was found or created.
    TreeKey(std::shared_ptr<TreeRegistry> owner, std::vector<std::string> parts, std::shared_ptr<const Node> root)
        : owner_(std::move(owner)), parts_(std::move(parts)), root_(std::move(root)) {}

    std::string path() const override { return joinPath(parts_); }

    bool valueExists(std::string_view name) const override { return value(name) != nullptr; }

    std::optional<RegType> valueType(std::string_view name) const override {
        const NamedValue* v = value(name);
        if (!v) return std::nullopt;
        return v->value.type;
    }

    std::optional<RegValue> readValue(std::string_view name) const override {
        const NamedValue* v = value(name);
        if (!v) return std::nullopt;
        return v->value;
    }

    std::vector<std::string> valueNames() const override {
        std::vector<std::string> names;
        if (const Node* n = node()) n->values.forEach([&](const NamedValue& v) { names.push_back(v.name); });
        return names;
    }

    std::vector<std::string> subKeyNames() const override {
        std::vector<std::string> names;
        if (const Node* n = node()) n->children.forEach([&](const Node& c) { names.push_back(c.name); });
        return names;
    }

    // Names are matched with ASCII case folded, so writing "Foo" over "foo" replaces the value but
    // keeps the spelling "foo". An equal value returns false, so nothing is stored. Throws when
    // the key has disappeared from the tree being changed.
    void writeValue(std::string_view name, const RegValue& value) override {
        root_ = owner_->modify([&](Node& root) {
            Node& node = existingKey(root);
            if (NamedValue* v = node.values.find(name)) {
                if (v->value == value) return false;
                v->value = value;
            } else {
                node.values.add({std::string(name), value});
            }
            return true;
        });
    }

    // Reports whether the value was there; when it was not, modify stores nothing.
    bool deleteValue(std::string_view name) override {
        bool existed = false;
        root_ = owner_->modify([&](Node& root) {
            existed = existingKey(root).values.erase(name);
            return existed;
        });
        return existed;
    }

private:
    // Missing only when a batch deleted the key after it was opened.
    const Node* node() const { return registry_detail::find(*root_, parts_); }
    const NamedValue* value(std::string_view name) const {
        const Node* n = node();
        return n ? n->values.find(name) : nullptr;
    }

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
    // This is the snapshot every read uses; it is replaced only by this key's own writes.
    std::shared_ptr<const Node> root_;
};

class MemoryRegistry : public TreeRegistry {
public:
    // Starts as one empty root key.
    MemoryRegistry() : root_(std::make_shared<const Node>()) {}

protected:
    std::shared_ptr<const Node> stored() override {
        std::lock_guard lock(mutex_);
        return root_;
    }

    std::unique_ptr<Change> beginChange() override { return std::make_unique<MemoryChange>(*this); }

private:
    class MemoryChange : public Change {
    public:
        // lock_ is declared after owner_, so it is taken before the body copies the stored tree.
        // No other Change can therefore store between this copy and this change's store. The copy
        // is deep, because a Node holds its values and children by value.
        explicit MemoryChange(MemoryRegistry& owner) : owner_(owner), lock_(owner.writers_) {
            tree = std::make_shared<Node>(*owner.stored());
        }
        std::shared_ptr<const Node> store() override {
            // Readers that hold the old root keep their tree. The writers' lock stays held until
            // this Change is destroyed, not merely until store returns.
            std::shared_ptr<const Node> done = tree;
            std::lock_guard lock(owner_.mutex_);
            owner_.root_ = done;
            return done;
        }

    private:
        MemoryRegistry& owner_;
        std::unique_lock<std::mutex> lock_;
    };

    std::mutex writers_;  // held from the read of a change to its store
    std::mutex mutex_;    // guards root_
    std::shared_ptr<const Node> root_;
};

}  // namespace

// "A\B\" gives {"A","B"}, and "" or "\" gives {}, which is the root. "\A" and "A\\B" throw because
// of an empty part. At most kMaxKeyDepth parts are accepted: the depth check runs before each part
// is added, so the 65th part throws. The message quotes at most 200 bytes of the path.
std::vector<std::string> splitPath(std::string_view path) {
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('\\', start);
        // When no backslash follows, npos takes the rest of the path.
        std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || parts.size() == kMaxKeyDepth)
            throw RegistryError("Ungültiger Registrierungsschlüssel: "_w +
                                std::string(path.substr(0, std::min<std::size_t>(path.size(), 200))));
        parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// Has no trailing backslash; {} gives "".
std::string joinPath(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& part : parts) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

// Empty parts return the root itself.
const Node* find(const Node& root, const std::vector<std::string>& parts) {
    const Node* node = &root;
    for (const auto& part : parts)
        if (!(node = node->children.find(part))) return nullptr;
    return node;
}

Node* find(Node& root, const std::vector<std::string>& parts) {
    return const_cast<Node*>(find(static_cast<const Node&>(root), parts));
}

// created is only ever set to true, so the caller must initialise it to false.
Node& ensure(Node& root, const std::vector<std::string>& parts, bool* created) {
    Node* node = &root;
    for (const auto& part : parts) {
        Node* next = node->children.find(part);
        if (!next) {
            next = &node->children.add(Node{part, {}, {}});
            if (created) *created = true;
        }
        node = next;
    }
    return *node;
}

// Only the thread that runs the batch sees the batch's tree; other threads see the stored one.
std::shared_ptr<const Node> TreeRegistry::current() {
    if (inBatch()) return batch_->change->tree;
    return stored();
}

// Outside a batch, each call copies the whole tree and holds the writers' lock until c is
// destroyed on return. Inside a batch, the batch tree is edited in place, and a single true return
// marks the whole batch as changed.
std::shared_ptr<const Node> TreeRegistry::modify(const std::function<bool(Node&)>& change) {
    if (inBatch()) {
        if (change(*batch_->change->tree)) batch_->changed = true;
        return batch_->change->tree;
    }
    auto c = beginChange();
    if (change(*c->tree)) return c->store();
    return c->tree;
}

// A nested call on the batch's thread simply runs inside the outer batch. The outer Change keeps
// the writers' lock for the whole body, so other threads' writes wait until the batch ends.
void TreeRegistry::batch(const std::function<void(Registry&)>& body) {
    if (inBatch()) {
        body(*this);
        return;
    }
    batch_ = std::make_unique<Batch>(Batch{beginChange()});
    // The id is set after batch_ exists and is cleared before batch_ is moved out. inBatch is
    // therefore never true while batch_ is empty.
    batchThread_ = std::this_thread::get_id();
    std::exception_ptr failure;
    try {
        body(*this);
    } catch (...) {
        failure = std::current_exception();
    }
    batchThread_ = std::thread::id{};
    std::unique_ptr<Batch> done = std::move(batch_);
    // What body wrote before a failure stays, as it would have written alone.
    if (done->changed) {
        try {
            done->change->store();
        } catch (...) {
            if (!failure) throw;
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// The key is given the tree returned by modify, so a newly created key is present in the tree it
// reads.
std::unique_ptr<RegistryKey> TreeRegistry::openKey(std::string_view path, bool create) {
    auto parts = splitPath(path);
    std::shared_ptr<const Node> tree = current();
    if (!find(*tree, parts)) {
        if (!create) return nullptr;
        tree = modify([&](Node& root) {
            bool created = false;
            ensure(root, parts, &created);
            return created;
        });
        if (!find(*tree, parts))
            throw RegistryError("Der Registrierungsschlüssel "_w + std::string(path) +
                                " kann nicht angelegt werden."_w);
    }
    // shared_from_this requires the registry to be owned by a shared_ptr, as memoryRegistry
    // arranges.
    return std::make_unique<TreeKey>(shared_from_this(), std::move(parts), std::move(tree));
}

bool TreeRegistry::keyExists(std::string_view path) {
    auto parts = splitPath(path);
    return find(*current(), parts) != nullptr;
}

// Removes the whole subtree. A missing parent or child returns false and stores nothing.
bool TreeRegistry::deleteKey(std::string_view path) {
    auto parts = splitPath(path);
    if (parts.empty()) throw RegistryError("Der oberste Registrierungsschlüssel kann nicht gelöscht werden."_w);
    std::string last = parts.back();
    parts.pop_back();
    bool existed = false;
    modify([&](Node& root) {
        Node* parent = find(root, parts);
        existed = parent && parent->children.erase(last);
        return existed;
    });
    return existed;
}

}  // namespace zt::platform::registry_detail

namespace zt::platform {

std::shared_ptr<Registry> memoryRegistry() { return std::make_shared<registry_detail::MemoryRegistry>(); }

}  // namespace zt::platform
