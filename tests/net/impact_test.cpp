// The impact sounds of a network race on OpenAL's null device: a host records what plays for its
// clients, a client plays what its host reports at the same prop body, and nothing else.
#include <AL/al.h>
#include <AL/alc.h>

#include "camera/camera_fixture.h"
#include "net/net.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/props.h"

namespace {

using namespace cameratest;

// Gives every impactSounds entry a real source over one shared buffer of a second (22050 samples
// at 22050 Hz), so the tests read playing state and position back from OpenAL itself.
class NetImpacts : public CameraTest {
protected:
    void SetUp() override
    {
        device = alcOpenDevice(nullptr);
        // The skip returns from SetUp with nothing created, yet gtest still runs TearDown, which
        // is why that tests device first.
        if (!device) GTEST_SKIP() << "no OpenAL device";
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        std::vector<short> tone(22050, 2000);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * sizeof(short)), 22050);
        for (SoundSource& s : impactSounds) {
            alGenSources(1, &s.source);
            s.sourceName = s.source;
            alSourcei(s.source, AL_BUFFER, ALint(buffer));
        }
        CameraTest::SetUp();
        for (NetImpactRecord& r : netImpactRecords) r = NetImpactRecord{};
    }
    void TearDown() override
    {
        if (!device) return;
        CameraTest::TearDown();
        // Sources go before the buffer they hold, since OpenAL refuses to delete a buffer that is
        // still attached to one.
        for (SoundSource& s : impactSounds) {
            alDeleteSources(1, &s.source);
            s.source = s.sourceName = 0;
        }
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        netRole = NetRoleSingle;
        worldPropCount = 0;
        worldProps[2] = WorldProp{};
        soundOn = 0;
    }
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
};

TEST_F(NetImpacts, AHostRecordsWhatPlaysAClientPlaysItAtTheSameBody)
{
    netRole = NetRoleHost;
    neRigidBody* body = sim->CreateRigidBody();
    body->GravityEnable(false);
    body->SetPos(MakeV3(3.0f, 4.0f, 5.0f));
    // The last two values, 2 and 1, are what must come out as propIndex and bodyIndex in record 6.
    impactSoundSlots[6] = ImpactSoundSlot{1, body, 2, 1};
    impactSounds[6].Play();
    UpdateCamera(0, 0);
    EXPECT_EQ(netImpactRecords[6].playing, 1);
    EXPECT_EQ(netImpactRecords[6].propIndex, 2);
    EXPECT_EQ(netImpactRecords[6].bodyIndex, 1);
    EXPECT_EQ(netImpactRecords[0].playing, 0);
    // Silencing the source and clearing the slot leaves record 6 as the only thing that can start
    // this sound in the client half.
    alSourceStop(impactSounds[6].source);
    impactSoundSlots[6] = ImpactSoundSlot{};

    netRole = NetRoleClient;
    soundOn = 1;
    // With three props and two bodies in prop 2, record 6 (prop 2, body 1) resolves to the body at
    // (3, 4, 5), while prop 7 and body 4 fall out of range.
    worldPropCount = 3;
    worldProps[2].bodyCount = 2;
    worldProps[2].bodies[1] = body;
    netImpactRecords[9] = {1, 7, 0};   // a prop this race does not have
    netImpactRecords[10] = {1, 2, 4};  // a body the prop does not have
    UpdateCamera(0, 0);
    EXPECT_TRUE(impactSounds[6].IsPlaying());
    float p[3];
    alGetSource3f(impactSounds[6].source, AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_NEAR(p[0], 3.0f, 1e-5f);
    EXPECT_NEAR(p[2], 5.0f, 1e-5f);
    EXPECT_FALSE(impactSounds[9].IsPlaying());
    EXPECT_FALSE(impactSounds[10].IsPlaying());
    EXPECT_EQ(netImpactRecords[6].playing, 1) << "a client does not write the records";
}

}  // namespace
