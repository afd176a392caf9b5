#pragma once
// The registry as a tree of keys in memory, shared by the memory and the file
// backend. A stored tree is never changed: a write makes a new tree, so an
// open key reads the tree it was opened on without copying anything, and a
// batch of writes changes one private tree that is stored once at its end.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"

namespace zt::platform::registry_detail {

// Deeper keys are refused, wherever a path comes from: the tree is walked,
// copied and freed key by key, and a file of hostile depth must not be able
// to exhaust the stack. Real registries stay far below it.
inline constexpr std::size_t kMaxKeyDepth = 64;

// Items with a name, in the order they were added, found by their name with
// the ASCII letters folded: a key with tens of thousands of values (one rule
// is four of them) is read value by value without scanning it each time.
// Each item keeps the spelling it was first added with.
template <class T>
class NamedList {
public:
    const T* find(std::string_view name) const {
        auto it = index_.find(key(name));
        return it == index_.end() ? nullptr : &items_[it->second];
    }
    T* find(std::string_view name) {
        return const_cast<T*>(static_cast<const NamedList&>(*this).find(name));
    }
    // name must not be in the list yet.
    T& add(T item) {
        index_.emplace(key(item.name), items_.size());
        items_.push_back(std::move(item));
        erased_.push_back(false);
        return items_.back();
    }
    bool erase(std::string_view name) {
        auto it = index_.find(key(name));
        if (it == index_.end()) return false;
        const std::size_t at = it->second;
        index_.erase(it);
        items_[at] = T{};
        erased_[at] = true;
        // Removing from the middle of the vector would make a long run of
        // deletions quadratic; the gaps are closed once they outnumber the rest.
        if (++gaps_ > 16 && gaps_ > index_.size()) compact();
        return true;
    }
    std::size_t size() const { return index_.size(); }
    template <class F>
    void forEach(F&& visit) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!erased_[i]) visit(items_[i]);
    }

private:
    static std::string key(std::string_view name) { return zt::text::asciiLower(name); }
    void compact() {
        std::vector<T> kept;
        kept.reserve(index_.size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!erased_[i]) kept.push_back(std::move(items_[i]));
        items_ = std::move(kept);
        erased_.assign(items_.size(), false);
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(key(items_[i].name), i);
        gaps_ = 0;
    }

    std::vector<T> items_;
    std::vector<bool> erased_;
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t gaps_ = 0;
};

struct NamedValue {
    std::string name;  // as first written
    RegValue value;
};

// One key: its values and its sub-keys, each in the order of creation.
struct Node {
    std::string name;
    NamedList<NamedValue> values;
    NamedList<Node> children;
};

// "Software\Kelvorn\zettory\" -> {"Software", "Kelvorn", "zettory"}.
// Throws RegistryError for an empty component in the middle and for a path
// deeper than kMaxKeyDepth.
std::vector<std::string> splitPath(std::string_view path);
std::string joinPath(const std::vector<std::string>& parts);

const Node* find(const Node& root, const std::vector<std::string>& parts);
Node* find(Node& root, const std::vector<std::string>& parts);
// Finds the key, creating what is missing; created tells whether anything was.
Node& ensure(Node& root, const std::vector<std::string>& parts, bool* created = nullptr);

// A registry that keeps its whole tree as one value: the backends say how to
// read the stored tree and how to replace it under their lock.
class TreeRegistry : public Registry, public std::enable_shared_from_this<TreeRegistry> {
public:
    std::unique_ptr<RegistryKey> openKey(std::string_view path, bool create) override;
    bool keyExists(std::string_view path) override;
    bool deleteKey(std::string_view path) override;
    void batch(const std::function<void(Registry&)>& body) override;

    // The tree as it is now; inside a batch on this thread, the batch's tree.
    std::shared_ptr<const Node> current();
    // Applies change to the current tree and stores the result when change
    // returns true; returns the tree after the change.
    std::shared_ptr<const Node> modify(const std::function<bool(Node&)>& change);

protected:
    // The right to replace the stored tree, held from the read to the store.
    class Change {
    public:
        virtual ~Change() = default;
        // A copy of the stored tree, to be changed.
        std::shared_ptr<Node> tree;
        // Stores tree and returns it as the stored tree.
        virtual std::shared_ptr<const Node> store() = 0;
    };

    // The stored tree as it is now.
    virtual std::shared_ptr<const Node> stored() = 0;
    // Takes the writers' lock and reads the stored tree under it.
    virtual std::unique_ptr<Change> beginChange() = 0;

private:
    struct Batch {
        std::unique_ptr<Change> change;
        bool changed = false;
    };
    bool inBatch() const { return batchThread_.load() == std::this_thread::get_id(); }

    // Only the thread whose id is here touches batch_.
    std::atomic<std::thread::id> batchThread_{};
    std::unique_ptr<Batch> batch_;
};

}  // namespace zt::platform::registry_detail
