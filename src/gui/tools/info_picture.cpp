// Draws the picture of the version box (600 x 250, JPEG) at build time: a
// calm gradient with the program's name on the left, and light space on the
// right where the box writes the version and the web address over it.
//
//   zt_info_picture <output.jpg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int Breite = 600;
constexpr int Hoehe = 250;

// 5 x 7 cells per letter of "zettory".
constexpr const char* Buchstaben[][7] = {
    {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"},  // z
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."},  // e
    {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."},  // t
    {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."},  // t
    {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."},  // o
    {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."},  // r
    {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."},  // y
};

struct Farbe {
    unsigned char r, g, b;
};

Farbe mische(Farbe a, Farbe b, double t) {
    auto kanal = [t](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(x + (y - x) * t + 0.5);
    };
    return {kanal(a.r, b.r), kanal(a.g, b.g), kanal(a.b, b.b)};
}

std::vector<unsigned char> zeichne() {
    std::vector<unsigned char> bild(static_cast<std::size_t>(Breite) * Hoehe * 3);
    const Farbe links{28, 62, 110}, rechts{246, 248, 251}, band{255, 102, 51};
    auto setze = [&](int x, int y, Farbe f) {
        auto* p = &bild[(static_cast<std::size_t>(y) * Breite + x) * 3];
        p[0] = f.r;
        p[1] = f.g;
        p[2] = f.b;
    };
    for (int y = 0; y < Hoehe; ++y)
        for (int x = 0; x < Breite; ++x) {
            double t = static_cast<double>(x) / (Breite - 1);
            setze(x, y, mische(links, rechts, t * t * (3 - 2 * t)));
        }
    // A thin band across the lower third.
    for (int y = 168; y < 172; ++y)
        for (int x = 0; x < Breite; ++x) setze(x, y, mische(band, rechts, static_cast<double>(x) / Breite));
    // The name, in cells of 7 pixels.
    constexpr int Zelle = 7, X0 = 32, Y0 = 70;
    for (int i = 0; i < 7; ++i)
        for (int zeile = 0; zeile < 7; ++zeile)
            for (int spalte = 0; spalte < 5; ++spalte) {
                if (Buchstaben[i][zeile][spalte] != '#') continue;
                for (int dy = 0; dy < Zelle; ++dy)
                    for (int dx = 0; dx < Zelle; ++dx)
                        setze(X0 + i * 6 * Zelle + spalte * Zelle + dx, Y0 + zeile * Zelle + dy,
                              Farbe{255, 255, 255});
            }
    return bild;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.jpg>\n", argv[0]);
        return 2;
    }
    std::FILE* datei = std::fopen(argv[1], "wb");
    if (!datei) {
        std::perror(argv[1]);
        return 1;
    }
    const auto bild = zeichne();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr fehler{};
    cinfo.err = jpeg_std_error(&fehler);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, datei);
    cinfo.image_width = Breite;
    cinfo.image_height = Hoehe;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* zeile = const_cast<unsigned char*>(&bild[static_cast<std::size_t>(cinfo.next_scanline) * Breite * 3]);
        jpeg_write_scanlines(&cinfo, &zeile, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(datei) == 0 ? 0 : 1;
}
