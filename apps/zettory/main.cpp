// zettory: the main program. Files one message, transfers an archive tree,
// or sits in the notification area and transfers on a timer, as its command
// line says; everything else lives in the libraries.
#include <iostream>
#include <memory>
#include <stdexcept>

#include <QApplication>

#include "zettory/engine/command_line.h"
#include "zettory/engine/startup.h"
#include "zettory/engine/state.h"
#include "zettory/platform/files.h"
#include "zettory/platform/instance.h"
#include "zettory/platform/termination.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"
#include "zettory/shell/main_form.h"
#include "zettory/shell/qt_dialoge.h"
#include "zettory/gui/program_identity.h"
#include "zettory/gui/qt_translation.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/server.h"

int main(int argc, char** argv) {
    using zt::gui::Anwendung;
    if (const auto ende = zt::gui::beantworteAuskunft(Anwendung::Hauptprogramm, argc, argv, std::cout)) return *ende;
    // Told to end, the program ends, also when a call it is in never returns;
    // made first, so that it watches until the very end of main.
    std::unique_ptr<zt::platform::EndWatchdog> wachhund;
    try {
        wachhund = std::make_unique<zt::platform::EndWatchdog>();
    } catch (const std::runtime_error& e) {
        std::cerr << zt::text::toUtf8(e.what()) << '\n';
    }
    // The command line belongs to the engine: taken before Qt removes the
    // words it takes for its own options.
    zt::engine::setzeKommandozeile(argc, argv);
    QApplication app(argc, argv);
    zt::gui::richteAnwendungEin(Anwendung::Hauptprogramm);
    // Qt's own texts (file dialogs, context menus, key names) in German.
    zt::gui::ladeQtUebersetzung();
    // The program has no window of its own; closing a message box or a
    // dialog must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The boxes leave the tray icon and its menu usable: "Be&enden" must
    // reach a program that shows a box.
    auto ui = std::make_shared<zt::gui::QtUi>(zt::shell::anwendungsTitel(), zt::gui::QtUi::AndereFenster::Bedienbar);
    zt::platform::setUi(ui);
    // The filing options, the structure-transfer windows and the archive
    // client's folder and keywording dialogs as Qt forms.
    zt::shell::installiereQtDialoge();
    zt::standin::registerServerStandin();
    zt::standin::elo::registerEloStandin();

    // The program's ears for the stop message of other programs and for the
    // system's request to end. Without the first it still works; it just
    // cannot be told to end by them (timer mode says so).
    auto anschluesse = zt::shell::Anschluesse::oeffne();
    if (anschluesse.bus == nullptr) std::cerr << zt::text::toUtf8(anschluesse.busFehler) << '\n';
    // The end signals stay caught until the process is gone, never given
    // back: a further end signal during the ending must not cut it off (the
    // default action would end the program on the spot, before its private
    // folders with message texts are removed). A signal then only arms the
    // watchdog, which ends a program that is held up.
    static const auto* const signaleBisZumEnde =
        new std::shared_ptr<zt::platform::TerminationSignals>(anschluesse.signale);
    (void)signaleBisZumEnde;
    // The start-up's broadcast passes over this program's own socket: it is
    // sent before the message loop runs, so we could not answer ourselves.
    zt::engine::setzeRundruf([](std::uint32_t nachricht, std::int64_t fenster, std::int64_t wert) {
        const auto selbst = static_cast<std::uint64_t>(fenster);
        zt::platform::broadcastMessage(nachricht, selbst, wert, selbst);
    });

    int rc = 0;
    {
        zt::shell::TF_zettory F_zettory(zt::shell::Engine::echt(), std::move(anschluesse));
        rc = ui->exec();
        // The run is over: the message texts go first, before any part of
        // the ending that could be held up and ended by the watchdog.
        zt::platform::removeProgramTempFolders();
    }
    zt::engine::gibEngineFrei();
    return rc;
}
