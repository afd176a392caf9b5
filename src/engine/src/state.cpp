/*
 * The engine's shared run state; gibEngineFrei empties the message list, resets the timer
 * attributes and clears the script argument.
 */
#include "zettory/engine/state.h"

namespace zt::engine {

bool TimerMode = false;
bool StructMode = false;
bool StopFlag = false;
bool EditFirst = false;
std::string ScriptArg;
std::uint32_t TimerInterval = 0;
zt::common::TTimerAttr TimerAttr;
zt::common::MsgListHead MsgList;

void gibEngineFrei() {
    zt::common::gibMsgListFrei(MsgList);
    TimerAttr = zt::common::TTimerAttr{};
    ScriptArg.clear();
}

}  // namespace zt::engine
