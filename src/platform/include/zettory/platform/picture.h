#pragma once
// What kind of picture a file holds. Inline pictures come from the server
// under names that say nothing about their content; these checks decide the
// extension they get. Neither check ever ends the process, whatever the file
// holds, and neither keeps anything of the picture.
#include <filesystem>

namespace zt::platform {

// true when the file reads as a JPEG picture: its header (everything up to
// the start of the image data) decodes. An empty file counts as JPEG too. A
// file that cannot be read is no JPEG.
bool isJpegFile(const std::filesystem::path& file);

// true when the file reads as a Windows bitmap: "BM", a known info header,
// one plane, a valid bit depth and size, and pixel data inside the file.
bool isBitmapFile(const std::filesystem::path& file);

}  // namespace zt::platform
