#pragma once
// The folders of the file system as a tree for a view, from "/" down. A
// folder is listed when it is first opened, on a thread of its own, and its
// subfolders come into the tree when the listing is done: a folder that is
// slow or never answers shows late or empty, and the window stays usable.
// Only names and kinds are read (see folder_listing.h), and the icons are
// the style's for a folder, so no file is ever opened. Hidden folders are
// left out, except those on the way to a folder the program looks for.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "zettory/gui/folder_listing.h"

namespace zt::gui {

class Ordnerbaum : public QAbstractItemModel {
    Q_OBJECT
public:
    // Lists the subfolders of a folder; called on a thread of its own.
    using Auflister = std::function<std::vector<std::string>(const std::filesystem::path&)>;

    explicit Ordnerbaum(QObject* parent = nullptr, Auflister auflister = listeUnterordner);
    ~Ordnerbaum() override;
    Ordnerbaum(const Ordnerbaum&) = delete;
    Ordnerbaum& operator=(const Ordnerbaum&) = delete;

    // The folder's path, as the tree leads to it from "/".
    std::filesystem::path pfad(const QModelIndex& ordner) const;
    // The folder's entry once the tree holds it; invalid before.
    QModelIndex eintrag(const std::filesystem::path& ordner) const;

    // Lists the folders on the way from "/" to `ordner` that are not listed
    // yet, one after the other, then calls `gefunden` with its entry, or
    // `verfehlt` when one of them holds no such folder. The answer comes at
    // once when the way is listed already, and never when a folder on the
    // way never answers.
    void suche(const std::filesystem::path& ordner, std::function<void(const QModelIndex&)> gefunden,
               std::function<void()> verfehlt);

    QModelIndex index(int zeile, int spalte, const QModelIndex& eltern = {}) const override;
    QModelIndex parent(const QModelIndex& kind) const override;
    int rowCount(const QModelIndex& eltern = {}) const override;
    int columnCount(const QModelIndex& eltern = {}) const override;
    bool hasChildren(const QModelIndex& eltern = {}) const override;
    QVariant data(const QModelIndex& eintrag, int rolle) const override;
    bool canFetchMore(const QModelIndex& eltern) const override;
    void fetchMore(const QModelIndex& eltern) override;

private:
    struct Knoten;
    struct Briefkasten;
    struct Suche {
        std::vector<std::string> weg;
        std::function<void(const QModelIndex&)> gefunden;
        std::function<void()> verfehlt;
    };

    Knoten* knoten(const QModelIndex& i) const;
    QModelIndex indexVon(const Knoten* k) const;
    void lies(Knoten* k);
    void nimmAuf(Knoten* k, std::vector<std::string> namen);
    Knoten* kindNamens(Knoten* k, const std::string& name);
    Knoten* zeigeVerstecktes(Knoten* k, const std::string& name);
    void suchWeiter();

    Auflister auflister_;
    std::shared_ptr<Briefkasten> briefkasten_;
    std::unique_ptr<Knoten> wurzel_;
    std::vector<Suche> suchen_;
    QIcon laufwerk_;
    QIcon ordner_;
};

}  // namespace zt::gui
