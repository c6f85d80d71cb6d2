// A remote player's car on a host (gearbox, force, steering, nitro tank, crash bands, brake blend,
// shifting up on the physics layer) and a client's replicated effects on OpenAL's null device.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "net/net.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/remote.h"
#include "tests/race/race_harness.h"

namespace {

// Rows sit on or just beside each shift point. Going up, the full-throttle point is multiplied by
// the throttle: 16.5 becomes 8.25 at 0.5. Going down, a fixed gap of 1, 2, 3 or 4.2 is taken from
// the scaled up point of the gear below: for gear 3, 16.5 - 2 = 14.5 at full throttle and 8.25 - 2
// = 6.25 at half. That gap keeps a car from flipping between two gears around one speed.
TEST(RemoteDriving, ShiftPointsScaleWithTheThrottleInEveryGear)
{
    struct Row { float u, v; int gear, expect; const char* what; } rows[] = {
        {1.0f, 10.0f, 1, 2, "up at 10"},          {1.0f, 9.99f, 1, 1, "not below"},
        {1.0f, 16.5f, 2, 3, "up at 16.5"},        {1.0f, 23.3f, 3, 4, "up at 23.3"},
        {1.0f, 28.5f, 4, 5, "up at 28.5"},        {1.0f, 28.4f, 4, 4, "28.3 is the others' point"},
        {1.0f, 8.99f, 2, 1, "down below 9"},      {1.0f, 14.49f, 3, 2, "down below 14.5"},
        {1.0f, 20.29f, 4, 3, "down below 20.3"},  {1.0f, 24.29f, 5, 4, "down below 24.3"},
        {0.5f, 5.0f, 1, 2, "u 0.5: up at 5"},     {0.5f, 8.25f, 2, 3, "up at 8.25"},
        {0.5f, 11.65f, 3, 4, "up at 11.65"},      {0.5f, 14.25f, 4, 5, "up at 14.25"},
        {0.5f, 3.99f, 2, 1, "down below 4"},      {0.5f, 6.24f, 3, 2, "down below 6.25"},
        {0.5f, 8.64f, 4, 3, "down below 8.65"},   {0.5f, 10.04f, 5, 4, "down below 10.05"},
        {1.0f, 10.0f, -1, 2, "reversing at 10u: gear 2"},
        {0.0f, 30.0f, 1, 1, "no throttle, no shift"},
    };
    for (const Row& r : rows) EXPECT_EQ(RemoteGearbox(r.gear, r.v, r.u), r.expect) << r.what;
}

TEST(RemoteDriving, ForceSteeringHaveNoCapAndNoClamp)
{
    const float power = 0.75f * 1.35f;
    EXPECT_NEAR(RemoteGearForce(2, 20.0f, 1.0f, power, 1.35f), 205.03f, 0.01f) << "above the others' 160";
    EXPECT_EQ(RemoteGearForce(5, 32.5f, 1.0f, power, 1.35f), 0.0f);
    // Force is proportional to throttle: half of the 135 that first gear gives at full throttle is
    // 67.5. Reverse gives the same 135 with its sign turned.
    EXPECT_NEAR(RemoteGearForce(1, 3.0f, 0.5f, power, 1.0f), 67.5f, 1e-3f);
    EXPECT_NEAR(RemoteGearForce(-1, 3.0f, 1.0f, power, 1.0f), -135.0f, 1e-3f);
    EXPECT_EQ(RemoteGearForce(-1, 12.0f, 1.0f, power, 1.0f), 0.0f) << "no reverse drive from 10u";
    // The three values fit -0.595 * steer * (1 - speed / 50). At 32 the factor is 0.36, giving
    // -0.2142; at 60 it is -0.2, so a steer of -1 gives -0.119, the sign that +1 has at low speed.
    EXPECT_NEAR(RemoteSteerInput(1.0f, 0.0f), -0.595f, 1e-5f);
    EXPECT_NEAR(RemoteSteerInput(1.0f, 32.0f), -0.2142f, 1e-4f);
    EXPECT_NEAR(RemoteSteerInput(-1.0f, 60.0f), -0.119f, 1e-4f) << "past 50 m/s it turns the other way";
}

// The input mapping of a client: the five keys as controls, reverse armed by a stop on the brake.
TEST(RemoteDriving, DrivingKeysMapToControlsWithReverseArmedAtAStand)
{
    // These two flags carry the mapping's memory from one call to the next, so the calls below
    // form a sequence and cannot be reordered.
    uint8_t braking = 0, reverse = 0;
    NetControls c = MapDrivingKeys(true, true, true, false, true, 5.0f, &braking, &reverse);
    EXPECT_EQ(c.steer, -1.0f) << "left wins";
    EXPECT_EQ(c.throttle, 1.0f);
    EXPECT_EQ(c.nitroButton, 1);
    EXPECT_EQ(c.forward, 1);
    c = MapDrivingKeys(false, true, false, true, false, 5.0f, &braking, &reverse);
    EXPECT_EQ(c.steer, 1.0f);
    EXPECT_EQ(c.brake, 1.0f);
    EXPECT_EQ(c.throttle, 0.0f);
    // The brake press at speed 5 was remembered in braking; this call, with no key down and the
    // car nearly standing, turns it into an armed reverse.
    c = MapDrivingKeys(false, false, false, false, false, 0.5f, &braking, &reverse);
    EXPECT_EQ(reverse, 1) << "let go at a stand after braking";
    c = MapDrivingKeys(false, false, false, true, false, 0.5f, &braking, &reverse);
    EXPECT_EQ(c.forward, 0);
    EXPECT_EQ(c.throttle, 1.0f) << "the brake key now drives backwards";
    EXPECT_EQ(c.brake, 0.0f);
    // The throttle key disarms reverse, so after this the brake key has to go through braking and
    // release again before it drives backwards.
    c = MapDrivingKeys(false, false, true, false, false, 0.5f, &braking, &reverse);
    EXPECT_EQ(c.forward, 1);
    EXPECT_EQ(reverse, 0);
}

// A headless race with one seated client. Its slot is 0 and its car is raceCars[1], so tests write
// input to netSlots[0].controls and read the result from car.
class RemoteCar : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!racetest::HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
        ASSERT_TRUE(racetest::LoadHeadlessRace(1, RaceKindCircle, 0.75f));
        ResetRemoteDrivers();
        netRole = NetRoleHost;
        netRemoteCarCount = 1;
        netSlotCount = 1;   // the race start takes the remote cars from the seated clients
        // A fresh slot gives default controls, so each test sets just the inputs it is about.
        netSlots[0] = NetSlot{};
    }
    void TearDown() override
    {
        ShutdownNetwork();
        netRole = NetRoleSingle;
        netRemoteCarCount = 0;
        netSlotCount = 0;
        netSlots[0] = NetSlot{};
        racetest::UnloadHeadlessRace();
    }
    RaceCar& car = raceCars[1];
};

// The first argument of UpdateRemotePlayer is the time step, where 1.0 stands for 10 ms. Filling
// takes 2000 updates, 0.05 each, so 1999 leave the tank at about 99.95.
TEST_F(RemoteCar, TankFillsInTwentySecondsAndBurnsInThreePointThree)
{
    car.nitro = 0.0f;
    for (int k = 0; k < 1999; k++) car.UpdateRemotePlayer(1.0f, 0);
    EXPECT_LT(car.nitro, 100.0f);
    car.UpdateRemotePlayer(1.0f, 0);
    EXPECT_EQ(car.nitro, 100.0f);
    EXPECT_EQ(car.fxState.fxNitroEvent, 2);
    // From here the tank loses about 0.3 an update: 333 updates leave roughly 0.1, the next
    // empties it, and the one after that reports the burn as ended.
    netSlots[0].controls.nitroButton = 1;
    car.UpdateRemotePlayer(1.0f, 0);
    EXPECT_EQ(car.fxState.fxNitroEvent, 1);
    EXPECT_EQ(car.remoteNitroFactor, 1.5f);
    EXPECT_EQ(car.exhaustFactor, 3.0f);
    // Starts at 1 because the update above already burned once, which makes 333 in all.
    for (int k = 1; k < 333; k++) car.UpdateRemotePlayer(1.0f, 0);
    EXPECT_GT(car.nitro, 0.0f);
    car.UpdateRemotePlayer(1.0f, 0);
    car.UpdateRemotePlayer(1.0f, 0);
    EXPECT_EQ(car.nitro, 0.0f);
    EXPECT_EQ(car.fxState.fxNitroEvent, 2) << "empty: burns no more";
    EXPECT_EQ(car.remoteNitroFactor, 1.0f);
}

// Both bands exclude their lower limit and include their upper one: above 800 up to 1200 is event
// 1, above 1200 up to 30000 is event 2, and anything higher gives none. A cooldown of 1 holds back
// a momentum that would otherwise count.
TEST_F(RemoteCar, CrashEventsFallInTheirBandsBehindTheCooldown)
{
    struct Row { float momentum, cooldown; int event; } rows[] = {
        {800.0f, 2.0f, 0}, {801.0f, 2.0f, 1}, {1200.0f, 2.0f, 1}, {1201.0f, 2.0f, 2},
        {30000.0f, 2.0f, 2}, {30001.0f, 2.0f, 0}, {1000.0f, 1.0f, 0},
    };
    for (const Row& r : rows) {
        car.body->SetAngularMomentum(MakeV3(0.0f, r.momentum, 0.0f));
        // Set again for each row, because an event puts the cooldown back to 0 and would hold back
        // the rows after it.
        car.crashCooldown = r.cooldown;
        // A zero time step adds nothing to the cooldown, so a row without an event can expect its
        // exact starting value.
        car.UpdateRemotePlayer(0.0f, 0);
        EXPECT_EQ(car.fxState.fxCrashEvent, r.event) << r.momentum << " " << r.cooldown;
        EXPECT_EQ(car.crashCooldown, r.event ? 0.0f : r.cooldown);
    }
}

TEST_F(RemoteCar, BrakeBlendsTheDriveForceTowardTheBrakeTarget)
{
    raceCountdown = 0;
    racePhaseTimer = 12.0f;
    // Standing still makes the brake target 0, so the blend is easy to follow: brake 0 leaves the
    // full 135, brake 0.5 leaves 67.5 and brake 1 leaves nothing.
    car.body->SetVelocity(MakeV3(0.0f, 0.0f, 0.0f));
    netSlots[0].controls.throttle = 1.0f;
    car.gear = 1;
    remoteShiftTimers[1] = 0.0f;
    netSlots[0].controls.brake = 0.0f;
    car.UpdateRemotePlayer(0.0f, 0);
    const float drive = car.driveForce;
    EXPECT_NEAR(drive, 135.0f, 1e-3f);
    netSlots[0].controls.brake = 1.0f;
    car.UpdateRemotePlayer(0.0f, 0);
    EXPECT_NEAR(car.driveForce, 0.0f, 1e-3f) << "at a stand the brake target is 180 sqrt(0)";
    netSlots[0].controls.brake = 0.5f;
    car.UpdateRemotePlayer(0.0f, 0);
    EXPECT_NEAR(car.driveForce, 0.5f * drive, 1e-3f);
    EXPECT_EQ(car.brakeLights, 1.0f);
}

// A remote car on full throttle drives on the physics layer and shifts up, one gear event a change.
TEST_F(RemoteCar, FullThrottleOnThePhysicsLayerShiftsUp)
{
    raceCountdown = 0;
    racePhaseTimer = 12.0f;
    netSlots[0].controls.throttle = 1.0f;
    // Starting from the car's present gear keeps that gear from being counted as a change in the
    // first step.
    int events = 0, changes = 0, top = 0, last = car.gear;
    for (int step = 0; step < 300; step++) {
        // The injected clock does not run by itself, so each step has to be given its frame time
        // first.
        SysTestAdvanceClock(racetest::kFrameMs);
        SimulateRaceStep();
        // Summing the event every step also checks that it is cleared again: one left standing for
        // a second step would push events above changes.
        events += car.fxState.fxGearEvent;
        changes += car.gear != last;
        last = car.gear;
        top = std::max(top, car.gear);
    }
    EXPECT_GE(top, 3);
    EXPECT_EQ(events, changes);
    EXPECT_EQ(car.driverTag, 1);
}

// Puts one shared buffer on every sound a car's effects can reach, so that gain, offset and
// playing state can be read back from OpenAL.
class ReplicatedEffects : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = alcOpenDevice(nullptr);
        if (!device) GTEST_SKIP() << "no OpenAL device";
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // The length matters: a test seeks to 1.0 s and needs the sound to be still playing there.
        std::vector<short> tone(22050 * 2, 3000);   // two seconds
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * sizeof(short)), 22050);
        for (SoundSource* s : Sources()) {
            alGenSources(1, &s->source);
            s->sourceName = s->source;
            alSourcei(s->source, AL_BUFFER, ALint(buffer));
        }
        soundOn = 1;
        // The index decides which sounds a car drives: car 0 uses the player's engine sounds, car
        // 2 a rival's.
        raceCars[0].index = 0;
        raceCars[2].index = 2;
    }
    void TearDown() override
    {
        if (!device) return;
        for (SoundSource* s : Sources()) {
            alDeleteSources(1, &s->source);
            s->source = s->sourceName = 0;
        }
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        raceCars[0].fxState = RaceCarFx{};
        raceCars[2].fxState = RaceCarFx{};
    }
    // SetUp and TearDown both walk this list, so a sound added here is both created and deleted.
    static std::vector<SoundSource*> Sources()
    {
        std::vector<SoundSource*> all = {&gearSound, &nitroSound, &ambientSound, &windSound, &frictionSound};
        for (SoundSource& s : playerEngineSounds) all.push_back(&s);
        for (SoundSource& s : rivalEngineSounds) all.push_back(&s);
        for (SoundSource& s : crashSounds) all.push_back(&s);
        for (SoundSource& s : skidSounds) all.push_back(&s);
        return all;
    }
    static float Offset(const SoundSource& s)
    {
        float t = 0.0f;
        alGetSourcef(s.source, AL_SEC_OFFSET, &t);
        return t;
    }
    static float Gain(const SoundSource& s)
    {
        // A gain cannot be negative, so a query that fails leaves a value no expectation can
        // match.
        float g = -1.0f;
        alGetSourcef(s.source, AL_GAIN, &g);
        return g;
    }
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
};

TEST_F(ReplicatedEffects, EventsStartSoundsOnceAndGainsAlwaysFollow)
{
    RaceCarFx& fx = raceCars[0].fxState;
    fx.fxGearEvent = 1;
    fx.fxCrashEvent = 2;
    fx.fxNitroEvent = 1;
    fx.fxEngineLayerGain[1] = 0.4f;
    fx.fxWindGain = 0.3f;
    raceCars[0].ApplyReplicatedEffects();
    EXPECT_TRUE(gearSound.IsPlaying());
    // Crash events count from 1 and the sounds from 0, so event 2 plays crashSounds[1] and leaves
    // crashSounds[0] silent.
    EXPECT_TRUE(crashSounds[1].IsPlaying());
    EXPECT_FALSE(crashSounds[0].IsPlaying());
    EXPECT_TRUE(nitroSound.IsPlaying());
    EXPECT_NEAR(Gain(playerEngineSounds[1]), 0.4f, 1e-6f);
    EXPECT_NEAR(Gain(windSound), 0.3f, 1e-6f);

    // The same event while the sound still plays is dropped: it does not start again.
    alSourcef(gearSound.source, AL_SEC_OFFSET, 1.0f);
    // fxGearEvent is still 1 here. A restart would put the offset back near 0, so reading more
    // than 0.9 shows the sound simply went on from 1.0.
    raceCars[0].ApplyReplicatedEffects();
    EXPECT_GT(Offset(gearSound), 0.9f);
    // Event 2 is the end of a burn, the value a host's UpdateRemotePlayer leaves when the nitro is
    // not burning; it stops the sound that event 1 started.
    fx.fxNitroEvent = 2;
    raceCars[0].ApplyReplicatedEffects();
    EXPECT_FALSE(nitroSound.IsPlaying());

    // Sound off: gains still set, nothing started.
    soundOn = 0;
    // Stopped by hand while the gear event is still 1, so that soundOn is the only thing keeping
    // it from starting again.
    alSourceStop(gearSound.source);
    fx.fxWindGain = 0.7f;
    raceCars[0].ApplyReplicatedEffects();
    EXPECT_FALSE(gearSound.IsPlaying());
    EXPECT_NEAR(Gain(windSound), 0.7f, 1e-6f);

    // Sound is still off, so this also covers gains being set for a rival. Car 2 maps to
    // rivalEngineSounds[1], one below its index, but to skidSounds[2], its index itself.
    RaceCarFx& rival = raceCars[2].fxState;
    rival.fxEngineGain = 0.6f;
    rival.fxSkidGain = 0.2f;
    raceCars[2].ApplyReplicatedEffects();
    EXPECT_NEAR(Gain(rivalEngineSounds[1]), 0.6f, 1e-6f);
    EXPECT_NEAR(Gain(skidSounds[2]), 0.2f, 1e-6f);
}

}  // namespace
