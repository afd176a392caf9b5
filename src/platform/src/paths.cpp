// Local joins, and the drive map from the server's paths to local files.
#include "zettory/platform/paths.h"

#include <fstream>

#include "zettory/platform/home.h"
#include "zettory/platform/text.h"

namespace zt::platform {
namespace fs = std::filesystem;
using namespace zt::text::literals;

// Returns an empty path unless the name is a single component, so the result is always a direct
// child of the folder: "b/c", "..", "." or a name holding a NUL byte all give {}.
fs::path localJoin(const fs::path& folder, const fs::path& name) {
    const std::string& n = name.native();
    if (folder.empty() || n.empty() || n == "." || n == ".." ||
        n.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return {};
    return folder / name;
}

namespace {

// A server path taken apart: its anchor ("C:", "SRV:" or "\\" for the UNC
// form) and its names. Empty and "." components are skipped.
struct ServerParts {
    std::string anchor;
    std::vector<std::string> names;
};

// Slashes count as backslashes and ".." is refused rather than resolved, so a mapped path cannot
// climb above its root. For example, "c:/Data/./x" gives anchor "c:" and names {Data, x}, and
// "\\host\share\f" gives anchor "\\" and names {host, share, f}.
std::optional<ServerParts> splitServerPath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    std::string s(path);
    for (char& c : s)
        if (c == '/') c = '\\';
    ServerParts parts;
    std::string_view rest;
    auto colon = s.find(':');
    if (s.starts_with("\\\\")) {
        parts.anchor = "\\\\";
        rest = std::string_view(s).substr(2);
    } else if (colon != std::string::npos && colon > 0 && s.find('\\') > colon) {
        parts.anchor = s.substr(0, colon + 1);
        rest = std::string_view(s).substr(colon + 1);
    } else {
        return std::nullopt;  // relative
    }
    while (!rest.empty()) {
        auto end = rest.find('\\');
        std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") return std::nullopt;
        parts.names.emplace_back(name);
    }
    return parts;
}

// How many names of path the root's prefix covers, or -1 when it does not
// cover the path.
int matchLength(const ServerParts& prefix, const ServerParts& path) {
    // An anchor with no names, such as "C:", covers every path on that drive with length 0. That
    // still beats the starting value of -1 used in toLocal.
    if (!text::equalsIgnoreAsciiCase(prefix.anchor, path.anchor) || prefix.names.size() > path.names.size())
        return -1;
    for (std::size_t i = 0; i < prefix.names.size(); ++i)
        if (!text::equalsIgnoreAsciiCase(prefix.names[i], path.names[i])) return -1;
    return static_cast<int>(prefix.names.size());
}

// The prefix in the form toServer writes: "C:", "C:\Data", "\\host\share".
std::string prefixText(const ServerParts& prefix) {
    std::string s = prefix.anchor;
    for (std::size_t i = 0; i < prefix.names.size(); ++i) {
        // The UNC anchor already ends in backslashes, so its first name takes no separator: {"\\",
        // host, share} gives "\\host\share", while {"C:", Data} gives "C:\Data".
        if (i > 0 || prefix.anchor != "\\\\") s += '\\';
        s += prefix.names[i];
    }
    return s;
}

bool validPrefix(const std::optional<ServerParts>& p) {
    // A bare "\\" with no host is refused as a prefix.
    return p && (p->anchor != "\\\\" || !p->names.empty());
}

}  // namespace

ServerPathMap::ServerPathMap(const std::vector<Root>& roots) {
    for (const auto& root : roots) {
        auto parts = splitServerPath(root.prefix);
        // A bad root is recorded in problems_ and skipped, so the remaining roots are still used.
        // Local folders are made absolute against the current directory.
        if (!validPrefix(parts)) {
            problems_.push_back("Kein gültiges Laufwerk: "_w + root.prefix);
            continue;
        }
        roots_.push_back({prefixText(*parts), fs::absolute(root.local).lexically_normal()});
    }
}

ServerPathMap ServerPathMap::load() {
    fs::path home = homeFolder();
    fs::path table = home / "drives.map";
    std::error_code ec;
    // symlink_status makes a dangling link count as a table. loadFrom then reports that it cannot
    // be read, instead of falling back to the default C: drive.
    if (!fs::exists(fs::symlink_status(table, ec))) return ServerPathMap({{"C:", home / "drive_c"}});
    return loadFrom(table, home);
}

ServerPathMap ServerPathMap::loadFrom(const fs::path& table, const fs::path& base) {
    ServerPathMap map;
    std::ifstream in(table, std::ios::binary);
    if (!in) {
        map.problems_.push_back("Die Laufwerkstabelle kann nicht gelesen werden: "_w + text::fromUtf8Lossy(table.native()));
        return map;
    }
    std::string line;
    int number = 0;
    // The counter includes skipped and comment lines, so the reported number matches the line in
    // the file. A bad line is reported and loading goes on.
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        std::optional<std::string> prefix = tab == std::string::npos ? std::nullopt : text::fromUtf8(line.substr(0, tab));
        auto parts = prefix ? splitServerPath(*prefix) : std::nullopt;
        std::string folder = tab == std::string::npos ? std::string{} : line.substr(tab + 1);
        if (!validPrefix(parts) || folder.empty()) {
            map.problems_.push_back("Laufwerkstabelle, Zeile "_w + std::to_string(number) +
                                    ": erwartet wird „Präfix<Tab>Ordner“"_w);
            continue;
        }
        // A relative folder is taken from the base, meaning the home folder when called from load.
        fs::path local = fs::path(folder).is_absolute() ? fs::path(folder) : base / folder;
        map.roots_.push_back({prefixText(*parts), local.lexically_normal()});
    }
    return map;
}

std::optional<fs::path> ServerPathMap::toLocal(std::string_view serverPath) const {
    auto path = splitServerPath(serverPath);
    if (!path) return std::nullopt;
    const Root* best = nullptr;
    int bestLength = -1;
    for (const auto& root : roots_) {
        // Each stored prefix came from prefixText on a valid split, so splitting it again
        // succeeds. The strict comparison keeps the earlier root on a tie. For example, with roots
        // "C:" and "C:\Data", the path "c:\data\x" scores 0 and 1 and maps to the Data root plus
        // "x".
        int length = matchLength(*splitServerPath(root.prefix), *path);
        if (length > bestLength) {
            best = &root;
            bestLength = length;
        }
    }
    if (!best) return std::nullopt;
    fs::path local = best->local;
    for (std::size_t i = static_cast<std::size_t>(bestLength); i < path->names.size(); ++i)
        local /= text::toUtf8(path->names[i]);
    return local;
}

std::optional<std::string> ServerPathMap::toServer(const fs::path& local) const {
    std::error_code ec;
    fs::path normal = fs::absolute(local, ec).lexically_normal();
    if (ec) return std::nullopt;
    const Root* best = nullptr;
    fs::path bestRelative;
    for (const auto& root : roots_) {
        fs::path relative = normal.lexically_relative(root.local);
        // An empty result means a different root, and a leading ".." means the path lies outside
        // this folder. The longest local folder wins.
        if (relative.empty() || *relative.begin() == "..") continue;
        if (!best || root.local.native().size() > best->local.native().size()) {
            best = &root;
            bestRelative = relative;
        }
    }
    if (!best) return std::nullopt;
    std::string server = best->prefix;
    bool atRoot = true;
    for (const auto& name : bestRelative) {
        if (name == "." || name.empty()) continue;
        auto w1252 = text::fromUtf8(name.native());
        // A name that does not convert, or that holds a backslash, could not map back to the same
        // file, so there is no server path.
        if (!w1252 || w1252->find('\\') != std::string::npos) return std::nullopt;
        server += '\\' + *w1252;
        atRoot = false;
    }
    // The root of a drive is "C:\"; that of a share is "\\host\share".
    if (atRoot && server.ends_with(':')) server += '\\';
    return server;
}

std::optional<fs::path> serverPathToLocal(std::string_view serverPath) {
    // The drive table is read again on every call.
    return ServerPathMap::load().toLocal(serverPath);
}

}  // namespace zt::platform
