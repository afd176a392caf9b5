// ztend: tells every running main program in timer mode to end. Arguments
// are ignored; the exit code is always 0. It writes one line on stderr when
// it reached no program, so that a user who ends a program that goes on
// running learns why.
#include <iostream>

#include "zettory/platform/text.h"
#include "zettory/stoptool/stop_tool.h"

int main() {
    const std::string bericht = zt::stoptool::bericht(zt::stoptool::sendeStopp());
    if (!bericht.empty()) std::cerr << "ztend: " << zt::text::toUtf8(bericht) << '\n';
    return 0;
}
