/*
 * Whole-file helpers on standard streams that report nothing: a read that fails yields an empty
 * string, and a write that fails is silent.
 */
#include "zettory/test/files.h"

#include <fstream>
#include <iterator>

namespace zt::test {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace zt::test
