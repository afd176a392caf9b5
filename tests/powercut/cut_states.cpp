/*
 * Rebuilds, from the numbered pictures the sync recorder writes, the tree that a power cut right
 * after a given sync would leave. The constructor parses each picture into a Picture indexed by
 * path, by id and by parent folder. lastSync walks back to the latest picture that made an id
 * durable. content and addFolder use that picture so that each file's content, and each folder's
 * entries under the strict model, come from their own last sync. The ext4 model takes names from
 * picture k and only content from last syncs. write turns a tree back into files by joining its
 * pieces.
 */
#include "cut_states.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zt::test::cut {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> split(const std::string& line, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "A" covers every id. "F <id>" and "D <id>" cover only the id that follows the two-character
// prefix.
bool makesDurable(const std::string& synced, const std::string& id) {
    return synced == "A" || (synced.size() == id.size() + 2 && synced.compare(2, std::string::npos, id) == 0);
}

}  // namespace

Recording::Recording(const fs::path& log) : pieces_(log / "pieces") {
    // Reads sync-0, sync-1 and onwards, and stops at the first number with no file.
    for (std::size_t n = 0;; ++n) {
        std::ifstream in(log / ("sync-" + std::to_string(n)));
        if (!in) break;
        Picture p;
        // The first line says what this sync made durable.
        std::getline(in, p.synced);
        for (std::string line; std::getline(in, line);) {
            const auto fields = split(line, '\t');
            if (fields.size() < 3) throw std::runtime_error("damaged picture " + std::to_string(n) + ": " + line);
            Entry e;
            e.folder = fields[0] == "d";
            e.id = fields[1];
            // The fourth field is "<size> <piece> ..."; the size is dropped. A file the recorder
            // could not open is written as "0", so it has no pieces.
            if (!e.folder && fields.size() > 3) {
                auto sizeAndPieces = split(fields[3], ' ');
                e.pieces.assign(sizeAndPieces.begin() + 1, sizeAndPieces.end());
            }
            p.pathOf.emplace(e.id, fields[2]);
            // Every entry except the root is listed under its parent's path, which is what
            // addFolder walks.
            if (fields[2] != ".") p.in[parentOf(fields[2])].push_back(fields[2]);
            p.tree.emplace(fields[2], std::move(e));
        }
        pictures_.push_back(std::move(p));
    }
    if (pictures_.empty()) throw std::runtime_error("no pictures in " + log.string());
}

// Identities carrying a birth time look like "inode.sec.nsec", while a bare inode has no dot. Only
// picture 0 is checked.
bool Recording::tellsFilesApart() const {
    for (const auto& [path, e] : pictures_[0].tree)
        if (e.id.find('.') == std::string::npos) return false;
    return true;
}

// Picture 0 is never tested; it is the fallback. For example, an id synced at pictures 2 and 5
// gives 2 when k is 4, and 0 when k is 1.
std::size_t Recording::lastSync(const std::string& id, std::size_t k) const {
    for (std::size_t i = k; i > 0; --i)
        if (makesDurable(pictures_[i].synced, id)) return i;
    return 0;  // the picture before the run: everything durable
}

// A file missing from the picture of its last sync, such as one made during the run and never
// synced, gets no pieces.
std::vector<std::string> Recording::content(const std::string& id, std::size_t k) const {
    const Picture& p = pictures_[lastSync(id, k)];
    const auto at = p.pathOf.find(id);
    if (at == p.pathOf.end()) return {};
    return p.tree.at(at->second).pieces;
}

// The folder's own entry is always added. Its children are those seen at the folder's last sync,
// and each child folder recurses with its own last sync. The depth limit of 64 matches the
// recorder's.
void Recording::addFolder(const std::string& id, const std::string& at, std::size_t k, Tree& out, int depth) const {
    out[at] = Entry{true, id, {}};
    const Picture& p = pictures_[lastSync(id, k)];
    const auto path = p.pathOf.find(id);
    if (path == p.pathOf.end() || depth > 64) return;
    const auto entries = p.in.find(path->second);
    if (entries == p.in.end()) return;
    for (const auto& child : entries->second) {
        const Entry& e = p.tree.at(child);
        // The child's name is taken from the old picture, but it is placed under `at`, the
        // folder's path in the tree being built.
        const std::string name = child.substr(child.rfind('/') + 1);
        if (e.folder)
            addFolder(e.id, at + "/" + name, k, out, depth + 1);
        else
            out[at + "/" + name] = Entry{false, e.id, content(e.id, k)};
    }
}

Tree Recording::afterCut(std::size_t k, Model model) const {
    Tree out;
    if (model == Model::StrictPosix) {
        // Strict model: start from the root's id in picture 0 and rebuild only what each folder's
        // sync made durable.
        addFolder(pictures_[0].tree.at(".").id, ".", k, out, 0);
        return out;
    }
    for (const auto& [path, e] : pictures_[k].tree)
        out[path] = e.folder ? e : Entry{false, e.id, content(e.id, k)};
    return out;
}

void Recording::write(const Tree& tree, const fs::path& root) const {
    for (const auto& [path, e] : tree) {
        // Private, as the programs make their folders and files.
        const fs::path target = root / path;
        fs::create_directories(e.folder ? target : target.parent_path());
        if (e.folder) {
            fs::permissions(target, fs::perms::owner_all);
            continue;
        }
        {
            std::ofstream out(target, std::ios::binary);
            for (const auto& piece : e.pieces) {
                std::ifstream in(pieces_ / piece, std::ios::binary);
                out << in.rdbuf();
            }
            if (!out) throw std::runtime_error("cannot write " + target.string());
        }
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// One line per path, in sorted order: folders end in "/" and files list their piece names. Ids are
// left out, so trees that differ only by identity give the same text.
std::string fingerprint(const Tree& tree) {
    std::string text;
    for (const auto& [path, e] : tree) {
        text += path + (e.folder ? "/" : "");
        for (const auto& piece : e.pieces) text += " " + piece;
        text += "\n";
    }
    return text;
}

}  // namespace zt::test::cut
