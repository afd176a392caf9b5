/*
 * Encodes a square greyscale picture of the given size as a JPEG in memory with libjpeg and
 * returns its bytes as a string. Each pixel's shade is computed from its position, so the picture
 * is a repeating gradient rather than one flat colour.
 */
#include "zettory/standin/grey_picture.h"

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace zt::standin {

std::string greyJpeg(int size) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = static_cast<JDIMENSION>(size);
    cinfo.image_height = static_cast<JDIMENSION>(size);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        // The shade is (x*16 + y) modulo 256. For example, x=1 and y=2 give 18, and x=16 at y=0
        // gives 256, which wraps back to 0.
        for (int x = 0; x < size; ++x) row[static_cast<std::size_t>(x)] = static_cast<unsigned char>((x * 16 + y) & 0xFF);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string jpeg(reinterpret_cast<char*>(buffer), length);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

}  // namespace zt::standin
