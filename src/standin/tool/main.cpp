// ztstandin: sets up and inspects the stand-in world (the communication
// server and the archive client) below $ZETTORY_HOME.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_table.h"
#include "zettory/platform/text.h"

using namespace zt::text::literals;
using zt::standin::tool::CommandTable;
using zt::standin::tool::Output;

namespace {

// Lists every registered command in registration order, with its usage on one line and its help
// indented on the next.
void usage(const CommandTable& table, Output& out) {
    out.line("Aufruf: ztstandin <Befehl> [Angaben...]");
    out.line("Befehle:");
    for (const auto& c : table.all()) out.line("  " + c.name + " " + c.usage + "\n      " + c.help);
}

}  // namespace

// Exit codes: 2 when no command is given or the command is unknown, 1 when an argument cannot be
// converted or the command throws, 0 otherwise.
int main(int argc, char** argv) {
    CommandTable table;
    zt::standin::tool::registerServerCommands(table);
    zt::standin::tool::registerFaultCommands(table);
#ifdef ZT_HAVE_ELO_COMMANDS
    zt::standin::tool::registerEloCommands(table);
#endif
    Output out(std::cout);
    Output err(std::cerr);
    if (argc < 2) {
        usage(table, err);
        return 2;
    }
    std::vector<std::string> args;
    // Every argument, the command name included, is converted before the lookup. The first one
    // that fails stops the tool, and its position counts from 1.
    for (int i = 1; i < argc; ++i) {
        auto converted = zt::text::fromUtf8(argv[i]);
        if (!converted) {
            err.line("Fehler: Die Angabe "_w + std::to_string(i) +
                     " enthält Zeichen, die in Windows-1252 nicht darstellbar sind."_w);
            return 1;
        }
        args.push_back(std::move(*converted));
    }
    std::string name = args.front();
    args.erase(args.begin());
    // Help is handled before the table lookup and goes to standard output with exit code 0, unlike
    // the usage printed for errors.
    if (name == "help" || name == "--help" || name == "-h") {
        usage(table, out);
        return 0;
    }
    const auto* command = table.find(name);
    if (!command) {
        err.line("Fehler: Unbekannter Befehl: "_w + name);
        usage(table, err);
        return 2;
    }
    try {
        command->run(args, out);
        return 0;
    } catch (const std::exception& e) {
        err.line("Fehler: "_w + e.what());
        return 1;
    }
}
