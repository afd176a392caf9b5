/*
 * Tests isJpegFile and isBitmapFile against files written into a scratch folder. Small builders
 * assemble little-endian bitmap headers in the 40-byte and the 12-byte form, plus minimal PNG and
 * GIF files. Each case is written under the same name, and both checks then judge the content
 * alone. The cases expect a JPEG to pass once its header reads, even when later data is cut, and
 * an empty file counts as JPEG. A bitmap passes only with a consistent header and all of its pixel
 * bytes, and a path that cannot be read as a file is neither picture.
 */
#include "zettory/platform/picture.h"

#include <cstdio>
#include <fstream>
#include <string>


#include "zettory/test/pictures.h"
#include "zettory/test/scratch.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Low byte first: le32(70) gives the bytes 70, 0, 0, 0.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// A 2x2 bitmap of 24 bits: rows of 6 bytes padded to 8.
std::string makeBitmap(std::uint16_t planes = 1, std::uint16_t bits = 24) {
    // Two pixels of 3 bytes make 6, padded to 8; two rows give 16 bytes, the same count stored in
    // the image-size field.
    std::string pixels(16, '\x7f');
    // Header fields in order: header size 40, width, height, planes, bits per pixel, compression
    // 0, image size 16, two resolution fields and two colour counts.
    std::string info = le32(40) + le32(2) + le32(2) + le16(planes) + le16(bits) + le32(0) + le32(16) + le32(2835) +
                       le32(2835) + le32(0) + le32(0);
    // File header: total size 14 + 40 + 16 = 70, a reserved 0, and pixel data at offset 54.
    return "BM" + le32(14 + 40 + 16) + le32(0) + le32(14 + 40) + info + pixels;
}

std::string makeCoreBitmap() {  // the old 12-byte header, 1x1, 8 bits, palette of one
    std::string info = le32(12) + le16(1) + le16(1) + le16(1) + le16(8);
    std::string palette = "\0\0\0"s;
    std::string pixels(4, '\0');
    // One 8-bit pixel takes 1 byte, padded to a 4-byte row; the pixels start at 14 + 12 + 3 = 29,
    // and the file is 33 bytes long.
    return "BM" + le32(14 + 12 + 3 + 4) + le32(0) + le32(14 + 12 + 3) + info + palette + pixels;
}

// A minimal PNG; both checks must reject it.
std::string makePng() {
    return "\x89PNG\r\n\x1a\n"s + "\0\0\0\x0dIHDR"s + "\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0"s + "\x90\x77\x53\xde"s;
}

// A minimal GIF; both checks must reject it.
std::string makeGif() { return "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;"s; }

class PictureTest : public test::Scratch {
protected:
    // Each call overwrites the file of that name and returns its path.
    fs::path write(const std::string& name, const std::string& content) {
        fs::path p = dir() / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
};

// Cut or malformed input must come back as false and not abort the test run.
TEST_F(PictureTest, TellsJpegAndBitmapFromTheRestWithoutEndingTheProcess) {
    std::string jpeg = zt::test::smallJpeg(16);
    std::string bmp = makeBitmap();
    struct Case {
        const char* name;
        std::string content;
        bool jpeg, bitmap;
    };
    // Note the edges: an empty file counts as JPEG, while start and end markers alone do not. A
    // bitmap missing its last 4 pixel bytes, with two planes or with 7 bits per pixel is rejected.
    const Case cases[] = {
        {"jpeg", jpeg, true, false},
        // Only the header has to read; missing image data does not matter.
        {"jpeg without its end", jpeg.substr(0, jpeg.size() - 20), true, false},
        {"jpeg cut in its header", jpeg.substr(0, 30), false, false},
        {"jpeg start and end only", "\xff\xd8\xff\xd9"s, false, false},
        {"jpeg start then rubbish", "\xff\xd8" + std::string(200, 'x'), false, false},
        {"empty", "", true, false},
        {"bitmap", bmp, false, true},
        {"core bitmap", makeCoreBitmap(), false, true},
        {"bitmap without its pixels", bmp.substr(0, bmp.size() - 4), false, false},
        {"bitmap of two planes", makeBitmap(2), false, false},
        {"bitmap of 7 bits", makeBitmap(1, 7), false, false},
        {"BM only", "BM", false, false},
        {"png", makePng(), false, false},
        {"gif", makeGif(), false, false},
        {"text", "Hallo Welt\r\n", false, false},
    };
    for (const auto& c : cases) {
        // The same name is used in every case, so the extension plays no part in the result.
        fs::path p = write("picture.$01", c.content);
        EXPECT_EQ(isJpegFile(p), c.jpeg) << c.name;
        EXPECT_EQ(isBitmapFile(p), c.bitmap) << c.name;
    }
}

TEST_F(PictureTest, AFileThatCannotBeReadIsNoPicture) {
    EXPECT_FALSE(isJpegFile(dir() / "missing"));
    EXPECT_FALSE(isBitmapFile(dir() / "missing"));
    // A folder is neither a JPEG nor a bitmap.
    EXPECT_FALSE(isJpegFile(dir()));
    EXPECT_FALSE(isBitmapFile(dir()));
}

}  // namespace
}  // namespace zt::platform
