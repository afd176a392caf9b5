#include "zettory/engine/command_line.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "zettory/engine/state.h"
#include "zettory/platform/automation.h"
#include "zettory/platform/text.h"
#include "zettory/platform/ui.h"

namespace zt::engine {

using namespace zt::text::literals;

namespace {

// UTF-8, as the program received them.
std::vector<std::string>& kommandozeile() {
    static std::vector<std::string> woerter;
    return woerter;
}

// The counter of the words is one byte wide.
constexpr std::size_t MaxParameter = 255;

// How many words the list holds: it ends at the first empty word. nullopt
// when they are more than the counter holds.
std::optional<std::size_t> zaehleWoerter(const std::vector<std::string>& alle) {
    std::size_t anzahl = 0;
    while (anzahl < alle.size() && !alle[anzahl].empty()) ++anzahl;
    if (anzahl > MaxParameter) return std::nullopt;
    return anzahl;
}

// The word in the system's own text form. A word that has none cannot name
// a message, an archive or a script the servers know; the user is told and
// the word counts for nothing.
std::optional<std::string> alsText(const std::string& wort) {
    auto text = zt::text::fromUtf8(wort);
    if (!text) {
        zt::platform::ui().message("Der Parameter „"_w + zt::text::fromUtf8Lossy(wort) +
                                   "“ enthält Zeichen, die nicht verarbeitet werden können, "
                                   "und wird ignoriert."_w);
    }
    return text;
}

}  // namespace

void setzeKommandozeile(int argc, const char* const argv[]) {
    std::vector<std::string> woerter;
    for (int i = 1; i < argc; ++i) woerter.emplace_back(argv[i] ? argv[i] : "");
    setzeKommandozeile(std::move(woerter));
}

void setzeKommandozeile(std::vector<std::string> woerter) { kommandozeile() = std::move(woerter); }

bool verlangtTimerModus() {
    const auto& alle = kommandozeile();
    const auto anzahl = zaehleWoerter(alle);
    // leseParameter refuses such a list before it looks at a word.
    if (!anzahl) return false;
    for (std::size_t i = 0; i < *anzahl; ++i) {
        const std::string schalter = zt::text::asciiUpper(alle[i]);
        if (schalter == "/T") return true;
        if (schalter == "/W") ++i;  // the script's name, whatever it looks like
    }
    return false;
}

void leseParameter(std::string& nachricht, bool& automatisch, bool& gewaehlterOrdner,
                   std::string& script) {
    nachricht.clear();
    script.clear();
    automatisch = false;
    gewaehlterOrdner = false;

    const auto& alle = kommandozeile();
    const auto gezaehlt = zaehleWoerter(alle);
    if (!gezaehlt) throw zt::automation::RangeError("Zu viele Parameter auf der Befehlszeile (mehr als 255)."_w);
    const std::size_t anzahl = *gezaehlt;

    for (std::size_t i = 0; i < anzahl; ++i) {
        const auto wort = alsText(alle[i]);
        if (!wort) continue;
        const std::string schalter = zt::text::asciiUpper(*wort);
        if (schalter == "/M") {
            EditFirst = true;
        } else if (schalter == "/H") {
            automatisch = true;
        } else if (schalter == "/T") {
            TimerMode = true;
            automatisch = true;
        } else if (schalter == "/S") {
            StructMode = true;
            automatisch = true;
        } else if (schalter == "/R") {
            gewaehlterOrdner = true;
        } else if (schalter == "/W" && i + 1 < anzahl) {
            // The script's name is taken as it stands, even when it looks
            // like a switch.
            ++i;
            if (auto name = alsText(alle[i])) script = std::move(*name);
        } else if ((*wort)[0] != '/') {
            nachricht = *wort;
        }
        // Any other word beginning with "/" (also a "/W" at the end) is ignored.
    }

    if (!TimerMode && nachricht.empty())
        zt::platform::ui().message("Es wurde keine Datei zur Übernahme angegeben!"_w);
}

}  // namespace zt::engine
