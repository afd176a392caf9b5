#pragma once
// The dialog ports as the main program fills them with Qt forms: the
// engine's filing options and structure-transfer windows, and the archive
// client's folder and keywording dialogs, which its stand-in shows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "zettory/engine/dialogs.h"
#include "zettory/platform/dialog_ports.h"

namespace zt::shell {

class QtDialoge : public zt::engine::Dialoge {
public:
    zt::engine::OptionenAntwort zeigeOptionen(const zt::engine::OptionenAnfrage& anfrage) override;
    std::shared_ptr<zt::engine::StrukturOptionenFenster> erzeugeStrukturOptionen() override;
    std::shared_ptr<zt::engine::FortschrittsFenster> erzeugeFortschritt() override;
};

// Installs both for the main program (zt::engine::setzeDialoge and
// zt::platform::setArchiveDialogs); until then the engine answers from an
// empty script and the archive client's dialogs cancel.
void installiereQtDialoge();

}  // namespace zt::shell
