#include "zettory/gui/qt_ui.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "zettory/platform/text.h"
#include "zettory/gui/temp_folder_dialog.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

namespace {

// The system breaks lines in its texts with LF CR; a Qt label would show the
// CR as a second break or a box, so every break becomes one LF here.
QString alsBoxText(std::string_view text) {
    std::string zeilen;
    zeilen.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            const char naechstes = i + 1 < text.size() ? text[i + 1] : '\0';
            if ((naechstes == '\n' || naechstes == '\r') && naechstes != c) ++i;
            zeilen += '\n';
        } else {
            zeilen += c;
        }
    }
    return alsQString(zeilen);
}

// A box with the given buttons; the first is the default, the last answers
// Escape and the close box. Returns the index of the button pressed.
int frage(QMessageBox::Icon symbol, std::string_view titel, std::string_view text,
          std::initializer_list<std::pair<std::string, QMessageBox::ButtonRole>> knoepfe) {
    QMessageBox box(symbol, alsQString(titel), alsBoxText(text), QMessageBox::NoButton);
    std::vector<QPushButton*> liste;
    for (const auto& [beschriftung, rolle] : knoepfe) liste.push_back(box.addButton(alsQString(beschriftung), rolle));
    box.setDefaultButton(liste.front());
    box.setEscapeButton(liste.back());
    box.exec();
    for (std::size_t i = 0; i < liste.size(); ++i)
        if (box.clickedButton() == liste[i]) return static_cast<int>(i);
    return static_cast<int>(liste.size()) - 1;
}

}  // namespace

QtUi::QtUi(std::string titel) : titel_(std::move(titel)) {}

void QtUi::message(std::string_view text) {
    frage(QMessageBox::NoIcon, titel_, text, {{"OK", QMessageBox::AcceptRole}});
}

bool QtUi::confirmYesNo(std::string_view text) {
    return frage(QMessageBox::Question, "Bestätigung"_w, text,
                 {{"&Ja", QMessageBox::YesRole}, {"&Nein", QMessageBox::NoRole}}) == 0;
}

bool QtUi::confirmOkCancel(std::string_view text, std::string_view caption) {
    return frage(QMessageBox::Question, caption.empty() ? std::string_view(titel_) : caption, text,
                 {{"OK", QMessageBox::AcceptRole}, {"&Abbrechen", QMessageBox::RejectRole}}) == 0;
}

std::optional<std::string> QtUi::chooseTempFolder() {
    TFTempordner dialog;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return GewaehlterOrdner;
}

void QtUi::processMessages() { QCoreApplication::processEvents(); }

void QtUi::requestEnd() {
    endeAngefordert_ = true;
    // Ends a loop that runs; one that has not started yet sees the latch.
    QCoreApplication::quit();
}

int QtUi::exec() {
    if (endeAngefordert_) return 0;
    return QApplication::exec();
}

}  // namespace zt::gui
