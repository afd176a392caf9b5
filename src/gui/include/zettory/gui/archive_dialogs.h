#pragma once
// The archive client's folder and keywording dialogs as Qt forms, for both
// programs that show them.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zettory/platform/dialog_ports.h"

namespace zt::gui {

// The folder dialog shows the archive's folders as a tree and gives the
// chosen folder's id. The keywording dialog only asks whether the
// document's index fields are taken as they are.
class QtArchiveDialogs : public zt::platform::ArchiveDialogs {
public:
    std::optional<std::int32_t> chooseFolder(std::string_view caption,
                                             const std::vector<zt::platform::ArchiveFolder>& folders) override;
    bool editKeywords(std::int32_t documentId) override;
};

}  // namespace zt::gui
