#pragma once
// The window in which the user picks the folder for temporary files, when
// the environment names none or the temporary folder cannot be written. It
// shows the folders with the desktop's folder icons, and opens at the
// folder in use, so the user sees which one failed and chooses near it.
// Its folders are listed apart from the window (see folder_tree.h): a
// folder that does not answer never holds the program up.
#include <filesystem>
#include <string>

#include <QDialog>
#include <QPersistentModelIndex>

class QPushButton;
class QTreeView;

namespace zt::gui {

class Ordnerbaum;

// The folder chosen in the last dialog confirmed with OK (Windows-1252);
// '' when none. Cleared whenever a TFTempordner is created.
extern std::string GewaehlterOrdner;

class TFTempordner : public QDialog {
    Q_OBJECT
public:
    // Opens at the folder in use, expanded, selected and scrolled into
    // sight; without one, or when it is gone, at the user's home, with
    // nothing selected. The folders on the way are listed first: the tree
    // opens there as soon as they are.
    explicit TFTempordner(const std::filesystem::path& inBenutzung = {}, QWidget* parent = nullptr);

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();
    void FormCreate();
    void oeffneBei(const std::filesystem::path& inBenutzung);
    void oeffneZuhause();
    void stelleEin(const QModelIndex& start, bool waehlen);
    void zeigeStart();
    void showEvent(QShowEvent* event) override;

    void BB_OKClick();

    Ordnerbaum* ordnerModell_ = nullptr;
    QTreeView* STV_Ordner = nullptr;
    QPushButton* BB_Abbruch = nullptr;
    QPushButton* BB_OK = nullptr;
    // The folder the tree opened at, kept in sight once the window is shown.
    QPersistentModelIndex start_;
};

}  // namespace zt::gui
