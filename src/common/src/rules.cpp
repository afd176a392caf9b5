#include "zettory/common/rules.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "zettory/common/types.h"
#include "zettory/platform/text.h"

namespace zt::common {

namespace {

// The message part a rule's condition searches, where it lies: a message
// text can be as long as the message. Parts that a condition joins (by
// LF CR) are joined into verbunden.
std::string_view gesuchterText(std::uint8_t condition, std::string_view sender, std::string_view recipients,
                               std::string_view subject, std::string_view cc, std::string_view bcc,
                               std::string_view marker, std::string_view body, std::string_view comment,
                               std::string& verbunden) {
    auto join = [&verbunden](std::initializer_list<std::string_view> parts) {
        verbunden.clear();
        bool first = true;
        for (auto p : parts) {
            if (!first) verbunden += "\n\r";
            verbunden += p;
            first = false;
        }
        return std::string_view(verbunden);
    };
    switch (condition) {
        case 0: return sender;
        case 1: return recipients;
        case 2: return join({cc, bcc});
        case 3: return join({recipients, cc, bcc});
        case 4: return subject;
        case 6: return comment;
        case 7: return marker;
        default: return body;
    }
}

// Whether the search text occurs in the text, ASCII letters compared
// without regard to case.
bool enthaelt(std::string_view text, std::string_view suche) {
    const std::string gross = zt::text::asciiUpper(suche);
    return std::search(text.begin(), text.end(), gross.begin(), gross.end(), [](char a, char b) {
               return zt::text::asciiUpper(a) == b;
           }) != text.end();
}

}  // namespace

bool pruefeRegeln(std::string_view sender, std::string_view recipients, std::string_view subject,
                  std::string_view cc, std::string_view bcc, std::string_view marker,
                  std::string_view body, std::string_view comment, std::int32_t& target) {
    for (const TRegel& regel : Regeln) {
        // An empty search text matches nothing.
        if (regel.Text.empty()) continue;
        std::string verbunden;
        const bool gefunden = enthaelt(
            gesuchterText(regel.Condition, sender, recipients, subject, cc, bcc, marker, body, comment, verbunden),
            regel.Text);
        if (gefunden) {
            target = regel.Dest;
            return true;
        }
    }
    return false;
}

}  // namespace zt::common
