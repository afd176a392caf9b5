// Telling a JPEG and a Windows bitmap from other content. libjpeg's own
// error handling ends the process; here an error jumps back to the check,
// which then answers false.
#include "zettory/platform/picture.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include <jpeglib.h>

namespace zt::platform {
namespace fs = std::filesystem;

namespace {

struct JumpingErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer is ours too
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    std::longjmp(errors->back, 1);
}

// Warnings (a file that ends early, a stray byte) would go to stderr.
void stayQuiet(j_common_ptr, int) {}

// Only plain C objects live in this frame, so the longjmp skips no destructor.
bool headerReads(std::FILE* file) {
    jpeg_decompress_struct cinfo;
    JumpingErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpBack;
    errors.base.emit_message = stayQuiet;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool isJpegFile(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    bool jpeg;
    if (std::fgetc(f) == EOF) {
        jpeg = !std::ferror(f);  // an empty file counts as JPEG
    } else {
        std::rewind(f);
        jpeg = headerReads(f);
    }
    std::fclose(f);
    return jpeg;
}

bool isBitmapFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[14 + 40] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    auto got = static_cast<std::size_t>(in.gcount());
    if (got < 14 + 12 || h[0] != 'B' || h[1] != 'M') return false;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) return false;

    std::uint32_t dataOffset = le32(h + 10);
    std::uint32_t infoSize = le32(h + 14);
    std::int64_t width, height;
    unsigned planes, bits;
    std::uint32_t compression = 0, imageSize = 0;
    if (infoSize == 12) {  // the old OS/2 core header
        width = le16(h + 18);
        height = le16(h + 20);
        planes = le16(h + 22);
        bits = le16(h + 24);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        if (got < 14 + 40) return false;
        width = static_cast<std::int32_t>(le32(h + 18));
        height = static_cast<std::int32_t>(le32(h + 22));
        planes = le16(h + 26);
        bits = le16(h + 28);
        compression = le32(h + 30);
        imageSize = le32(h + 34);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (dataOffset < 14 + infoSize || dataOffset > size) return false;

    // Uncompressed rows are padded to four bytes; packed ones say their size.
    std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    std::uint64_t pixelBytes;
    if (compression == 0 || compression == 3 || compression == 6)  // RGB, bit fields
        pixelBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4 * rows;
    else if (compression == 1 || compression == 2)  // run-length
        pixelBytes = imageSize;
    else
        return false;
    return pixelBytes <= size - dataOffset;
}

}  // namespace zt::platform
