/*
 * Supplies environment variables through an Environment interface with two implementations: one
 * reads the process environment with getenv, the other reads a map fixed when it is made. Text
 * values come back converted from UTF-8 to Windows-1252. localPath instead turns the raw UTF-8
 * into a filesystem path, so characters with no Windows-1252 form survive in paths. A process-wide
 * current environment sits behind a mutex. It is made lazily as the process environment and can be
 * replaced with setCurrentEnvironment.
 */
#include "zettory/platform/env.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "zettory/platform/text.h"

namespace zt::platform {

namespace {

// Values arrive as UTF-8; what has no Windows-1252 form becomes '?', which is
// all a text can do with it (paths go through localPath instead).
std::string toWindows1252(const std::string& native) {
    // The exact conversion is tried first. The lossy one runs only when some character has no
    // Windows-1252 form.
    if (auto exact = zt::text::fromUtf8(native)) return *exact;
    return zt::text::fromUtf8Lossy(native);
}

class ProcessEnvironment : public Environment {
public:
    std::optional<std::string> get(std::string_view name) const override {
        auto native = raw(name);
        if (!native) return std::nullopt;
        return toWindows1252(*native);
    }

    // Skips get and its Windows-1252 step, so no character of the path turns into '?'.
    std::optional<std::filesystem::path> localPath(std::string_view name) const override {
        auto native = raw(name);
        if (!native) return std::nullopt;
        return std::filesystem::path(*native);
    }

private:
    static std::optional<std::string> raw(std::string_view name) {
        // The getenv pointer may change with later changes to the environment, so the value is
        // copied at once.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    }
};

class FixedEnvironment : public Environment {
public:
    explicit FixedEnvironment(std::map<std::string, std::string> vars) : vars_(std::move(vars)) {}

    std::optional<std::string> get(std::string_view name) const override {
        auto it = vars_.find(std::string(name));
        if (it == vars_.end()) return std::nullopt;
        return toWindows1252(it->second);
    }

    std::optional<std::filesystem::path> localPath(std::string_view name) const override {
        auto it = vars_.find(std::string(name));
        if (it == vars_.end()) return std::nullopt;
        return std::filesystem::path(it->second);
    }

private:
    std::map<std::string, std::string> vars_;
};

std::mutex currentMutex;
std::shared_ptr<Environment> current;

}  // namespace

// The default goes through get and converts back to UTF-8, so a character that get already turned
// into '?' stays '?'. Both classes here override it.
std::optional<std::filesystem::path> Environment::localPath(std::string_view name) const {
    auto value = get(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(zt::text::toUtf8(*value));
}

std::shared_ptr<Environment> processEnvironment() { return std::make_shared<ProcessEnvironment>(); }

// A null value leaves its name out, so get returns nullopt for it. With a repeated name, the later
// value wins.
std::shared_ptr<Environment> fixedEnvironment(std::initializer_list<std::pair<const char*, const char*>> vars) {
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : vars)
        if (value) values[name] = value;
    return std::make_shared<FixedEnvironment>(std::move(values));
}

// A caller's shared_ptr keeps its environment alive even when setCurrentEnvironment replaces it in
// the meantime.
std::shared_ptr<Environment> currentEnvironment() {
    std::lock_guard lock(currentMutex);
    if (!current) current = processEnvironment();
    return current;
}

// A null env is stored as it is. The next currentEnvironment call then makes a fresh process
// environment.
void setCurrentEnvironment(std::shared_ptr<Environment> env) {
    std::lock_guard lock(currentMutex);
    current = std::move(env);
}

}  // namespace zt::platform
