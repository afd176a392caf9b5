/*
 * Keeps one process-wide dialog service reached through konfigDialoge: it is created on first use
 * as QtKonfigDialoge and can be replaced by setKonfigDialoge, where null brings back a new Qt
 * default. QtKonfigDialoge answers the yes/no/cancel question, the file choices, modal showing and
 * help with Qt dialogs.
 */
#include "zettory/config/ui/dialog_port.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/help_file.h"
#include "zettory/gui/widget_text.h"

namespace zt::config {

using namespace zt::text::literals;
using zt::gui::alsQString;

namespace {

// A reference from konfigDialoge stays valid only until setKonfigDialoge replaces this pointer and
// the old object has no other owner.
std::shared_ptr<KonfigDialoge>& aktuelle() {
    static std::shared_ptr<KonfigDialoge> dialoge = std::make_shared<QtKonfigDialoge>();
    return dialoge;
}

// The settings file's filter "zettory Einstellungen (*.zt)|*.zt|Alle Dateien
// (*.*)|*.*" in Qt's form; "*" stands for "*.*", which on this system would
// hide files without a dot.
QStringList dateiFilter() {
    return {alsQString("zettory Einstellungen (*.zt)"), alsQString("Alle Dateien (*)")};
}

std::optional<std::filesystem::path> waehleDatei(QWidget* parent, bool speichern) {
    QFileDialog dialog(parent);
    dialog.setNameFilters(dateiFilter());
    dialog.setDefaultSuffix(QStringLiteral("zt"));
    if (speichern) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The save dialog asks nothing before overwriting; a name typed without a suffix gets
        // ".zt".
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is accepted; the import ignores it.
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    // Cancel or no file gives nullopt; otherwise the first file's path, as UTF-8 bytes.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

Antwort QtKonfigDialoge::frageJaNeinAbbrechen(std::string_view text) {
    QMessageBox box(QMessageBox::Question, alsQString("Bestätigung"_w), alsQString(text), QMessageBox::NoButton);
    QPushButton* ja = box.addButton(alsQString("&Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(alsQString("&Nein"), QMessageBox::NoRole);
    QPushButton* abbrechen = box.addButton(alsQString("&Abbrechen"), QMessageBox::RejectRole);
    // Enter means Ja; Escape, and closing the box any other way, answers Abbrechen.
    box.setDefaultButton(ja);
    box.setEscapeButton(abbrechen);
    box.exec();
    if (box.clickedButton() == ja) return Antwort::Ja;
    if (box.clickedButton() == nein) return Antwort::Nein;
    return Antwort::Abbrechen;
}

std::optional<std::filesystem::path> QtKonfigDialoge::speicherDatei(QWidget* parent) {
    return waehleDatei(parent, true);
}

std::optional<std::filesystem::path> QtKonfigDialoge::oeffneDatei(QWidget* parent) {
    return waehleDatei(parent, false);
}

// Returns exec's result, e.g. QDialog::Accepted, which callers such as getRegel compare against.
int QtKonfigDialoge::zeigeModal(QDialog& dialog) { return dialog.exec(); }

void QtKonfigDialoge::zeigeHilfe(const std::filesystem::path& datei) {
    zt::gui::oeffneHilfedatei(QString::fromStdString(datei.string()));
}

KonfigDialoge& konfigDialoge() { return *aktuelle(); }

void setKonfigDialoge(std::shared_ptr<KonfigDialoge> dialoge) {
    aktuelle() = dialoge ? std::move(dialoge) : std::make_shared<QtKonfigDialoge>();
}

}  // namespace zt::config
