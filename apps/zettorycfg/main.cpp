// zettorycfg: the configuration program. One window edits every setting of
// the current user; the archive client and the communication server are
// reached through their stand-ins.
#include <iostream>
#include <memory>

#include <QApplication>

#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/single_instance.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/archive_dialogs.h"
#include "zettory/gui/program_identity.h"
#include "zettory/gui/qt_translation.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/server.h"

int main(int argc, char** argv) {
    using zt::gui::Anwendung;
    if (const auto ende = zt::gui::beantworteAuskunft(Anwendung::Konfiguration, argc, argv, std::cout)) return *ende;
    QApplication app(argc, argv);
    zt::gui::richteAnwendungEin(Anwendung::Konfiguration);
    // Qt's own texts (file dialogs, context menus, key names) in German.
    zt::gui::ladeQtUebersetzung();
    auto ui = std::make_shared<zt::gui::QtUi>(zt::config::anwendungsTitel());
    zt::platform::setUi(ui);

    const auto KonfigMutex = zt::config::pruefeEinzigeInstanz();
    if (!KonfigMutex) return 0;

    zt::standin::registerServerStandin();
    zt::standin::elo::registerEloStandin();
    zt::platform::setArchiveDialogs(std::make_shared<zt::gui::QtArchiveDialogs>());

    // The window centres itself once its layout has settled.
    zt::config::TFAdmin FAdmin;
    FAdmin.show();
    return ui->exec();
}
