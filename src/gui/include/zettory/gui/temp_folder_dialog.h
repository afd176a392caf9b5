#pragma once
// The window in which the user picks the folder for temporary files, when
// the environment names none or the temporary folder cannot be written. It
// shows the folders with the desktop's folder icons, and opens at the
// folder in use, so the user sees which one failed and chooses near it.
#include <filesystem>
#include <string>

#include <QDialog>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace zt::gui {

// The folder chosen in the last dialog confirmed with OK (Windows-1252);
// '' when none. Cleared whenever a TFTempordner is created.
extern std::string GewaehlterOrdner;

class TFTempordner : public QDialog {
    Q_OBJECT
public:
    // Opens at the folder in use, expanded and selected; without one, or
    // when it is gone, at the user's home, with nothing selected.
    explicit TFTempordner(const std::filesystem::path& inBenutzung = {}, QWidget* parent = nullptr);

private:
    void baueSteuerelemente();
    void verbinde();
    void ordne();
    void FormCreate();
    void oeffneBei(const std::filesystem::path& inBenutzung);

    void BB_OKClick();

    QFileSystemModel* ordnerModell_ = nullptr;
    QTreeView* STV_Ordner = nullptr;
    QPushButton* BB_Abbruch = nullptr;
    QPushButton* BB_OK = nullptr;
};

}  // namespace zt::gui
