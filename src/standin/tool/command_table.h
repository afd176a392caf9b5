#pragma once
// The stand-in tool's commands: "ztstandin <command> <arguments...>". Each
// stand-in registers its commands in a file of its own (server_commands.cpp,
// elo_commands.cpp). Arguments arrive as Windows-1252 text, converted from
// UTF-8 at the command line; output is written as Windows-1252 and converted
// back to UTF-8 when printed. A command reports bad input by throwing
// CommandError with a German text; the tool prints it and ends with 1.
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zt::standin::tool {

class CommandError : public std::runtime_error {
public:
    // The text is Windows-1252.
    explicit CommandError(const std::string& w1252) : std::runtime_error(w1252) {}
};

class Output {
public:
    explicit Output(std::ostream& os) : os_(os) {}
    // One line of Windows-1252 text.
    void line(std::string_view w1252);
    // One line that is already UTF-8 (local file names).
    void utf8Line(std::string_view utf8);

private:
    std::ostream& os_;
};

struct Command {
    std::string name;
    std::string usage;  // arguments, Windows-1252
    std::string help;   // one line, Windows-1252
    std::function<void(const std::vector<std::string>& args, Output& out)> run;
};

class CommandTable {
public:
    void add(Command command);
    const Command* find(std::string_view name) const;
    const std::vector<Command>& all() const { return commands_; }

private:
    std::vector<Command> commands_;
};

// Argument helpers for commands; they throw CommandError with a German text.
const std::string& requireArg(const std::vector<std::string>& args, std::size_t i, std::string_view what);
long long parseNumber(std::string_view text, std::string_view what);
void requireCount(const std::vector<std::string>& args, std::size_t min, std::size_t max, const Command& c);

// Fault rules and call log of either stand-in.
void registerFaultCommands(CommandTable& table);
void registerServerCommands(CommandTable& table);
// Implemented by the archive client's stand-in, in elo_commands.cpp.
void registerEloCommands(CommandTable& table);

}  // namespace zt::standin::tool
