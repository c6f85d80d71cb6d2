// The collision callback, fed contact reports by hand over a real world and real OpenAL sources.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "car_world.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/traffic.h"

namespace {

using cartest::CarWorld;

// OpenAL on the null backend, with a short looping tone behind every source the world uses.
class Audio {
 public:
    // When no device opens, the constructor returns with context_ and buffer_ still empty, and
    // ok() tells the fixture to skip. Otherwise all the sources share one buffer, which must be
    // filled before it is attached to them.
    Audio()
    {
        device_ = alcOpenDevice(nullptr);
        if (!device_) return;
        context_ = alcCreateContext(device_, nullptr);
        alcMakeContextCurrent(context_);
        std::vector<short> tone(11025);
        // The sign flips every 20 samples, so one period is 40 samples, about 551 Hz at 22050
        // samples per second. The 11025 samples last half a second.
        for (size_t i = 0; i < tone.size(); i++) tone[i] = (i / 20) % 2 ? 8000 : -8000;
        alGenBuffers(1, &buffer_);
        alBufferData(buffer_, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * sizeof(short)), 22050);
        for (SoundSource* s : Sources()) {
            alGenSources(1, &s->source);
            s->sourceName = s->source;
            alSourcei(s->source, AL_BUFFER, ALint(buffer_));
            alSourcei(s->source, AL_LOOPING, AL_TRUE);  // stays playing while a case looks at it
        }
    }
    // Teardown runs in reverse. A buffer cannot be deleted while a source still holds it, so the
    // sources go first, and the context must stop being current before it is destroyed. Zeroing
    // both names leaves no global pointing at a deleted source.
    ~Audio()
    {
        for (SoundSource* s : Sources()) {
            alSourceStop(s->source);
            alDeleteSources(1, &s->source);
            s->source = s->sourceName = 0;
        }
        if (buffer_) alDeleteBuffers(1, &buffer_);
        alcMakeContextCurrent(nullptr);
        if (context_) alcDestroyContext(context_);
        if (device_) alcCloseDevice(device_);
    }
    bool ok() const { return device_ != nullptr; }

    // One list serves setup, cleanup and StopAll, so a sound added here is covered by all three.
    // The pointers refer to global records and own nothing.
    static std::vector<SoundSource*> Sources()
    {
        std::vector<SoundSource*> all;
        for (SoundSource& s : crashSounds) all.push_back(&s);
        for (SoundSource& s : impactSounds) all.push_back(&s);
        for (SoundSource& s : playerEngineSounds) all.push_back(&s);
        for (SoundSource& s : rivalEngineSounds) all.push_back(&s);
        for (SoundSource& s : skidSounds) all.push_back(&s);
        for (SoundSource* s : {&windSound, &frictionSound, &ambientSound, &cityEngineSound}) all.push_back(s);
        return all;
    }
    static void StopAll()
    {
        for (SoundSource* s : Sources()) alSourceStop(s->source);
    }

 private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint buffer_ = 0;
};

// The state starts at 0, which is not AL_PLAYING, so a query that writes nothing reads as not
// playing.
bool Playing(const SoundSource& s)
{
    ALint state = 0;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
float Gain(const SoundSource& s)
{
    // A gain is never negative, so -1 cannot be mistaken for a real reading if the query fails.
    float gain = -1.0f;
    alGetSourcef(s.source, AL_GAIN, &gain);
    return gain;
}

// Each case gets fresh audio and a fresh world. The audio member is constructed before SetUp runs
// and destroyed after TearDown, so the sources exist for the whole life of the world.
class Collisions : public CarWorld {
 protected:
    void SetUp() override
    {
        // The skip returns from SetUp before any world is made, and the test body does not run.
        // TearDown still does.
        if (!audio.ok()) GTEST_SKIP() << "no OpenAL device";
        soundOn = 1;
        CarWorld::SetUp();
        // One prop with a body of part 1 (prop 5, as placed by the world code).
        worldPropCount = 6;
        // A gate of 10 is open: a prop hit is accepted and sets it to 0. The gate case below shows
        // that 0.4 is still too low.
        worldProps[5].impactSoundGate = 10.0f;
        propBody = physicsSimulator->CreateRigidBody();
        // The owner index packs prop and part in decimal: 5 * 10 + 1 = 51, which the callback
        // splits back into prop 5 and part 1.
        propBody->SetOwner(OwnerKindId(BodyOwnerKind::Prop), 5 * 10 + 1);
        trafficBody = physicsSimulator->CreateRigidBody();
        trafficBody->SetOwner(OwnerKindId(BodyOwnerKind::TrafficCar), 0);
        trafficCars[0].body = trafficBody;
        trafficCars[0].stuckTimer = 0.0f;
        // Creating the world starts the looping sounds, so they are silenced here. After this, a
        // playing source was started by the case itself.
        Audio::StopAll();
        for (RaceCar& car : raceCars) {
            // A cooldown of 3 lets a player crash through, since it is above the 2.0 that the
            // speed table shows being refused.
            car.crashCooldown = 3.0f;
            car.crashGain = 0.0f;
            car.contactFlag = 0.0f;
            car.bumpTimer = 0.0f;
        }
        impactFlash.store(0.0f);
        // A known starting gain makes a change by the callback visible, and shows when the
        // callback left the gain alone.
        crashSounds[0].SetGain(0.5f);
        crashSounds[1].SetGain(0.5f);
    }
    // These globals outlive the fixture, so they are put back for the tests that follow in the
    // same process.
    void TearDown() override
    {
        CarWorld::TearDown();
        worldPropCount = 0;
        soundOn = 0;
    }

    // A report between two rigid bodies, or (b null) a body on the terrain.
    neCollisionInfo Report(neRigidBody* a, int ma, neRigidBody* b, int mb, float speed)
    {
        neCollisionInfo info;
        info.bodyA = a;
        info.typeA = NE_RIGID_BODY;
        info.materialIdA = ma;
        info.bodyB = b;
        info.typeB = b ? NE_RIGID_BODY : NE_TERRAIN;
        info.materialIdB = b ? mb : MaterialGround;
        // The two points differ in every coordinate, so a test can tell from X alone (1 or -2)
        // which side's point was stored.
        info.bodyContactPointA.Set(1.0f, -0.5f, 0.25f);
        info.bodyContactPointB.Set(-2.0f, 0.5f, 0.0f);
        // The factors 0.6 and 0.8 give a vector whose length is exactly the speed: for 10 it is
        // (0, -6, 8), of length 10.
        info.relativeVelocity.Set(0.0f, -speed * 0.6f, speed * 0.8f);
        return info;
    }

    Audio audio;
    // Both bodies are created through the simulator and are not freed by the fixture. The pointers
    // must not be followed once the world is destroyed.
    neRigidBody* propBody = nullptr;
    neRigidBody* trafficBody = nullptr;
};

// One contact report handed to the callback.
void Feed(neCollisionInfo info)
{
    // Taking the report by value gives the callback a named object to work on, so callers can pass
    // the result of Report directly.
    HandleCollision(info);
}

int ActiveSlots()
{
    int n = 0;
    for (const ImpactSoundSlot& slot : impactSoundSlots) n += slot.active;
    return n;
}

TEST_F(Collisions, PropImpactFillsASlotOncePerGate)
{
    for (bool propOnA : {true, false}) {
        SCOPED_TRACE(propOnA);
        // The first pass leaves a slot active. Without this reset the second pass would count two.
        for (ImpactSoundSlot& slot : impactSoundSlots) slot = ImpactSoundSlot{};
        worldProps[5].impactSoundGate = 10.0f;
        neCollisionInfo info = propOnA ? Report(propBody, MaterialProp, raceCars[1].body, MaterialWheel, 5.0f)
                                       : Report(raceCars[1].body, MaterialChassis, propBody, MaterialProp, 5.0f);
        HandleCollision(info);
        // This must be an ASSERT: the search below has no bound and would run past the array if no
        // slot were active.
        ASSERT_EQ(ActiveSlots(), 1);
        int slot = 0;
        while (!impactSoundSlots[slot].active) slot++;
        // A slot and its sound share one index, so the range 4 to 11 also says which impact sounds
        // may be drawn.
        EXPECT_GE(slot, 4);  // groups 1 and 2 only
        EXPECT_LT(slot, 12);
        EXPECT_EQ(impactSoundSlots[slot].body, propBody);
        EXPECT_EQ(impactSoundSlots[slot].propIndex, 5);
        EXPECT_EQ(impactSoundSlots[slot].part, 1);
        EXPECT_TRUE(Playing(impactSounds[slot]));
        EXPECT_EQ(worldProps[5].impactSoundGate, 0.0f);
        // The gate now holds back a second impact.
        HandleCollision(info);
        EXPECT_EQ(ActiveSlots(), 1);
        // Neither car's crash nor its contact values answer a prop.
        EXPECT_EQ(raceCars[1].contactFlag, 0.0f);
        EXPECT_FALSE(Playing(crashSounds[0]) || Playing(crashSounds[1]));
        Audio::StopAll();
    }
}

TEST_F(Collisions, PropImpactNeedsTheGateAndAFreeSound)
{
    // Speed and materials would qualify here, so only the low gate can be what stops the impact.
    worldProps[5].impactSoundGate = 0.4f;
    Feed(Report(propBody, MaterialProp, raceCars[0].body, MaterialChassis, 5.0f));
    EXPECT_EQ(ActiveSlots(), 0);

    // Every sound of groups 1 and 2 busy: twelve draws find none, the gate stays.
    worldProps[5].impactSoundGate = 10.0f;
    // The sources loop, so all eight sounds are still busy when the report arrives.
    for (int i = 4; i < 12; i++) impactSounds[i].Play();
    Feed(Report(propBody, MaterialProp, raceCars[0].body, MaterialChassis, 5.0f));
    EXPECT_EQ(ActiveSlots(), 0);
    // A failed draw must not spend the gate. The sound-off step below relies on it still being 10.
    EXPECT_EQ(worldProps[5].impactSoundGate, 10.0f);

    // With sound off the slot is still taken but nothing plays.
    Audio::StopAll();
    soundOn = 0;
    Feed(Report(propBody, MaterialProp, raceCars[0].body, MaterialChassis, 5.0f));
    EXPECT_EQ(ActiveSlots(), 1);
    for (const SoundSource& s : impactSounds) EXPECT_FALSE(Playing(s));
}

TEST_F(Collisions, ChassisOnAWheelBumpsTheChassisOwner)
{
    // The timer goes to the car whose chassis was hit, not to the one whose wheel hit it. The next
    // report swaps the sides to show that A and B do not matter.
    Feed(Report(raceCars[0].body, MaterialWheel, raceCars[1].body, MaterialChassis, 3.0f));
    EXPECT_EQ(raceCars[1].bumpTimer, 2.0f);
    EXPECT_EQ(raceCars[0].bumpTimer, 0.0f);
    Feed(Report(raceCars[2].body, MaterialChassis, raceCars[3].body, MaterialWheel, 3.0f));
    EXPECT_EQ(raceCars[2].bumpTimer, 2.0f);
    EXPECT_EQ(raceCars[3].bumpTimer, 0.0f);
    // A traffic car's box on a race car's wheel sets the traffic car's timer.
    Feed(Report(raceCars[0].body, MaterialWheel, trafficBody, MaterialChassis, 3.0f));
    EXPECT_EQ(trafficCars[0].stuckTimer, 2.0f);
    EXPECT_EQ(raceCars[0].bumpTimer, 0.0f);
    // Chassis on chassis or on the ground is no bump.
    Feed(Report(raceCars[3].body, MaterialChassis, nullptr, 0, 3.0f));
    EXPECT_EQ(raceCars[3].bumpTimer, 0.0f);
}

TEST_F(Collisions, PlayerCrashSoundsByContactSpeed)
{
    // The rows bracket each limit: the light sound plays below 12.5 and the heavy one from 12.5,
    // the flash needs more than 10, and the cooldown must exceed 2.0. The light sound's gain fits
    // speed / 10 capped at 1, so 5 gives 0.5 and 12.4 gives 1.
    struct Case {
        float speed;
        float cooldown;
        int sound;  // -1 none
        // Read from crashSounds[0] in every row, so rows with the heavy sound or none expect the
        // preset 0.5.
        float gain;
        bool flash;
    } cases[] = {
        {5.0f, 3.0f, 0, 0.5f, false},
        {10.0f, 3.0f, 0, 1.0f, false},
        {10.5f, 3.0f, 0, 1.0f, true},
        {12.4f, 3.0f, 0, 1.0f, true},
        {12.5f, 3.0f, 1, 0.5f, true},  // the heavy sound keeps its gain
        {30.0f, 3.0f, 1, 0.5f, true},
        {12.4f, 1.9f, -1, 0.5f, false},
        {20.0f, 2.0f, -1, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v " << c.speed << " cooldown " << c.cooldown);
        Audio::StopAll();
        crashSounds[0].SetGain(0.5f);
        impactFlash.store(0.0f);
        raceCars[0].crashCooldown = c.cooldown;
        Feed(Report(raceCars[0].body, MaterialChassis, nullptr, 0, c.speed));
        EXPECT_EQ(Playing(crashSounds[0]), c.sound == 0);
        EXPECT_EQ(Playing(crashSounds[1]), c.sound == 1);
        EXPECT_NEAR(Gain(crashSounds[0]), c.gain, 1e-6f);
        EXPECT_EQ(impactFlash.load(), c.flash ? 1.0f : 0.0f);
        // A crash that sounds resets the cooldown to 0, while a refused one leaves it as it was.
        EXPECT_EQ(raceCars[0].crashCooldown, c.sound >= 0 ? 0.0f : c.cooldown);
        if (c.sound >= 0) {
            float pos[3];
            alGetSourcefv(crashSounds[c.sound].source, AL_POSITION, pos);
            neV3 body = raceCars[0].body->GetPos();
            EXPECT_FLOAT_EQ(pos[0], body.X());
            EXPECT_FLOAT_EQ(pos[2], body.Z());
        }
    }
}

TEST_F(Collisions, PlayerCrashWhicheverSideThePlayerIsOn)
{
    for (bool playerOnA : {true, false}) {
        SCOPED_TRACE(playerOnA);
        Audio::StopAll();
        // The first pass spends the cooldown, so without this the second would be refused.
        raceCars[0].crashCooldown = 3.0f;
        neCollisionInfo info = playerOnA ? Report(raceCars[0].body, MaterialChassis, raceCars[2].body, MaterialChassis, 6.0f)
                                         : Report(raceCars[2].body, MaterialChassis, raceCars[0].body, MaterialChassis, 6.0f);
        HandleCollision(info);
        EXPECT_TRUE(Playing(crashSounds[0]));
        EXPECT_EQ(raceCars[0].crashCooldown, 0.0f);
    }
    // A rival's chassis on the player's wheel, or rivals among themselves, make no player crash.
    Audio::StopAll();
    raceCars[0].crashCooldown = 3.0f;
    Feed(Report(raceCars[0].body, MaterialWheel, raceCars[1].body, MaterialChassis, 6.0f));
    Feed(Report(raceCars[1].body, MaterialChassis, raceCars[2].body, MaterialChassis, 6.0f));
    EXPECT_FALSE(Playing(crashSounds[0]));
    // The untouched cooldown shows that neither report was taken as a player crash, even a silent
    // one.
    EXPECT_EQ(raceCars[0].crashCooldown, 3.0f);
}

TEST_F(Collisions, SecondReportOfASubStepFindsTheCooldownSpent)
{
    neCollisionInfo first = Report(raceCars[0].body, MaterialChassis, nullptr, 0, 8.0f);
    // Alone, a speed of 14 would play the heavy sound and set the flash. It does neither here
    // because the first report has just zeroed the cooldown.
    neCollisionInfo second = Report(raceCars[0].body, MaterialChassis, raceCars[1].body, MaterialChassis, 14.0f);
    HandleCollision(first);
    EXPECT_TRUE(Playing(crashSounds[0]));
    Audio::StopAll();
    HandleCollision(second);
    EXPECT_FALSE(Playing(crashSounds[0]) || Playing(crashSounds[1]));
    EXPECT_EQ(impactFlash.load(), 0.0f);
}

TEST_F(Collisions, ContactValuesOfRaceCars)
{
    const float dt = dt100.load();
    // A wheel on the ground: side A's body-frame point, intensity by speed.
    Feed(Report(raceCars[1].body, MaterialWheel, nullptr, 0, 10.0f));
    EXPECT_EQ(raceCars[1].contactFlag, 1.0f);
    EXPECT_FLOAT_EQ(raceCars[1].contactPoint.X(), 1.0f);
    EXPECT_FLOAT_EQ(raceCars[1].contactPoint.Z(), 0.25f);
    // The gain started at 0, so this is one report's share: 0.002 * 10 * dt100, or 0.02 * dt100.
    EXPECT_NEAR(raceCars[1].crashGain, 0.002f * 10.0f * dt, 1e-6f);
    // Two cars: each side gets its own point.
    Feed(Report(raceCars[2].body, MaterialChassis, raceCars[3].body, MaterialWheel, 5.0f));
    EXPECT_FLOAT_EQ(raceCars[2].contactPoint.X(), 1.0f);
    EXPECT_FLOAT_EQ(raceCars[3].contactPoint.X(), -2.0f);
    // The intensity stops at 1.
    raceCars[1].crashGain = 0.999f;
    // A speed of 50 adds 0.1 * dt100, more than the 0.001 left below the limit at the usual step,
    // so the sum must be clamped.
    Feed(Report(raceCars[1].body, MaterialChassis, nullptr, 0, 50.0f));
    EXPECT_EQ(raceCars[1].crashGain, 1.0f);
}

TEST_F(Collisions, TrafficAndUnknownBodiesTouchNoRaceCar)
{
    float gain[4], cooldown[4];
    for (int c = 0; c < 4; c++) {
        gain[c] = raceCars[c].crashGain;
        cooldown[c] = raceCars[c].crashCooldown;
    }
    neRigidBody* stray = physicsSimulator->CreateRigidBody();  // no owner at all
    Feed(Report(trafficBody, MaterialChassis, nullptr, 0, 20.0f));
    Feed(Report(stray, MaterialChassis, stray, MaterialWheel, 20.0f));
    // The prop material on a body that no prop owns must not take a slot. Ownership decides, not
    // material alone.
    Feed(Report(trafficBody, MaterialChassis, stray, MaterialProp, 20.0f));
    for (int c = 0; c < 4; c++) {
        EXPECT_EQ(raceCars[c].contactFlag, 0.0f);
        EXPECT_EQ(raceCars[c].crashGain, gain[c]);
        EXPECT_EQ(raceCars[c].crashCooldown, cooldown[c]);
        EXPECT_EQ(raceCars[c].bumpTimer, 0.0f);
    }
    EXPECT_EQ(ActiveSlots(), 0);
    EXPECT_FALSE(Playing(crashSounds[0]) || Playing(crashSounds[1]));
}

TEST_F(Collisions, DestroyClearsSlotsAndBodies)
{
    Feed(Report(propBody, MaterialProp, raceCars[0].body, MaterialChassis, 5.0f));
    ASSERT_EQ(ActiveSlots(), 1);
    // Prop 3 is pointed at the body by hand to check that destruction clears the props' body
    // pointers too.
    worldProps[3].bodies[0] = propBody;
    DestroyPhysicsWorld();
    EXPECT_EQ(physicsSimulator, nullptr);
    EXPECT_EQ(ActiveSlots(), 0);
    for (const ImpactSoundSlot& slot : impactSoundSlots) EXPECT_EQ(slot.body, nullptr);
    for (const RaceCar& car : raceCars) EXPECT_EQ(car.body, nullptr);
    EXPECT_EQ(worldProps[3].bodies[0], nullptr);
}

TEST_F(Collisions, RaceLoopsStartSilentAndTrafficWaitsBelowTheWorld)
{
    struct Case {
        int cityTraffic;
        int trafficCount;
    } cases[] = {{0, 4}, {1, 2}, {2, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "cityTraffic " << k.cityTraffic << " cars " << k.trafficCount);
        // Removes the world left by SetUp or by the previous case before a new one is made.
        DestroyPhysicsWorld();
        Audio::StopAll();
        // A gain of 0.7 proves that a later 0 was written by world creation. The city engine keeps
        // 0.7 when there is no traffic.
        for (SoundSource* s : Audio::Sources()) s->SetGain(0.7f);
        // World creation consumes the model, so each case needs a new one.
        physicsModel = cartest::MakeGroundModel(2, 50.0f, 0.0f);
        cityTraffic = k.cityTraffic;
        trafficCarCount = k.trafficCount;
        CreatePhysicsWorld();
        const bool traffic = k.cityTraffic > 0;
        for (int i = 0; i < kTrafficCarRecords; i++) {
            SCOPED_TRACE(i);
            // Bodies need both the traffic setting and an index below the count: {0, 4} makes
            // none, {1, 2} fills records 0 and 1.
            if (!traffic || i >= k.trafficCount) {
                EXPECT_EQ(trafficCars[i].body, nullptr);
                continue;
            }
            ASSERT_NE(trafficCars[i].body, nullptr);
            EXPECT_EQ(trafficCars[i].model, i % 2);
            neV3 p = trafficCars[i].body->GetPos();
            // The waiting cars stand 20 apart along X, at 20, 40, 60 and so on, so they do not
            // overlap.
            EXPECT_FLOAT_EQ(p.X(), 20.0f * (i + 1));
            EXPECT_FLOAT_EQ(p.Y(), -10000.0f);
        }
        std::vector<SoundSource*> loops = {&windSound, &frictionSound, &ambientSound};
        for (SoundSource& s : playerEngineSounds) loops.push_back(&s);
        for (SoundSource& s : rivalEngineSounds) loops.push_back(&s);
        for (SoundSource& s : skidSounds) loops.push_back(&s);
        for (SoundSource* s : loops) {
            EXPECT_TRUE(Playing(*s));
            EXPECT_EQ(Gain(*s), 0.0f);
        }
        EXPECT_EQ(Playing(cityEngineSound), traffic);
        EXPECT_EQ(Gain(cityEngineSound), traffic ? 0.0f : 0.7f);
        EXPECT_FALSE(Playing(crashSounds[0]));
    }
    DestroyPhysicsWorld();
    for (const TrafficCar& car : trafficCars) EXPECT_EQ(car.body, nullptr);
    cityTraffic = 0;
}

}  // namespace
