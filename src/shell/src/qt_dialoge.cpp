/*
 * Connects the engine's dialog interfaces to Qt windows. QtStrukturOptionen and QtFortschritt each
 * own one dialog and pass every engine call on to it, so the engine reads and writes options and
 * progress without touching widgets. QtDialoge shows the options dialog directly and hands out the
 * two wrappers as shared pointers. installiereQtDialoge registers QtDialoge with the engine and
 * the archive dialogs with the platform, so that both reach these windows.
 */
#include "zettory/shell/qt_dialoge.h"

#include <string>
#include <utility>

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/shell/modal_result.h"
#include "zettory/shell/options_dialog.h"
#include "zettory/shell/struct_options_dialog.h"
#include "zettory/shell/transfer_dialog.h"
#include "zettory/gui/archive_dialogs.h"
#include "zettory/gui/modal.h"
#include "zettory/gui/widget_text.h"

namespace zt::shell {

using namespace zt::text::literals;

namespace {

// The engine's view of the options window.
class QtStrukturOptionen : public zt::engine::StrukturOptionenFenster {
public:
    // The setters go through the dialog's setters, which set both the check box and the stored
    // field. The getters read only the stored fields, which the dialog takes from its boxes only
    // on OK.
    void setInclSubs(bool wert) override { fenster_.setInclSubs(wert); }
    void setUseRules(bool wert) override { fenster_.setUseRules(wert); }
    void setIgnoreFlag(bool wert) override { fenster_.setIgnoreFlag(wert); }
    bool inclSubs() const override { return fenster_.inclSubs; }
    bool useRules() const override { return fenster_.useRules; }
    bool ignoreFlag() const override { return fenster_.ignoreFlag; }
    // An ending program starts no transfer: it closes as by "&Abbrechen".
    zt::engine::ModalErgebnis zeigeModal() override {
        // alsModalErgebnis maps the dialog's integer result to the engine's result type.
        return alsModalErgebnis(zt::gui::zeigeModal(fenster_, ModalAbort));
    }

private:
    // The dialog is built once with the wrapper, so values set before zeigeModal are the ones it
    // opens with.
    TF_StructOpt fenster_;
};

// The engine's view of the progress window.
class QtFortschritt : public zt::engine::FortschrittsFenster {
public:
    // Totals and the archive name are plain fields the engine writes. The done counters change
    // only through aktArchive and aktNachrichten, which also refresh the lines and bars.
    void setCurrentArchive(std::string name) override { fenster_.currentArchive = std::move(name); }
    const std::string& currentArchive() const override { return fenster_.currentArchive; }
    void setArchiveTotal(std::int32_t n) override { fenster_.archiveTotal = n; }
    std::int32_t archiveTotal() const override { return fenster_.archiveTotal; }
    void setMessageTotal(std::int32_t n) override { fenster_.messageTotal = n; }
    std::int32_t messageTotal() const override { return fenster_.messageTotal; }
    std::int32_t archivesDone() const override { return fenster_.archivesDone; }
    std::int32_t messagesDone() const override { return fenster_.messagesDone; }
    bool done() const override { return fenster_.fertig; }

    // Each call goes to the dialog method that updates the visible lines, bars or log.
    void setzeArchiv(std::string_view name) override { fenster_.setzeArchiv(name); }
    void aktArchive(std::int32_t n) override { fenster_.aktArchive(n); }
    void aktNachrichten(std::int32_t n) override { fenster_.aktNachrichten(n); }
    void setzeFertig() override { fenster_.setzeFertig(); }
    void schreibeLog(std::string_view zeile) override { fenster_.schreibeLog(zeile); }

    void zeige() override { fenster_.show(); }
    bool sichtbar() const override { return fenster_.isVisible(); }

    void warteBisGeschlossen() override {
        // Waits for the user without spinning. An end request of the
        // program ends the wait (and Qt refuses new loops then, -1).
        while (fenster_.isVisible() && !zt::platform::ui().endRequested()) {
            // A fresh loop is built on each pass. It ends when the window is hidden from code
            // (versteckt) or when the callback given to OffenesFenster quits it.
            QEventLoop schleife;
            QObject::connect(&fenster_, &TF_Transfer::versteckt, &schleife, &QEventLoop::quit);
            zt::gui::OffenesFenster offen([&schleife] { schleife.quit(); });
            // After a normal quit the while tests visibility and the end request again, so a quit
            // while the window is still shown just starts a new wait.
            if (schleife.exec() < 0) break;
        }
    }

private:
    TF_Transfer fenster_;
};

}  // namespace

zt::engine::OptionenAntwort QtDialoge::zeigeOptionen(const zt::engine::OptionenAnfrage& anfrage) {
    TF_Options optionen;
    // The dialog is filled from the request before it is shown.
    optionen.uebernimmAnfrage(anfrage);
    // An ending program files nothing more: the message is skipped, as by
    // "&Abbrechen", and met again at the next start.
    const int ergebnis = zt::gui::zeigeModal(optionen, ModalAbort);
    // optionen.rec is returned whatever the result, also on abort.
    return {alsModalErgebnis(ergebnis), optionen.rec};
}

std::shared_ptr<zt::engine::StrukturOptionenFenster> QtDialoge::erzeugeStrukturOptionen() {
    // Each call makes a new window, which lives as long as the engine holds its pointer.
    return std::make_shared<QtStrukturOptionen>();
}

std::shared_ptr<zt::engine::FortschrittsFenster> QtDialoge::erzeugeFortschritt() {
    return std::make_shared<QtFortschritt>();
}

void installiereQtDialoge() {
    zt::engine::setzeDialoge(std::make_shared<QtDialoge>());
    zt::platform::setArchiveDialogs(std::make_shared<zt::gui::QtArchiveDialogs>());
}

}  // namespace zt::shell
