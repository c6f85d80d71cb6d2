// The simulation step: frame clock, step-time smoothing and cap, the physics advance and publishing.
#include "race_fixture.h"

#include "platform/platform.h"
#include "render/camera.h"
#include "sim/physworld.h"
#include "sim/simstep.h"

TEST(SimulationStep, StepTimeSmoothingAndCap)
{
    const float cap = kStepCapSeconds;
    struct Case {
        float a, previous, want;
    };
    const Case cases[] = {
        {0.05f, 0.0f, 0.05f},         // the first step of the process is taken as it is
        {0.2f, 0.0f, 0.2f},           // ... without the cap
        {0.01f, 0.05f, 0.04f},        // held at 80 per cent of the previous step
        {0.08f, 0.05f, cap},          // 120 per cent, then the cap
        {0.03f, cap, 0.8f * cap},
        {0.0f, 0.05f, 0.04f},         // a long frame's 0 still advances by the lower bound
        {0.055f, 0.05f, 0.055f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SmoothedStepSeconds(c.a, c.previous), c.want) << c.a << " " << c.previous;
}

class SimulationStepTest : public RaceRulesTest {
protected:
    void SetUp() override
    {
        RaceRulesTest::SetUp();
        for (int i = 0; i < MaxRaceCars; i++) Place(i, RoutePoint(0) + MakeV3(-5.0f * i, 0.0f, 0.0f));
        probe = sim->CreateRigidBody();
        probe->GravityEnable(false);
        physicsSimulator = sim;
        SysTestSetClock(100000);
        ReadFrameClock();
    }
    void TearDown() override
    {
        physicsSimulator = nullptr;
        SysTestUseRealClock();
        RaceRulesTest::TearDown();
    }
    // One step after a frame of ms milliseconds; returns how far the probe body moved at 1 m/s.
    float Step(uint32_t ms)
    {
        probe->SetPos(MakeV3(0.0f, 0.0f, 0.0f));
        probe->SetVelocity(MakeV3(1.0f, 0.0f, 0.0f));
        SysTestAdvanceClock(ms);
        SimulateRaceStep();
        return probe->GetPos()[0];
    }
    neRigidBody* probe = nullptr;
};

TEST_F(SimulationStepTest, FrameClockCutsFramesAboveATenthOfASecond)
{
    stepSeconds = 0.05f;
    Step(100);
    EXPECT_FLOAT_EQ(dt100.load(), 10.0f);
    EXPECT_FLOAT_EQ(stepDt100, 10.0f);
    stepSeconds = 0.05f;
    const float moved = Step(101);
    EXPECT_EQ(dt100.load(), 0.0f);
    EXPECT_EQ(dtSeconds.load(), 0.0f);
    EXPECT_NEAR(moved, 2.5f * 0.04f, 1e-4f);   // the physics still advances by the smoothing's lower bound
}

TEST_F(SimulationStepTest, PhysicsRunsAtTwoAndAHalfTimesTheSmoothedTime)
{
    stepSeconds = 0.05f;
    EXPECT_NEAR(Step(10), 0.1f, 1e-4f);
    EXPECT_FLOAT_EQ(stepSeconds, 0.04f);
    EXPECT_FLOAT_EQ(raceCars[0].raceTime.hundredths, 1.0f);   // the cars ran with the frame's own dt100
}

TEST_F(SimulationStepTest, StepsAtTheCapRunNoCarsAndNoPhysics)
{
    stepSeconds = 0.05f;
    const float before = raceCars[0].raceTime.hundredths;
    EXPECT_EQ(Step(80), 0.0f);
    EXPECT_FLOAT_EQ(stepSeconds, kStepCapSeconds);
    EXPECT_EQ(raceCars[0].raceTime.hundredths, before);
    // Frames slower than the cap keep the race frozen; a faster one runs again.
    EXPECT_EQ(Step(60), 0.0f);
    EXPECT_GT(Step(40), 0.0f);
}

TEST_F(SimulationStepTest, PublishesMatricesStepCopiesAndTheAmbientFade)
{
    stepSeconds = 0.0f;
    raceCars[2].respawnCooldown = 0.5f;
    raceCars[2].wheelDrop[3] = 0.3f;
    raceCars[1].body->SetRotation(HeadingRotation(MakeV3(0.0f, 0.0f, -1.0f)));
    const float fade = raceAmbientFade;
    Step(16);
    for (int i = 0; i < MaxRaceCars; i++) {
        const neV3 p = raceCars[i].body->GetPos();
        const Matrix4& m = *raceCarMatrixSteps[i];
        EXPECT_EQ(m.m[12], p[0]);
        EXPECT_EQ(m.m[13], p[1]);
        EXPECT_EQ(m.m[14], p[2]);
        EXPECT_EQ(m.m[15], 1.0f);
        EXPECT_EQ(m.m[3], 0.0f);
    }
    // Car 1 faces -z: its forward column is (0, 0, -1).
    EXPECT_NEAR(raceCarMatrixStep1.m[2], -1.0f, 1e-6f);
    EXPECT_NEAR(raceCarMatrixStep1.m[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(raceCars[2].wheelDropStep[3], 0.3f);
    EXPECT_FLOAT_EQ(raceCars[2].respawnCooldownStep, 0.5f);
    EXPECT_NEAR(raceAmbientFade - fade, 0.004f * 1.6f, 1e-5f);
    EXPECT_EQ(stepCameraEye[0], simCameraEye[0]);
    EXPECT_EQ(raceStatusStep[0].lap, raceCars[0].lap);
}
