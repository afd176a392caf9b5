#include "zettory/common/strings.h"

#include <algorithm>
#include <array>
#include <unordered_set>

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

std::string wandleDosZeichen(std::string text) {
    for (char& c : text) c = static_cast<char>(kDosTabelle[static_cast<unsigned char>(c)]);
    return text;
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

namespace {

// Whether "@@@" + ref + "@@@" can only be found in "@@@" + list where ref is
// a whole entry: true when neither ref nor any entry begins or ends with "@"
// or holds "@@@". Then a set answers the same as a search of the list.
bool eindeutig(std::string_view ref) {
    return ref.front() != '@' && ref.back() != '@' && ref.find("@@@") == std::string_view::npos;
}

}  // namespace

std::string sammleCids(std::string_view html) {
    std::string list;
    std::unordered_set<std::string_view> gesammelt;
    // Once an entry may blur into its separators, only a search of the whole
    // list answers as before; no real content id looks like that.
    bool mehrdeutig = false;
    // The next double quote, blank and ">" at or after the reading point,
    // each found once for the whole text: a long text with many references
    // and few quotes stays linear.
    std::size_t quote = 0, blank = 0, gt = 0;
    std::size_t pos = 0;
    auto naechstes = [&](std::size_t& stelle, char c) {
        if (stelle < pos) stelle = html.find(c, pos);
        return stelle;
    };
    for (auto at = html.find("cid:"); at != std::string_view::npos; at = html.find("cid:", pos)) {
        pos = at + 4;
        // A reference ends at the double quote that closes the attribute; a
        // blank or ">" before it ends it earlier. Without a closing quote
        // nothing is taken.
        std::size_t end = naechstes(quote, '"');
        if (end == std::string_view::npos) continue;
        end = std::min({end, naechstes(blank, ' '), naechstes(gt, '>')});
        if (end == pos) continue;
        std::string_view ref = html.substr(pos, end - pos);
        // Whole entries are compared: "image1" must still be collected after
        // "image10", or its picture would be neither embedded nor filed.
        bool neu;
        if (!mehrdeutig && eindeutig(ref)) {
            neu = !gesammelt.contains(ref);
        } else {
            std::string entry = "@@@";
            entry += ref;
            entry += "@@@";
            neu = ("@@@" + list).find(entry) == std::string::npos;
        }
        if (neu) {
            gesammelt.insert(ref);
            if (!eindeutig(ref)) mehrdeutig = true;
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
