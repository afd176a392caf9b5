/*
 * Small helpers for the command-line tool. Output writes lines and converts Windows-1252 text to
 * UTF-8, CommandTable finds commands by name ignoring ASCII case, and the argument helpers throw
 * CommandError with a message.
 */
#include "command_table.h"

#include <charconv>

#include "zettory/platform/text.h"

using namespace zt::text::literals;

namespace zt::standin::tool {

void Output::line(std::string_view w1252) { os_ << text::toUtf8(w1252) << '\n'; }

void Output::utf8Line(std::string_view utf8) { os_ << utf8 << '\n'; }

void CommandTable::add(Command command) { commands_.push_back(std::move(command)); }

// The first command whose name matches wins. The pointer goes into commands_, so a later add() may
// invalidate it.
const Command* CommandTable::find(std::string_view name) const {
    for (const Command& c : commands_)
        if (text::equalsIgnoreAsciiCase(c.name, name)) return &c;
    return nullptr;
}

const std::string& requireArg(const std::vector<std::string>& args, std::size_t i, std::string_view what) {
    if (i >= args.size()) throw CommandError("Es fehlt die Angabe: "_w + std::string(what));
    return args[i];
}

// Rejects empty text, values out of range and trailing characters: "12x" fails, "-5" passes, and
// "+5" fails.
long long parseNumber(std::string_view s, std::string_view what) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size())
        throw CommandError("Keine gültige Zahl für "_w + std::string(what) + ": " + std::string(s));
    return v;
}

// min and max are both inclusive.
void requireCount(const std::vector<std::string>& args, std::size_t min, std::size_t max, const Command& c) {
    if (args.size() < min || args.size() > max)
        throw CommandError("Falsche Zahl von Angaben. Aufruf: ztstandin "_w + c.name + " " + c.usage);
}

}  // namespace zt::standin::tool
