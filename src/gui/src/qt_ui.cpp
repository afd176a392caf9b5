#include "zettory/gui/qt_ui.h"

#include <initializer_list>
#include <iostream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "zettory/platform/text.h"
#include "zettory/gui/modal.h"
#include "zettory/gui/temp_folder_dialog.h"
#include "zettory/gui/widget_text.h"

namespace zt::gui {

using namespace zt::text::literals;

namespace {

// The system breaks lines in its texts with LF CR; a Qt label would show the
// CR as a second break or a box, so every break becomes one LF here.
QString alsBoxText(std::string_view text) { return mitUmbruechenAls(text, u'\n'); }

// A box with the given buttons; the first is the default, the last answers
// Escape and the close box. Returns the index of the button pressed; the
// default's when the program is told to end meanwhile (`ende` is the latch).
// `bedienbar`: the box is modal to no window, so it blocks nothing but itself.
int frage(QMessageBox::Icon symbol, std::string_view titel, std::string_view text, bool bedienbar, const bool& ende,
          std::initializer_list<std::pair<std::string, QMessageBox::ButtonRole>> knoepfe) {
    QMessageBox box(symbol, alsQString(titel), alsBoxText(text), QMessageBox::NoButton);
    if (bedienbar) box.setWindowModality(Qt::WindowModal);
    std::vector<QPushButton*> liste;
    for (const auto& [beschriftung, rolle] : knoepfe) liste.push_back(box.addButton(alsQString(beschriftung), rolle));
    box.setDefaultButton(liste.front());
    box.setEscapeButton(liste.back());
    {
        OffenesFenster offen([&box] { box.done(0); });
        box.exec();
    }
    if (!box.clickedButton() && ende) return 0;
    for (std::size_t i = 0; i < liste.size(); ++i)
        if (box.clickedButton() == liste[i]) return static_cast<int>(i);
    return static_cast<int>(liste.size()) - 1;
}

}  // namespace

QtUi::QtUi(std::string titel, AndereFenster andere) : titel_(std::move(titel)), andere_(andere) {}

bool QtUi::zeigtKeineBox(std::string_view text) const {
    if (!endeAngefordert_) return false;
    // Not lost: whoever watches the program's output still reads it.
    std::cerr << zt::text::toUtf8(text) << std::endl;
    return true;
}

void QtUi::message(std::string_view text) {
    if (zeigtKeineBox(text)) return;
    frage(QMessageBox::NoIcon, titel_, text, andere_ == AndereFenster::Bedienbar, endeAngefordert_, {{"OK", QMessageBox::AcceptRole}});
}

bool QtUi::confirmYesNo(std::string_view text) {
    if (zeigtKeineBox(text)) return true;
    return frage(QMessageBox::Question, "Bestätigung"_w, text, andere_ == AndereFenster::Bedienbar, endeAngefordert_,
                 {{"&Ja", QMessageBox::YesRole}, {"&Nein", QMessageBox::NoRole}}) == 0;
}

bool QtUi::confirmOkCancel(std::string_view text, std::string_view caption) {
    if (zeigtKeineBox(text)) return true;
    return frage(QMessageBox::Question, caption.empty() ? std::string_view(titel_) : caption, text,
                 andere_ == AndereFenster::Bedienbar, endeAngefordert_,
                 {{"OK", QMessageBox::AcceptRole}, {"&Abbrechen", QMessageBox::RejectRole}}) == 0;
}

std::optional<std::string> QtUi::chooseTempFolder(const std::filesystem::path& inUse) {
    if (endeAngefordert_) return std::nullopt;
    TFTempordner dialog(inUse);
    int ergebnis;
    {
        OffenesFenster offen([&dialog] { dialog.done(QDialog::Rejected); });
        ergebnis = dialog.exec();
    }
    if (ergebnis != QDialog::Accepted || endeAngefordert_) return std::nullopt;
    return GewaehlterOrdner;
}

void QtUi::processMessages() { QCoreApplication::processEvents(); }

void QtUi::requestEnd() {
    endeAngefordert_ = true;
    schliesseOffeneFenster();
    // Ends the program's loop when it runs (and every loop inside it). Not
    // quit(): it would first close the program's windows, and a window may
    // ask whether it may close. One that has not started yet sees the latch.
    if (schleifeLaeuft_) QCoreApplication::exit(0);
}

int QtUi::exec() {
    if (endeAngefordert_) return 0;
    schleifeLaeuft_ = true;
    const int rc = QApplication::exec();
    schleifeLaeuft_ = false;
    return rc;
}

}  // namespace zt::gui
