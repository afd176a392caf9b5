#pragma once
// Whole files as bytes, for tests that check what was written.
#include <filesystem>
#include <string>
#include <string_view>

namespace zt::test {

// The file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
// Writes the bytes, creating the folders on the way.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace zt::test
