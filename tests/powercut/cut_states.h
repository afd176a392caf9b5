#pragma once
// What a power cut right after a sync call leaves of a folder tree, rebuilt
// from the pictures the sync recorder took of one run (sync_recorder.cpp),
// under two models of a file system:
//  - strict POSIX: a file's content is durable as of the file's own last
//    sync, a name as of its folder's last sync;
//  - ext4's ordered mode: names and the other metadata are durable as of the
//    last sync of anything, a file's content as of its own last sync (a file
//    written since then may come back as it was then, a new one empty).
// Before the run everything was durable.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zt::test::cut {

enum class Model { StrictPosix, Ext4Ordered };

// One entry of a tree: a folder, or a file with its content's pieces.
struct Entry {
    bool folder = false;
    std::string id;
    std::vector<std::string> pieces;
};
// A tree by path from "." ("./home/elo/state.db").
using Tree = std::map<std::string, Entry>;

class Recording {
public:
    // Reads the pictures of one run from the recorder's folder.
    explicit Recording(const std::filesystem::path& log);

    // The sync calls the run made.
    std::size_t syncs() const { return pictures_.size() - 1; }
    // Whether the files carry their birth time beside the inode: without it
    // a file made under a reused inode cannot be told from the one before.
    bool tellsFilesApart() const;
    // The tree a cut right after sync call k (1 to syncs()) leaves.
    Tree afterCut(std::size_t k, Model model) const;
    // Writes a tree into an empty folder.
    void write(const Tree& tree, const std::filesystem::path& root) const;

private:
    struct Picture {
        std::string synced;                                  // "A", "F <id>", "D <id>" or "X"
        Tree tree;
        std::map<std::string, std::string> pathOf;           // id -> path
        std::map<std::string, std::vector<std::string>> in;  // folder path -> its entries' paths
    };
    // The last picture up to k at which the file or folder was synced.
    std::size_t lastSync(const std::string& id, std::size_t k) const;
    // The file's content as of its last sync up to k; nothing when it was
    // never synced nor there before the run.
    std::vector<std::string> content(const std::string& id, std::size_t k) const;
    // Adds what a strict file system keeps of the folder, found at `at`.
    void addFolder(const std::string& id, const std::string& at, std::size_t k, Tree& out, int depth) const;

    std::filesystem::path pieces_;
    std::vector<Picture> pictures_;
};

// The tree as one text, to tell states apart.
std::string fingerprint(const Tree& tree);

}  // namespace zt::test::cut
