#pragma once
// The archive client's own folder dialog, as its stand-in shows it in this
// program: the archive's folders as a tree, the chosen folder's id back.
#include <cstdint>
#include <optional>
#include <string_view>

#include "zettory/platform/dialog_ports.h"

class EloOrdnerDialoge : public zt::platform::ArchiveDialogs {
public:
    std::optional<std::int32_t> chooseFolder(std::string_view caption) override;
    // The configuration program never asks for the keywording dialog.
    bool editKeywords(std::int32_t documentId) override;
};
