#include "zettory/test/pictures.h"

#include "zettory/standin/grey_picture.h"

namespace zt::test {

std::string smallJpeg(int size) { return zt::standin::greyJpeg(size); }

}  // namespace zt::test
