// What the network roles change outside the network room: the start countdown's timer, the race's
// car models, the impact records a host sends.
#include <gtest/gtest.h>

#include "assets/scene.h"
#include "hud/countdown.h"
#include "net/net.h"
#include "sim/physworld.h"
#include "sim/rules.h"

namespace {

struct RoleReset : ::testing::Test {
    void TearDown() override { netRole = NetRoleSingle; }
};

TEST_F(RoleReset, OnlyAClientLeavesTheCountdownTimerToItsHost)
{
    for (int role : {NetRoleSingle, NetRoleHost, NetRoleClient}) {
        netRole = role;
        racePhaseTimer = 3.0f;
        AdvanceStartCountdown(5.0f);
        EXPECT_FLOAT_EQ(racePhaseTimer.load(), role == NetRoleClient ? 3.0f : 3.05f) << role;
    }
}

TEST_F(RoleReset, NetworkRacesGiveEveryCarModelZero)
{
    for (int role : {NetRoleHost, NetRoleClient}) {
        netRole = role;
        int models[kRaceCarSlots] = {5, 6, 7, 8};
        ChooseRaceCarModels(models);
        for (int m : models) EXPECT_EQ(m, 0) << role;
    }
}
}  // namespace
