#pragma once
// The archive client's folder and keywording dialogs as Qt forms, for both
// programs that show them.
#include <cstdint>
#include <optional>
#include <string_view>

#include "zettory/platform/dialog_ports.h"

namespace zt::gui {

// The stand-in's folder dialog cannot show the archive's tree from here: it
// asks for the id of the target folder. The keywording dialog only asks
// whether the document's index fields are taken as they are.
class QtArchiveDialogs : public zt::platform::ArchiveDialogs {
public:
    std::optional<std::int32_t> chooseFolder(std::string_view caption) override;
    bool editKeywords(std::int32_t documentId) override;
};

}  // namespace zt::gui
