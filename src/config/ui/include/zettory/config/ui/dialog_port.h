#pragma once
// What the settings window asks the user beyond plain messages (those go
// through zt::platform::ui()): the three-way question on ending, the file
// choice for export and import, showing a modal dialog, and the help pages. The
// program installs the Qt form; tests install their own answers.
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

class QDialog;
class QWidget;

namespace zt::config {

enum class Antwort { Ja, Nein, Abbrechen };

class KonfigDialoge {
public:
    virtual ~KonfigDialoge() = default;
    // Caption "Bestätigung", buttons "&Ja", "&Nein", "&Abbrechen" (Windows-1252 text).
    virtual Antwort frageJaNeinAbbrechen(std::string_view text) = 0;
    // The save and open dialogs of the settings file; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> speicherDatei(QWidget* parent) = 0;
    virtual std::optional<std::filesystem::path> oeffneDatei(QWidget* parent) = 0;
    // Shows the dialog modally; its result code.
    virtual int zeigeModal(QDialog& dialog) = 0;
    // Opens a page of the help (zt::gui::hilfeDatei, hilfeInhalt).
    virtual void zeigeHilfe(const std::filesystem::path& datei) = 0;
};

// Qt message box, file dialogs with the filter of the settings file, exec(),
// and the help pages through the desktop's handler for the file.
class QtKonfigDialoge : public KonfigDialoge {
public:
    Antwort frageJaNeinAbbrechen(std::string_view text) override;
    std::optional<std::filesystem::path> speicherDatei(QWidget* parent) override;
    std::optional<std::filesystem::path> oeffneDatei(QWidget* parent) override;
    int zeigeModal(QDialog& dialog) override;
    void zeigeHilfe(const std::filesystem::path& datei) override;
};

KonfigDialoge& konfigDialoge();
void setKonfigDialoge(std::shared_ptr<KonfigDialoge> dialoge);

}  // namespace zt::config
