#pragma once
// The text form of the registry file: the regedit-style format Wine keeps its
// user registry in, written in UTF-8. Every Windows-1252 byte of a name or a
// text survives: control bytes and the five bytes without a character are
// written as escapes, everything else as its character.
#include <string>
#include <string_view>

#include "registry_tree.h"

namespace zt::platform::registry_detail {

std::string formatRegistry(const Node& root);
// Throws RegistryError naming fileName (a Windows-1252 text) when the text is
// not such a file.
Node parseRegistry(std::string_view utf8, const std::string& fileName);

}  // namespace zt::platform::registry_detail
