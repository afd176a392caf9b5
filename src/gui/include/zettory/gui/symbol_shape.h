#pragma once
// The program's picture in a box of 32 x 32 units: an orange rounded square
// with a white "z" drawn as one outline, so no font is needed. One
// description serves the icon files drawn at build time and the picture the
// program draws for itself when it finds no icon file.
#include <array>

namespace zt::gui::symbol {

inline constexpr double Feld = 32;

// The square: from (Rand, Rand), Seite units wide, corners of radius Ecke.
inline constexpr double Rand = 1;
inline constexpr double Seite = 30;
inline constexpr double Ecke = 6;

struct Punkt {
    double x, y;
};

// The "z": top bar, diagonal and bottom bar as one closed outline.
inline constexpr std::array<Punkt, 10> Zett{{
    {9, 8}, {23, 8}, {23, 11.5}, {14, 20.5}, {23, 20.5},
    {23, 24}, {9, 24}, {9, 20.5}, {18, 11.5}, {9, 11.5},
}};

struct Farbe {
    int r, g, b;
};

inline constexpr Farbe Grund{255, 102, 51};
inline constexpr Farbe Zeichen{255, 255, 255};

// The square sizes of the icon files besides the scalable one.
inline constexpr std::array<int, 8> Groessen{16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace zt::gui::symbol
