#pragma once
// The filing rules of the automatic modes.
#include <cstdint>
#include <string_view>

namespace zt::common {

// Searches the message parts with the rules of Regeln in table order. True
// when a rule matched; target then holds its Dest. Otherwise target keeps its
// value. Only the letters a to z are folded.
bool pruefeRegeln(std::string_view sender, std::string_view recipients, std::string_view subject,
                  std::string_view cc, std::string_view bcc, std::string_view marker,
                  std::string_view body, std::string_view comment, std::int32_t& target);

}  // namespace zt::common
