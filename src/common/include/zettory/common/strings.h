#pragma once
// Small operations on the texts the server delivers: the code-page fix of
// message texts, the picture references of an HTML text, the last occurrence
// of a text, shortening, and the settings key of a message type. Texts are
// Windows-1252 bytes; comparisons are exact unless said otherwise.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::common {

// Turns the characters of code page 850 that the server leaves in a message's
// "Content" into their Windows-1252 form (47 fixed byte pairs, byte 127 to the
// euro sign); every other byte stays. Each byte is translated at most once.
// The text is turned in place: one handed over by move is never copied.
std::string wandleDosZeichen(std::string text);
// The byte pairs of that conversion, {code page 850 byte, Windows-1252 byte};
// where a byte appears twice as a source, its first pair counts.
inline constexpr std::array<std::array<unsigned char, 2>, 47> DosPaare = {{
    {132, 228}, {153, 214}, {148, 246}, {154, 220}, {129, 252}, {225, 223}, {159, 131}, {173, 161},
    {156, 163}, {143, 197}, {146, 198}, {128, 199}, {144, 201}, {165, 209}, {227, 210}, {145, 230},
    {235, 217}, {157, 216}, {147, 244}, {237, 221}, {236, 253}, {133, 224}, {131, 226}, {134, 229},
    {135, 231}, {138, 232}, {130, 233}, {166, 170}, {248, 176}, {230, 181}, {168, 191}, {136, 234},
    {137, 235}, {141, 236}, {161, 237}, {140, 238}, {139, 239}, {164, 241}, {149, 242}, {162, 243},
    {155, 248}, {151, 249}, {163, 250}, {150, 251}, {231, 254}, {127, 128}, {142, 196}}};

// The name of the per-type settings key of a server message type, or ''.
std::string gibTypSchluessel(std::uint8_t typ);

// The "cid:" references of an HTML text, each followed by "@@@", every
// reference once.
std::string sammleCids(std::string_view html);

// The number of characters in front of the last occurrence of needle in text
// (occurrences counted from the left without overlap); 0 when absent or when
// the last one is at the start. A needle of more than 255 characters raises
// zt::automation::RangeError.
std::int32_t letztesVorkommen(std::string_view needle, std::string_view text);

// A text of more than 128 characters becomes its first 125 and "...".
void kuerzeAuf128(std::string& text);

}  // namespace zt::common
