#pragma once
// The process environment, with values converted to Windows-1252 at this edge.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zt::platform {

class Environment {
public:
    virtual ~Environment() = default;
    // nullopt when the variable is not set.
    virtual std::optional<std::string> get(std::string_view name) const = 0;
    // A variable that names a local file or folder, byte for byte as the
    // process got it (never through Windows-1252). nullopt when not set.
    virtual std::optional<std::filesystem::path> localPath(std::string_view name) const;
};

std::shared_ptr<Environment> processEnvironment();
// An environment of fixed values (tests), given as the process would see
// them (UTF-8); get() converts them like the process environment's. A null
// value leaves the variable unset.
std::shared_ptr<Environment> fixedEnvironment(std::initializer_list<std::pair<const char*, const char*>> vars);

std::shared_ptr<Environment> currentEnvironment();
void setCurrentEnvironment(std::shared_ptr<Environment> env);

}  // namespace zt::platform
