#pragma once
// Two kinds of path live in this system:
//  - server paths (message ids, archive ids, the server's root) come from
//    the communication server in Windows syntax, as Windows-1252 text, and
//    stay that way from end to end; the string functions of the utilities
//    work on them exactly as they stand;
//  - local paths (the temporary folder, attachment copies, the program's
//    folder) are std::filesystem paths of this machine.
// Where a local folder and a name are joined, localJoin does it. Where a
// server path must be read as a local file (the server's marker file and its
// stored media files), a ServerPathMap does it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::platform {

// folder + "\" + name for local paths. name is a local name (UTF-8, such
// as a DiskName's disk part or "klmsg3.txt") and must be one component (no
// separator, not "", "." or ".."); a trailing separator of the folder is
// never cut away ("/" joins to "/name"). An empty folder or a bad name gives
// an empty path, which every file operation refuses.
std::filesystem::path localJoin(const std::filesystem::path& folder, const std::filesystem::path& name);

// Maps the server's paths onto local folders, like a drive map: each root
// pairs a prefix of server paths with a local folder. Prefixes are a drive
// ("C:") or a UNC host with optional share and further components
// ("\\host", "\\host\share"); they are compared ignoring ASCII case, and the
// longest matching one wins.
//
// The table lives in the stand-in world: $ZETTORY_HOME/drives.map, one root
// a line, "PREFIX<TAB>local folder" (UTF-8; a relative folder counts from
// the home; lines starting with "#" and empty lines are skipped). Without
// that file the map has one root: "C:" -> $ZETTORY_HOME/drive_c.
class ServerPathMap {
public:
    struct Root {
        std::string prefix;            // Windows-1252, as written in the table
        std::filesystem::path local;   // absolute
    };

    ServerPathMap() = default;
    explicit ServerPathMap(const std::vector<Root>& roots);

    // The map of the stand-in world, read afresh from its table. Throws
    // std::filesystem::filesystem_error when the home cannot be made.
    static ServerPathMap load();
    // A map read from a table file; lines it cannot read are skipped and
    // described (in German) in problems().
    static ServerPathMap loadFrom(const std::filesystem::path& table, const std::filesystem::path& base);

    // The local file of a server path: backslashes (and slashes) separate
    // components, empty components are skipped (so "\\C\\dir\f", which the
    // UNC form makes of "C:\dir\f", is host "C" followed by "dir\f"), "."
    // components are skipped and names are turned into UTF-8. nullopt for a
    // ".." component, a NUL, a relative path, or a path below no root.
    std::optional<std::filesystem::path> toLocal(std::string_view serverPath) const;
    // The server path of a local file below one of the roots ("C:\dir\f"),
    // nullopt when it lies below none or a name has no Windows-1252 form.
    std::optional<std::string> toServer(const std::filesystem::path& local) const;

    const std::vector<Root>& roots() const { return roots_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::vector<Root> roots_;
    std::vector<std::string> problems_;  // Windows-1252
};

// ServerPathMap::load().toLocal(serverPath); throws as load() does.
std::optional<std::filesystem::path> serverPathToLocal(std::string_view serverPath);

}  // namespace zt::platform
