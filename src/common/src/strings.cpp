#include "zettory/common/strings.h"

#include <array>

#include "zettory/common/types.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"

namespace zt::common {

using namespace zt::text::literals;

namespace {

// A lookup of all 256 bytes, so that no byte is translated twice.
constexpr std::array<unsigned char, 256> dosTabelle() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int i = 46; i >= 0; --i) t[DosPaare[i][0]] = DosPaare[i][1];
    return t;
}
constexpr auto kDosTabelle = dosTabelle();

}  // namespace

std::string wandleDosZeichen(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(kDosTabelle[static_cast<unsigned char>(c)]);
    return out;
}

std::string gibTypSchluessel(std::uint8_t typ) {
    switch (typ) {
        case TypEmail: return "email";
        case TypFax: return "fax";
        case TypSms: return "sms";
        case TypVoice: return "voice";
        case TypSarvoMail: return "sarvomail";
        case TypVideo: return "video";
        case TypAudio: return "voice";
        default: return {};
    }
}

std::string sammleCids(std::string_view html) {
    std::string list;
    std::string_view rest = html;
    for (auto at = rest.find("cid:"); at != std::string_view::npos; at = rest.find("cid:")) {
        rest.remove_prefix(at + 4);
        // A reference ends at the double quote that closes the attribute; a
        // blank or ">" before it ends it earlier. Without a closing quote
        // nothing is taken.
        std::size_t end = rest.find('"');
        if (end == std::string_view::npos) continue;
        std::size_t blank = rest.find(' ');
        if (blank < end) end = blank;
        std::size_t gt = rest.find('>');
        if (gt < end) end = gt;
        if (end == 0) continue;
        std::string_view ref = rest.substr(0, end);
        // Whole entries are compared: "image1" must still be collected after
        // "image10", or its picture would be neither embedded nor filed.
        std::string entry = "@@@";
        entry += ref;
        entry += "@@@";
        if (("@@@" + list).find(entry) == std::string::npos) {
            list += ref;
            list += "@@@";
        }
    }
    return list;
}

std::int32_t letztesVorkommen(std::string_view needle, std::string_view text) {
    if (needle.size() > 255) throw zt::automation::RangeError("Fehler bei Bereichsprüfung"_w);
    if (needle.empty()) return 0;
    std::size_t rest = 0;  // start of what is left of text
    bool found = false;
    for (auto at = text.find(needle, rest); at != std::string_view::npos; at = text.find(needle, rest)) {
        rest = at + needle.size();
        found = true;
    }
    if (!found) return 0;
    return static_cast<std::int32_t>(rest - needle.size());
}

void kuerzeAuf128(std::string& text) {
    if (text.size() > 128) {
        text.resize(125);
        text += "...";
    }
}

}  // namespace zt::common
