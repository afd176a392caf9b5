#pragma once
// The registry as a tree of keys in memory, shared by the memory and the file
// backend: both keep their tree as this, and hand out keys that read a copy
// taken when the key was opened.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zettory/platform/registry.h"

namespace zt::platform::registry_detail {

struct NamedValue {
    std::string name;  // as first written
    RegValue value;
};

// One key. Names keep the case they were first written with and are found
// with ASCII letters folded; order is the order of creation.
struct Node {
    std::string name;
    std::vector<NamedValue> values;
    std::vector<Node> children;

    const NamedValue* value(std::string_view valueName) const;
    NamedValue* value(std::string_view valueName);
    const Node* child(std::string_view childName) const;
    Node* child(std::string_view childName);
};

// "Software\Kelvorn\zettory\" -> {"Software", "Kelvorn", "zettory"}.
// Throws RegistryError for an empty component in the middle.
std::vector<std::string> splitPath(std::string_view path);
std::string joinPath(const std::vector<std::string>& parts);

const Node* find(const Node& root, const std::vector<std::string>& parts);
Node* find(Node& root, const std::vector<std::string>& parts);
// Finds the key, creating what is missing; true when something was created.
bool ensure(Node& root, const std::vector<std::string>& parts);

// A registry whose whole tree can be loaded and changed in one step.
class TreeRegistry : public Registry, public std::enable_shared_from_this<TreeRegistry> {
public:
    std::unique_ptr<RegistryKey> openKey(std::string_view path, bool create) override;
    bool keyExists(std::string_view path) override;
    bool deleteKey(std::string_view path) override;

    // The tree as it is now.
    virtual Node load() = 0;
    // Applies change to the current tree and stores the result when change
    // returns true; returns the tree after the change.
    virtual Node modify(const std::function<bool(Node&)>& change) = 0;
};

}  // namespace zt::platform::registry_detail
