/*
 * A lazily filled, one-column item model of the folders below the file system root, whose indexes
 * carry their node's pointer. A folder is listed when the view fetches more or a search needs it.
 * A detached thread then runs the Auflister on the folder's path and hands the names to the shared
 * Briefkasten, which queues nimmAuf on the model's thread. There the names become sorted child
 * rows, or hidden names if they start with a dot. Searches wait in suchen_, and suchWeiter walks
 * them again after every listing until each reaches its folder or misses.
 */
#include "zettory/gui/folder_tree.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileIconProvider>

namespace zt::gui {

namespace {

// Folders in the order a file manager shows them: by their letters,
// whatever their case.
bool vorher(const QString& a, const QString& b) {
    // Names equal apart from case fall back to the case-sensitive comparison, which orders by
    // UTF-16 code units, so "Bilder" always comes before "bilder".
    const int ohneFall = QString::compare(a, b, Qt::CaseInsensitive);
    return ohneFall != 0 ? ohneFall < 0 : a < b;
}

}  // namespace

struct Ordnerbaum::Knoten {
    // Ungelesen until a listing starts, Liest while a thread lists the folder, Gelesen once
    // nimmAuf has taken its names; only Ungelesen starts a listing.
    enum class Stand { Ungelesen, Liest, Gelesen };

    // anzeige is the file system's bytes decoded for showing and sorting; name keeps the bytes, so
    // paths and lookups match exactly.
    Knoten(std::string n, Knoten* e) : name(std::move(n)), anzeige(QFile::decodeName(name.c_str())), eltern(e) {}

    std::string name;  // as the file system spells it
    QString anzeige;
    Knoten* eltern;
    // Must equal the node's place in eltern->kinder, because indexVon builds every index from it.
    int zeile = 0;  // below eltern
    Stand stand = Stand::Ungelesen;
    // The subfolders shown, in order; the hidden ones by name only.
    std::vector<std::unique_ptr<Knoten>> kinder;
    // Names that start with a dot; one becomes a child only when a search goes through it.
    std::vector<std::string> versteckt;
};

// Where the listing threads deliver. It outlives the tree, which may be gone
// (its window closed) before a folder that was slow to answer is listed.
struct Ordnerbaum::Briefkasten {
    // Held while baum is checked and used, so the destructor cannot clear it halfway through a
    // delivery.
    std::mutex mutex;
    Ordnerbaum* baum = nullptr;

    // Runs on a listing thread; it only queues the call and touches no node itself.
    void bringe(Knoten* k, std::vector<std::string> namen) {
        const std::lock_guard<std::mutex> halt(mutex);
        if (!baum) return;
        // Posted to the tree's own thread; a tree that goes takes what was
        // posted to it along.
        QMetaObject::invokeMethod(
            baum, [b = baum, k, namen = std::move(namen)]() mutable { b->nimmAuf(k, std::move(namen)); },
            Qt::QueuedConnection);
    }
};

Ordnerbaum::Ordnerbaum(QObject* parent, Auflister auflister)
    : QAbstractItemModel(parent),
      auflister_(std::move(auflister)),
      briefkasten_(std::make_shared<Briefkasten>()),
      wurzel_(std::make_unique<Knoten>("/", nullptr)) {
    // From here on, listing threads may deliver to this model.
    briefkasten_->baum = this;
    // By kind, from the style where the desktop's icon theme has none.
    const QFileIconProvider symbole;
    laufwerk_ = symbole.icon(QAbstractFileIconProvider::Drive);
    ordner_ = symbole.icon(QAbstractFileIconProvider::Folder);
}

// Later deliveries find baum cleared and do nothing; the Briefkasten itself lives on in the
// threads that still hold it.
Ordnerbaum::~Ordnerbaum() {
    const std::lock_guard<std::mutex> halt(briefkasten_->mutex);
    briefkasten_->baum = nullptr;
}

// The invalid index stands for the top, above the root.
Ordnerbaum::Knoten* Ordnerbaum::knoten(const QModelIndex& i) const {
    return i.isValid() ? static_cast<Knoten*>(i.internalPointer()) : nullptr;
}

QModelIndex Ordnerbaum::indexVon(const Knoten* k) const {
    return createIndex(k->zeile, 0, const_cast<Knoten*>(k));
}

// Collects the nodes from the index up to the root, not including it, and then joins their names
// onto "/" from the top down: root, usr, share gives "/usr/share". An invalid index gives an empty
// path.
std::filesystem::path Ordnerbaum::pfad(const QModelIndex& ordner) const {
    std::vector<const Knoten*> weg;
    for (const Knoten* k = knoten(ordner); k && k->eltern; k = k->eltern) weg.push_back(k);
    std::filesystem::path p = ordner.isValid() ? wurzel_->name : std::string();
    for (auto k = weg.rbegin(); k != weg.rend(); ++k) p /= (*k)->name;
    return p;
}

// Finds only folders already shown: each name must match a shown child. A relative path, a folder
// not yet listed, or a hidden one gives an invalid index. Empty parts, as from a trailing slash,
// are skipped.
QModelIndex Ordnerbaum::eintrag(const std::filesystem::path& ordner) const {
    if (!ordner.has_root_directory()) return {};
    const Knoten* k = wurzel_.get();
    for (const auto& teil : ordner.relative_path()) {
        if (teil.empty()) continue;
        const auto kind = std::find_if(k->kinder.begin(), k->kinder.end(),
                                       [&](const auto& kd) { return kd->name == teil.native(); });
        if (kind == k->kinder.end()) return {};
        k = kind->get();
    }
    return indexVon(k);
}

// Under the invalid parent there is one row, the root; below a node, the rows are its shown
// children.
QModelIndex Ordnerbaum::index(int zeile, int spalte, const QModelIndex& eltern) const {
    if (spalte != 0 || zeile < 0) return {};
    const Knoten* e = knoten(eltern);
    if (!e) return zeile == 0 ? indexVon(wurzel_.get()) : QModelIndex();
    if (zeile >= static_cast<int>(e->kinder.size())) return {};
    return indexVon(e->kinder[static_cast<std::size_t>(zeile)].get());
}

QModelIndex Ordnerbaum::parent(const QModelIndex& kind) const {
    const Knoten* k = knoten(kind);
    return k && k->eltern ? indexVon(k->eltern) : QModelIndex();
}

int Ordnerbaum::rowCount(const QModelIndex& eltern) const {
    if (eltern.column() > 0) return 0;
    const Knoten* e = knoten(eltern);
    // The top holds exactly one row, the root.
    return e ? static_cast<int>(e->kinder.size()) : 1;
}

int Ordnerbaum::columnCount(const QModelIndex&) const { return 1; }

bool Ordnerbaum::hasChildren(const QModelIndex& eltern) const {
    const Knoten* e = knoten(eltern);
    // Until it is listed, a folder may hold folders.
    return !e || e->stand != Knoten::Stand::Gelesen || !e->kinder.empty();
}

QVariant Ordnerbaum::data(const QModelIndex& eintrag, int rolle) const {
    const Knoten* k = knoten(eintrag);
    if (!k) return {};
    // The root shows as the platform's root path rather than its stored name.
    if (rolle == Qt::DisplayRole) return k->eltern ? k->anzeige : QDir::rootPath();
    if (rolle == Qt::DecorationRole) return k->eltern ? ordner_ : laufwerk_;
    return {};
}

// A folder being listed or already listed is never fetched again.
bool Ordnerbaum::canFetchMore(const QModelIndex& eltern) const {
    const Knoten* e = knoten(eltern);
    return e && e->stand == Knoten::Stand::Ungelesen;
}

void Ordnerbaum::fetchMore(const QModelIndex& eltern) {
    if (canFetchMore(eltern)) lies(knoten(eltern));
}

// Sets Liest before anything else, so neither fetchMore nor a search starts a second listing of
// the same folder.
void Ordnerbaum::lies(Knoten* k) {
    k->stand = Knoten::Stand::Liest;
    try {
        // The thread gets its own copies of the Briefkasten pointer, the lister and the path; the
        // model itself it reaches only through the queued nimmAuf.
        std::thread([kasten = briefkasten_, auflister = auflister_, ordner = pfad(indexVon(k)), k] {
            std::vector<std::string> namen;
            try {
                namen = auflister(ordner);
            } catch (...) {
                // A folder that cannot be listed shows empty.
            }
            // A failed listing is delivered too, with no names, so the folder becomes Gelesen and
            // waiting searches can go on.
            kasten->bringe(k, std::move(namen));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the folder shows empty. Not from here, where
        // a search may be going through its folders.
        QMetaObject::invokeMethod(this, [this, k] { nimmAuf(k, {}); }, Qt::QueuedConnection);
    }
}

// Runs on the model's thread. Dot names are kept aside and the rest are sorted with vorher:
// ".cache", "src" and "Docs" give the rows Docs and src, with .cache hidden.
void Ordnerbaum::nimmAuf(Knoten* k, std::vector<std::string> namen) {
    std::vector<std::unique_ptr<Knoten>> kinder;
    for (auto& name : namen) {
        if (name.starts_with('.'))
            k->versteckt.push_back(std::move(name));
        else
            kinder.push_back(std::make_unique<Knoten>(std::move(name), k));
    }
    std::sort(kinder.begin(), kinder.end(), [](const auto& a, const auto& b) { return vorher(a->anzeige, b->anzeige); });
    if (!kinder.empty()) {
        // Rows are numbered, and the folder marked Gelesen, between beginInsertRows and
        // endInsertRows, so the view reads a complete folder when it is told of the rows.
        beginInsertRows(indexVon(k), 0, static_cast<int>(kinder.size()) - 1);
        for (std::size_t i = 0; i < kinder.size(); ++i) kinder[i]->zeile = static_cast<int>(i);
        k->kinder = std::move(kinder);
        k->stand = Knoten::Stand::Gelesen;
        endInsertRows();
    } else {
        k->stand = Knoten::Stand::Gelesen;
        // The view learns that the folder holds none after all.
        const QModelIndex i = indexVon(k);
        emit dataChanged(i, i);
    }
    // This listing may be what a waiting search needed.
    suchWeiter();
}

// A hidden name that matches is shown from then on, so a search can go through it.
Ordnerbaum::Knoten* Ordnerbaum::kindNamens(Knoten* k, const std::string& name) {
    for (const auto& kind : k->kinder)
        if (kind->name == name) return kind.get();
    const bool versteckt = std::find(k->versteckt.begin(), k->versteckt.end(), name) != k->versteckt.end();
    return versteckt ? zeigeVerstecktes(k, name) : nullptr;
}

// Keeps the rows sorted: the new row goes before the first child that vorher puts after it. With
// Docs and src shown, ".config" becomes row 0, because '.' sorts before any letter. That row and
// every row after it are renumbered.
Ordnerbaum::Knoten* Ordnerbaum::zeigeVerstecktes(Knoten* k, const std::string& name) {
    std::erase(k->versteckt, name);
    auto neu = std::make_unique<Knoten>(name, k);
    const auto stelle = std::find_if(k->kinder.begin(), k->kinder.end(),
                                     [&](const auto& kind) { return vorher(neu->anzeige, kind->anzeige); });
    const auto zeile = static_cast<int>(stelle - k->kinder.begin());
    beginInsertRows(indexVon(k), zeile, zeile);
    Knoten* gezeigt = k->kinder.insert(stelle, std::move(neu))->get();
    for (std::size_t i = static_cast<std::size_t>(zeile); i < k->kinder.size(); ++i)
        k->kinder[i]->zeile = static_cast<int>(i);
    endInsertRows();
    return gezeigt;
}

// The path is made absolute against the current folder and "." and ".." are resolved in its text
// alone, without asking the file system; its names become the search's way. The search is queued
// and tried at once, so an answer may come before this returns. A path with no names ends at the
// root.
void Ordnerbaum::suche(const std::filesystem::path& ordner, std::function<void(const QModelIndex&)> gefunden,
                       std::function<void()> verfehlt) {
    std::error_code fehler;
    const std::filesystem::path absolut = std::filesystem::absolute(ordner, fehler).lexically_normal();
    Suche s{{}, std::move(gefunden), std::move(verfehlt)};
    for (const auto& teil : absolut.relative_path())
        if (!teil.empty()) s.weg.push_back(teil.native());
    suchen_.push_back(std::move(s));
    suchWeiter();
}

// Walks each waiting search from the root along its names. At the first folder not yet listed, it
// starts that listing unless one is already running, and keeps the search. Otherwise the search
// ends on the folder reached, or on null where a name is missing, and is removed.
void Ordnerbaum::suchWeiter() {
    // The answers come after the walk: one of them may start a search.
    std::vector<std::function<void()>> antworten;
    for (auto s = suchen_.begin(); s != suchen_.end();) {
        Knoten* k = wurzel_.get();
        bool wartet = false;
        for (const std::string& teil : s->weg) {
            if (k->stand != Knoten::Stand::Gelesen) {
                if (k->stand == Knoten::Stand::Ungelesen) lies(k);
                wartet = true;
                break;
            }
            k = kindNamens(k, teil);
            if (!k) break;
        }
        if (wartet) {
            ++s;
            continue;
        }
        // The index is kept persistent because an answer run before this one may insert rows; an
        // answer whose index has become invalid is not given.
        if (k && s->gefunden)
            antworten.emplace_back([gefunden = std::move(s->gefunden), i = QPersistentModelIndex(indexVon(k))] {
                if (i.isValid()) gefunden(i);
            });
        else if (!k && s->verfehlt)
            antworten.push_back(std::move(s->verfehlt));
        // The functions were moved out above, so removing the search does not lose them.
        s = suchen_.erase(s);
    }
    for (auto& antwort : antworten) antwort();
}

}  // namespace zt::gui
