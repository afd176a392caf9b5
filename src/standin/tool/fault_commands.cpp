// Fault rules and the call log of either stand-in ("server" or "elo").
#include <memory>

#include "command_table.h"
#include "zettory/platform/text.h"
#include "zettory/standin/database.h"
#include "zettory/standin/faults.h"
#include "zettory/standin/home.h"

using namespace zt::text::literals;

namespace zt::standin::tool {

namespace {

// A delay is a slow server, not a hung one (--haengt is that): at most a minute.
constexpr std::int64_t MaxDelayMs = 60000;

std::shared_ptr<Database> openStandin(const std::string& which) {
    if (which != "server" && which != "elo")
        throw CommandError("Unbekannter Stand-in \""_w + which + "\": erlaubt sind server und elo."_w);
    auto db = std::make_shared<Database>(stateFile(which.c_str()));
    createFaultTables(*db);
    return db;
}

// "Klasse.Member" or "Member".
void splitTarget(const std::string& target, automation::FaultRule& rule) {
    // Splits at the first dot: "Archiv.Open" gives class "Archiv" and member "Open", while "Open"
    // alone leaves the class empty. A class of "*" is cleared, so "*.Open" ends like "Open". An
    // empty member, as in "Archiv." or "", throws.
    auto dot = target.find('.');
    if (dot == std::string::npos) {
        rule.member = target;
    } else {
        rule.className = target.substr(0, dot);
        rule.member = target.substr(dot + 1);
    }
    if (rule.member.empty() || rule.className == "*") {
        if (rule.className == "*") rule.className.clear();
        if (rule.member.empty()) throw CommandError("Es fehlt der Name des Members."_w);
    }
}

// Splits on ";" and passes each piece through parseValue and then toDisplay, so the rule stores
// arguments in display form. For example, "107;\"AUTH\"" gives two entries. A piece that does not
// parse throws with that piece quoted. An empty list gives no arguments.
std::vector<std::string> parseArgList(const std::string& list) {
    std::vector<std::string> out;
    if (list.empty()) return out;
    // Each argument in the display form of values, separated by ";".
    std::size_t start = 0;
    for (;;) {
        std::size_t p = list.find(';', start);
        std::string one = list.substr(start, p == std::string::npos ? std::string::npos : p - start);
        try {
            out.push_back(automation::parseValue(one).toDisplay());
        } catch (const automation::Failure&) {
            throw CommandError("Ungültiges Argument \""_w + one + "\" (Beispiele: 107, \"AUTH\", true)."_w);
        }
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

void addRule(const std::vector<std::string>& args, Output& out) {
    if (args.size() < 2) throw CommandError("Aufruf: ztstandin fehler-neu <server|elo> <Klasse.Member> [Optionen]"_w);
    auto db = openStandin(args[0]);
    automation::FaultRule rule;
    splitTarget(args[1], rule);
    rule.message = "Fehler (Stand-in)";
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--haengt") {
            rule.action = automation::FaultRule::Action::Hang;
            continue;
        }
        // The pre-increment consumes the value, so the loop's own ++i then lands on the next
        // option; requireArg throws when the value is missing.
        const std::string& val = requireArg(args, ++i, "Wert zu "_w + opt);
        if (opt == "--args") {
            rule.args = parseArgList(val);
        } else if (opt == "--wert") {
            try {
                rule.result = automation::parseValue(val);
            } catch (const automation::Failure&) {
                throw CommandError("Ungültiger Wert \""_w + val + "\" (Beispiele: 0, \"Text\", empty)."_w);
            }
            rule.action = automation::FaultRule::Action::Return;
        } else if (opt == "--verzoegert") {
            // Delays are limited to 0 to MaxDelayMs, so 60000 is accepted and 60001 is refused.
            const auto ms = parseNumber(val, "--verzoegert");
            if (ms < 0 || ms > MaxDelayMs)
                throw CommandError("--verzoegert nimmt 0 bis "_w + std::to_string(MaxDelayMs) + " Millisekunden."_w);
            rule.delay = std::chrono::milliseconds(ms);
            rule.action = automation::FaultRule::Action::Delay;
        } else if (opt == "--meldung") {
            rule.message = val;
        } else if (opt == "--nach") {
            // Only a negative --nach is refused, after the loop; --mal is stored as given, with -1
            // meaning every time, per the help.
            rule.after = static_cast<int>(parseNumber(val, "--nach"));
        } else if (opt == "--mal") {
            rule.times = static_cast<int>(parseNumber(val, "--mal"));
        } else {
            throw CommandError("Unbekannte Option: "_w + opt);
        }
    }
    if (rule.after < 0) throw CommandError("--nach darf nicht negativ sein."_w);
    // The rule is written only after every option has parsed, so a bad option adds nothing.
    auto id = addFaultRule(*db, rule);
    out.line("Regel " + std::to_string(id) + " angelegt.");
}

}  // namespace

void registerFaultCommands(CommandTable& table) {
    table.add({"fehler-neu",
               "<server|elo> <Klasse.Member> [--args A;B] [--wert W | --meldung M | --haengt | --verzoegert MS] "
               "[--nach N] [--mal M]",
               "Bricht ein Member (* für alle): wirft einen Fehler, antwortet --wert, kehrt nie zurück (--haengt, "
               "wie ein Server, der nicht mehr antwortet) oder erst nach MS Millisekunden (--verzoegert, wie ein "
               "langsamer Server), nach N Aufrufen, M-mal (-1 immer)."_w,
               addRule});
    table.add({"fehler-liste", "<server|elo>", "Zeigt die Fehlerregeln mit ihren Zählern."_w,
               [](const std::vector<std::string>& args, Output& out) {
                   auto db = openStandin(requireArg(args, 0, "Stand-in"));
                   auto rules = listFaultRules(*db);
                   if (rules.empty()) out.line("Keine Fehlerregeln.");
                   for (const auto& r : rules) out.line(describeRule(r));
               }});
    table.add({"fehler-loesche", "<server|elo> [Nummer]", "Löscht eine Fehlerregel oder alle."_w,
               [](const std::vector<std::string>& args, Output& out) {
                   auto db = openStandin(requireArg(args, 0, "Stand-in"));
                   if (args.size() > 1) {
                       // removeFaultRule reports whether a rule with that number existed, and
                       // false becomes an error. Without a number, every rule is removed.
                       if (!removeFaultRule(*db, parseNumber(args[1], "Nummer")))
                           throw CommandError("Keine Regel mit der Nummer "_w + args[1]);
                       out.line("Regel " + args[1] + " gelöscht."_w);
                   } else {
                       clearFaultRules(*db);
                       out.line("Alle Fehlerregeln gelöscht."_w);
                   }
               }});
    table.add({"aufrufe", "<server|elo> <an|aus|zeigen>",
               "Zählt die Aufrufe eines Stand-ins (an setzt die Zahl auf 0), für Messungen."_w,
               [](const std::vector<std::string>& args, Output& out) {
                   auto db = openStandin(requireArg(args, 0, "Stand-in"));
                   const std::string& what = requireArg(args, 1, "an, aus oder zeigen");
                   if (what == "an" || what == "aus") {
                       // "an" and "aus" only switch counting; per the help, "an" also resets the
                       // count to 0.
                       setCallCountEnabled(*db, what == "an");
                       out.line("Zählung " + what + ".");
                   } else if (what == "zeigen") {
                       out.line(std::to_string(callCount(*db)));
                   } else {
                       throw CommandError("Erwartet: an, aus oder zeigen."_w);
                   }
               }});
    table.add({"protokoll", "<server|elo> <an|aus|zeigen|leeren>", "Das Aufrufprotokoll eines Stand-ins."_w,
               [](const std::vector<std::string>& args, Output& out) {
                   auto db = openStandin(requireArg(args, 0, "Stand-in"));
                   const std::string& what = requireArg(args, 1, "an, aus, zeigen oder leeren");
                   if (what == "an" || what == "aus") {
                       // "zeigen" prints the stored log lines one per line, and "leeren" empties
                       // the log without changing whether logging is on.
                       setCallLogEnabled(*db, what == "an");
                       out.line("Protokoll " + what + ".");
                   } else if (what == "zeigen") {
                       for (const auto& l : readCallLog(*db)) out.line(l);
                   } else if (what == "leeren") {
                       clearCallLog(*db);
                       out.line("Protokoll geleert.");
                   } else {
                       throw CommandError("Erwartet: an, aus, zeigen oder leeren."_w);
                   }
               }});
}

}  // namespace zt::standin::tool
