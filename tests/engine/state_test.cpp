/*
 * Tests of the engine's global state. One test checks which target and status codes count as
 * replacements; the other checks that gibEngineFrei drops the run context's objects, clears the
 * message list and empties the script argument.
 */
#include "zettory/engine/state.h"

#include <memory>

#include <gtest/gtest.h>

#include "zettory/platform/automation.h"

namespace {

// A minimal dispatch object, so that use counts can show whether TimerAttr still holds a
// reference.
class Dummy : public zt::automation::DispatchObject {
public:
    std::string className() const override { return "Dummy"; }
};

TEST(EngineState, TargetAndStatusCodes) {
    EXPECT_TRUE(zt::engine::ersetztZiel(1));
    // Among the target codes tried, only 1 replaces the target; status codes 0 and 2 replace,
    // StatusDesTyps does not.
    for (int ziel : {0, zt::engine::ZielEinzelnachricht, zt::engine::ZielGesendet, -3})
        EXPECT_FALSE(zt::engine::ersetztZiel(ziel)) << ziel;
    EXPECT_TRUE(zt::engine::ersetztStatus(0));
    EXPECT_TRUE(zt::engine::ersetztStatus(2));
    EXPECT_FALSE(zt::engine::ersetztStatus(zt::engine::StatusDesTyps));
}

TEST(EngineState, EndReleasesObjectsListAndScript) {
    auto elo = std::make_shared<Dummy>();
    auto account = std::make_shared<Dummy>();
    zt::engine::TimerAttr.EloObjekt = elo;
    zt::engine::TimerAttr.Account = account;
    zt::engine::TimerAttr.exSource = "A";
    zt::engine::ScriptArg = "Skript";
    zt::common::haengeAn(zt::engine::MsgList, "m1");
    zt::common::haengeAn(zt::engine::MsgList, "m2");

    zt::engine::gibEngineFrei();

    // A use count of 1 means only the local pointer remains, so TimerAttr let go of both objects.
    EXPECT_EQ(elo.use_count(), 1);
    EXPECT_EQ(account.use_count(), 1);
    EXPECT_EQ(zt::engine::TimerAttr.exSource, "");
    EXPECT_EQ(zt::engine::MsgList, nullptr);
    EXPECT_EQ(zt::engine::ScriptArg, "");
}

}  // namespace
