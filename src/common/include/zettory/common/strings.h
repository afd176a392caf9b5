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
std::string wandleDosZeichen(std::string_view text);
// The byte pairs of that conversion, {code page 850 byte, Windows-1252 byte};
// where a byte appears twice as a source, its first pair counts.
extern const std::array<std::array<unsigned char, 2>, 47> DosPaare;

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
