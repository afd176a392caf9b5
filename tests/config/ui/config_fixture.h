#pragma once
// A stand-in world for the settings window: an ELO client with a logged-on
// user, masks and folders; a communication server with a few archives below
// the inbox; an in-memory registry; a recording Ui, scripted ELO folder
// choices and scripted answers of the window's own dialogs.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>

#include "zettory/config/store/settings_store.h"
#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/dialog_port.h"
#include "zettory/config/ui/rule_dialog.h"
#include "zettory/platform/automation_faults.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/registry.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/widget_text.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/server.h"
#include "zettory/standin/server_store.h"
#include "zettory/test/recording_ui.h"
#include "zettory/test/scratch.h"

namespace zt::config::test {

using namespace zt::text::literals;

class ScriptedKonfigDialoge : public KonfigDialoge {
public:
    std::deque<Antwort> antworten;
    std::optional<std::filesystem::path> datei;
    // Plays the user in a modal dialog; the result is the dialog's result code.
    std::function<int(QDialog&)> modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    std::vector<std::filesystem::path> hilfe;

    Antwort frageJaNeinAbbrechen(std::string_view) override {
        if (antworten.empty()) return Antwort::Abbrechen;
        Antwort a = antworten.front();
        antworten.pop_front();
        return a;
    }
    std::optional<std::filesystem::path> speicherDatei(QWidget*) override { return datei; }
    std::optional<std::filesystem::path> oeffneDatei(QWidget*) override { return datei; }
    int zeigeModal(QDialog& d) override { return modal(d); }
    void zeigeHilfe(const std::filesystem::path& p) override { hilfe.push_back(p); }
};

class KonfigTest : public zt::test::Scratch {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window as the program makes and first shows it.
    std::unique_ptr<TFAdmin> oeffne(bool zeigen = true);

    // Settings stored in the registry before the window opens.
    void speichere(const TEinstellungen& w) { ASSERT_TRUE(speichereEinstellungen(w)); }

    void eloFehler(const std::string& member, std::optional<std::vector<std::string>> args = std::nullopt);
    void eloAntwort(const std::string& member, zt::automation::Value wert,
                    std::optional<std::vector<std::string>> args = std::nullopt);
    void serverFehler(const std::string& cls, const std::string& member,
                      std::optional<std::vector<std::string>> args = std::nullopt);

    std::vector<std::string> meldungen() const { return ui->messages(); }
    bool gemeldet(const std::string& text) const;

    // Plays the rule dialog: shows it, lets spiel act on it, hides it.
    void spieleRegel(std::function<void(TF_Regel&)> spiel);

    std::shared_ptr<zt::platform::RecordingUi> ui;
    std::shared_ptr<zt::platform::ScriptedArchiveDialogs> eloDialoge;
    std::shared_ptr<ScriptedKonfigDialoge> dialoge;
    std::shared_ptr<zt::platform::Registry> registry;
    std::shared_ptr<zt::standin::elo::EloStore> elo;
    std::unique_ptr<zt::standin::ServerStore> server;

    // The world.
    std::int32_t kunden = 0, lieferanten = 0, meier = 0;
    std::string inbox, projekte, alt;
};

QString q(std::string_view w1252);
// A widget's text as Windows-1252, "?" when it has no such form.
inline std::string text(const QString& s) { return zt::gui::ausQString(s).value_or("?"); }

}  // namespace zt::config::test
