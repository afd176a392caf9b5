#pragma once
// The server's marker names, read from its marker file into MarkerListe.
#include <cstdint>
#include <string>
#include <string_view>

namespace zt::common {

// The marker file below the server's root.
inline constexpr std::string_view MarkerDatei = "Clients\\Windows\\sarvo!.ger";

// Refills MarkerListe from the marker file, given as a server path; the list
// stays empty when the file cannot be found.
void leseMarker(std::string_view serverPath);

// The name of the marker number, or the number as decimal text.
std::string gibMarkerName(std::int32_t number);

}  // namespace zt::common
