#pragma once
// Pictures for tests that need real picture files.
#include <string>

namespace zt::test {

// The bytes of a small grey JPEG picture (size x size pixels), made with
// libjpeg's compressor, so that a real decoder takes it for what it is.
std::string smallJpeg(int size = 8);

}  // namespace zt::test
