#pragma once
// A small picture for the messages of a stand-in world and for tests: real
// JPEG bytes, so that a decoder takes them for what they are.
#include <string>

namespace zt::standin {

// A grey gradient of size x size pixels as JPEG bytes.
std::string greyJpeg(int size);

}  // namespace zt::standin
