#pragma once
// Server paths: message ids, archive ids and the server root are
// Windows-syntax texts ("\\SRV\DATA\ARCHIVE\USER1\INBOX\0001") and are taken
// apart here as such, with the backslash as separator. Local files never go
// through these functions.
#include <string>
#include <string_view>

namespace zt::common {

// The path without its last backslash and what follows it; a path without a
// backslash comes back unchanged. Texts of more than 65535 characters raise
// zt::automation::RangeError (so do gibEndung and alsUncPfad).
std::string gibVerzeichnis(std::string_view path);
// The text after the last dot; the whole text when there is no dot.
std::string gibEndung(std::string_view fileName);
// The message path re-rooted at its "\ARCHIVE\" part onto the root of base
// (the user's inbox archive id); unchanged when either has no usable
// "\ARCHIVE\". Never raises.
std::string loeseArchivPfad(std::string_view path, std::string_view base);
// The second form under which a stored file is looked for: "\\" in front and
// the first colon turned into a backslash; '' for a path that begins with
// "\\" or has no colon.
std::string alsUncPfad(std::string_view path);

}  // namespace zt::common
