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

// The stand-in's folder dialog cannot show the archive's tree from here: it
// asks for the id of the target folder. The keywording dialog only asks
// whether the document's index fields are taken as they are.
class QtArchiveDialogs : public zt::platform::ArchiveDialogs {
public:
    std::optional<std::int32_t> chooseFolder(std::string_view caption) override;
    bool editKeywords(std::int32_t documentId) override;
};

// Installs both for the main program (zt::engine::setzeDialoge and
// zt::platform::setArchiveDialogs); until then the engine answers from an
// empty script and the archive client's dialogs cancel.
void installiereQtDialoge();

}  // namespace zt::shell
