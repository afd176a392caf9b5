#pragma once
// Inline pictures come from the server under names ending in "$" and two
// digits (image001.$01); they get an extension that fits their content.
#include <filesystem>
#include <string>

namespace zt::common {

// Renames folder/name to the same name with "jpg" (a JPEG picture, or an empty
// file), "png" (a Windows bitmap) or "gif" (anything else) in place of the
// last three characters, or with ".2", ".3", ... in front of the extension when
// that name is taken: the first free one when the taken ones run from ".2"
// without a gap, as they do while a message's pictures are copied; another
// free one otherwise. name changes only when the file was renamed. When
// displayName is given and has the same ending, it is changed alike.
void korrigiereBildname(std::filesystem::path& name, const std::filesystem::path& folder,
                        std::string* displayName = nullptr);

}  // namespace zt::common
