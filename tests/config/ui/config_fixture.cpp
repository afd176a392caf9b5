#include "config_fixture.h"

#include <QAbstractButton>

namespace zt::config::test {

// Turns Windows-1252 test text into the QString a widget would show, for comparing with widget
// captions.
QString q(std::string_view w1252) { return zt::gui::alsQString(w1252); }

void KonfigTest::SetUp() {
    Scratch::SetUp();
    registry = zt::platform::memoryRegistry();
    zt::platform::setCurrentRegistry(registry);
    ui = std::make_shared<zt::platform::RecordingUi>();
    zt::platform::setUi(ui);
    eloDialoge = std::make_shared<zt::platform::ScriptedArchiveDialogs>();
    zt::platform::setArchiveDialogs(eloDialoge);
    dialoge = std::make_shared<ScriptedKonfigDialoge>();
    setKonfigDialoge(dialoge);

    zt::standin::elo::registerEloStandin();
    elo = std::make_shared<zt::standin::elo::EloStore>();
    elo->setClient(zt::standin::elo::Client::Professional);
    elo->logOn("Anna");
    elo->setArchiveName("Firma");
    elo->defineMask(3, "Post", 0, {"Betreff", "Absender", "Empfänger"_w});
    elo->defineMask(7, "Faxe", 0, {"Nummer", "Nummer", "Zeit", "Kennung"});
    kunden = elo->addFolder(zt::standin::elo::RootId, "Kunden");
    lieferanten = elo->addFolder(zt::standin::elo::RootId, "Lieferanten");
    meier = elo->addFolder(kunden, "Meier");

    zt::standin::registerServerStandin();
    server = std::make_unique<zt::standin::ServerStore>();
    // The archives form one chain: projekte lies below the inbox, and alt lies below projekte.
    inbox = server->specialArchive(zt::standin::kInbox)->id;
    projekte = server->createArchive(inbox, "Projekte").id;
    alt = server->createArchive(projekte, "Alt").id;
}

void KonfigTest::TearDown() {
    // The ports are process-wide, so they are replaced here; otherwise a later test would still
    // reach this fixture's scripted objects and recording Ui.
    setKonfigDialoge(nullptr);
    zt::platform::setArchiveDialogs(std::make_shared<zt::platform::CancellingArchiveDialogs>());
    zt::platform::setUi(std::make_shared<zt::platform::RecordingUi>());
    server.reset();
    elo.reset();
    Scratch::TearDown();
}

std::unique_ptr<TFAdmin> KonfigTest::oeffne(bool zeigen) {
    auto fenster = std::make_unique<TFAdmin>();
    if (zeigen) fenster->show();
    return fenster;
}

void KonfigTest::eloFehler(const std::string& member, std::optional<std::vector<std::string>> args) {
    zt::automation::FaultRule r;
    r.member = member;
    r.args = std::move(args);
    r.message = "gestört";
    zt::standin::addFaultRule(elo->db(), r);
}

void KonfigTest::eloAntwort(const std::string& member, zt::automation::Value wert,
                            std::optional<std::vector<std::string>> args) {
    zt::automation::FaultRule r;
    r.member = member;
    r.args = std::move(args);
    r.action = zt::automation::FaultRule::Action::Return;
    r.result = std::move(wert);
    zt::standin::addFaultRule(elo->db(), r);
}

void KonfigTest::serverFehler(const std::string& cls, const std::string& member,
                              std::optional<std::vector<std::string>> args) {
    zt::automation::FaultRule r;
    r.className = cls;
    r.member = member;
    r.args = std::move(args);
    r.message = "kaputt";
    zt::standin::addFaultRule(server->db(), r);
}

// Only an exact match of a whole message counts; a text that is merely contained in a message
// gives false.
bool KonfigTest::gemeldet(const std::string& text) const {
    for (const auto& m : ui->messages())
        if (m == text) return true;
    return false;
}

void KonfigTest::spieleRegel(std::function<void(TF_Regel&)> spiel) {
    dialoge->modal = [spiel = std::move(spiel)](QDialog& d) {
        auto& regel = dynamic_cast<TF_Regel&>(d);
        // The result is preset to Rejected, so a spiel that neither accepts nor rejects makes the
        // call return Rejected.
        regel.setResult(QDialog::Rejected);
        regel.show();
        spiel(regel);
        // The result is read before hiding, and the dialog is shown without exec, so no nested
        // event loop blocks the test.
        const int ergebnis = regel.result();
        regel.hide();
        return ergebnis;
    };
}

}  // namespace zt::config::test
