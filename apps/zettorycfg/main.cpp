// zettorycfg: the configuration program. One window edits every setting of
// the current user; the archive client and the communication server are
// reached through their stand-ins.
#include <memory>

#include <QApplication>
#include <QScreen>

#include "elo_folder_dialog.h"
#include "zettory/config/ui/admin.h"
#include "zettory/config/ui/single_instance.h"
#include "zettory/platform/dialog_ports.h"
#include "zettory/platform/ui.h"
#include "zettory/gui/qt_ui.h"
#include "zettory/standin/elo/elo_standin.h"
#include "zettory/standin/server.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto ui = std::make_shared<zt::gui::QtUi>(zt::config::anwendungsTitel());
    zt::platform::setUi(ui);

    const auto KonfigMutex = zt::config::pruefeEinzigeInstanz();
    if (!KonfigMutex) return 0;

    zt::standin::registerServerStandin();
    zt::standin::elo::registerEloStandin();
    zt::platform::setArchiveDialogs(std::make_shared<EloOrdnerDialoge>());

    zt::config::TFAdmin FAdmin;
    if (const QScreen* bildschirm = FAdmin.screen()) {
        QRect rahmen = FAdmin.frameGeometry();
        rahmen.moveCenter(bildschirm->availableGeometry().center());
        FAdmin.move(rahmen.topLeft());
    }
    FAdmin.show();
    return ui->exec();
}
