// ztend: tells every running main program in timer mode to end. Arguments
// are ignored; nothing is shown or written; the exit code is always 0.
#include "zettory/stoptool/stop_tool.h"

int main() {
    zt::stoptool::sendeStopp();
    return 0;
}
