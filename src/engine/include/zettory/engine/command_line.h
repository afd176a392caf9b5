#pragma once
// The command line of the main program, which steers it entirely:
//   /T  timer mode (implies /H)        /S  structure transfer (implies /H)
//   /H  automatic filing by the rules  /R  file into the folder selected in ELO
//   /M  open ELO's keywording dialog   /W  the next word names an ELO script
// Any word not beginning with "/" is the message (its stored file without
// ".001") or, with /S, the server archive; the last one counts.
#include <string>
#include <vector>

namespace zt::engine {

// Keeps the words after the program's own name, as the program received
// them (UTF-8). main() calls this before the start-up reads them.
void setzeKommandozeile(int argc, const char* const argv[]);
void setzeKommandozeile(std::vector<std::string> woerter);

// Whether the kept command line asks for timer mode, as leseParameter will
// find it; asks nothing and changes nothing. The shell needs to know before
// the start-up reads the command line: the tray menu belongs to timer mode
// and is usable during the whole start-up.
bool verlangtTimerModus();

// Reads the kept command line: sets TimerMode, StructMode and EditFirst,
// hands back the message argument, the automatic and the selected-folder
// switch, and the script name (the caller passes ScriptArg). Without a
// message argument and without "/T" it tells the user so and returns.
// More than 255 words raise zt::automation::RangeError before any of them
// is looked at; the start-up lets it through to its caller.
void leseParameter(std::string& nachricht, bool& automatisch, bool& gewaehlterOrdner,
                   std::string& script);

}  // namespace zt::engine
