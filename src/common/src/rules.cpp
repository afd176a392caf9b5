#include "zettory/common/rules.h"

#include <initializer_list>
#include <string>

#include "zettory/common/types.h"
#include "zettory/platform/text.h"

namespace zt::common {

namespace {

// The message part a rule's condition searches; parts are joined by LF CR.
std::string gesuchterText(std::uint8_t condition, std::string_view sender, std::string_view recipients,
                          std::string_view subject, std::string_view cc, std::string_view bcc,
                          std::string_view marker, std::string_view body, std::string_view comment) {
    auto join = [](std::initializer_list<std::string_view> parts) {
        std::string out;
        bool first = true;
        for (auto p : parts) {
            if (!first) out += "\n\r";
            out += p;
            first = false;
        }
        return out;
    };
    switch (condition) {
        case 0: return std::string(sender);
        case 1: return std::string(recipients);
        case 2: return join({cc, bcc});
        case 3: return join({recipients, cc, bcc});
        case 4: return std::string(subject);
        case 6: return std::string(comment);
        case 7: return std::string(marker);
        default: return std::string(body);
    }
}

}  // namespace

bool pruefeRegeln(std::string_view sender, std::string_view recipients, std::string_view subject,
                  std::string_view cc, std::string_view bcc, std::string_view marker,
                  std::string_view body, std::string_view comment, std::int32_t& target) {
    for (const TRegel& regel : Regeln) {
        // An empty search text matches nothing.
        if (regel.Text.empty()) continue;
        const std::string haystack = zt::text::asciiUpper(
            gesuchterText(regel.Condition, sender, recipients, subject, cc, bcc, marker, body, comment));
        if (haystack.find(zt::text::asciiUpper(regel.Text)) != std::string::npos) {
            target = regel.Dest;
            return true;
        }
    }
    return false;
}

}  // namespace zt::common
