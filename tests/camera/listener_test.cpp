// The listener, the cars' sources and the prop impact sounds as OpenAL reports them back (null device).
#include "camera_fixture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "shell/sound.h"

namespace {

using namespace cameratest;

// Every source the camera places, each with a looping tone so that it can play.
std::vector<SoundSource*> PlacedSources()
{
    std::vector<SoundSource*> all;
    for (SoundSource& s : playerEngineSounds) all.push_back(&s);
    for (SoundSource& s : rivalEngineSounds) all.push_back(&s);
    for (SoundSource& s : crashSounds) all.push_back(&s);
    for (SoundSource& s : impactSounds) all.push_back(&s);
    for (SoundSource& s : skidSounds) all.push_back(&s);
    for (SoundSource* s : {&pointSound, &gearSound, &nitroSound, &windSound, &frictionSound}) all.push_back(s);
    return all;
}

// Runs the camera update against a live OpenAL context. A test sets up car, camera or slot state,
// calls UpdateCamera, then queries OpenAL for what the listener or a source now holds, so the
// checks cover what reached the library rather than values kept on the game's side.
class Listener : public CameraTest {
protected:
    void SetUp() override
    {
        // A null name asks for the default device. If none opens, device stays null, which is how
        // TearDown knows that nothing else was set up.
        device = alcOpenDevice(nullptr);
        if (!device) GTEST_SKIP() << "no OpenAL device";
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // 11025 samples at 22050 Hz last half a second. The sign flips every 20 samples, a square
        // wave of about 551 Hz; looping keeps it playing until a test stops it.
        std::vector<short> tone(11025);
        for (size_t i = 0; i < tone.size(); i++) tone[i] = (i / 20) % 2 ? 8000 : -8000;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), ALsizei(tone.size() * sizeof(short)), 22050);
        for (SoundSource* s : PlacedSources()) {
            alGenSources(1, &s->source);
            s->sourceName = s->source;
            alSourcei(s->source, AL_BUFFER, ALint(buffer));
            alSourcei(s->source, AL_LOOPING, AL_TRUE);
            // A new source starts at the origin, so a distinct marker position is needed to tell
            // an untouched source from one placed there.
            alSource3f(s->source, AL_POSITION, -1.0f, -1.0f, -1.0f);   // "not placed"
        }
        CameraTest::SetUp();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp. The base SetUp did not run in that
        // case, so its TearDown is left out too.
        if (!device) return;
        CameraTest::TearDown();
        // Sources go before the buffer, because OpenAL refuses to delete a buffer that is still
        // attached to a source. The context is then released before it is destroyed, and the
        // device closes last.
        for (SoundSource* s : PlacedSources()) {
            alSourceStop(s->source);
            alDeleteSources(1, &s->source);
            s->source = s->sourceName = 0;
        }
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    static neV3 Position(const SoundSource& s)
    {
        neV3 p;
        alGetSource3f(s.source, AL_POSITION, &p[0], &p[1], &p[2]);
        return p;
    }
    static neV3 Velocity(const SoundSource& s)
    {
        neV3 v;
        alGetSource3f(s.source, AL_VELOCITY, &v[0], &v[1], &v[2]);
        return v;
    }
    static float Gain(const SoundSource& s)
    {
        // No gain is negative, so a failed query cannot pass for silence.
        float g = -1.0f;
        alGetSourcef(s.source, AL_GAIN, &g);
        return g;
    }
    static bool Playing(const SoundSource& s)
    {
        ALint state = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0;
};

TEST_F(Listener, StandsAtTheDrawnEyeWithTheChosenCarsVelocity)
{
    cameraEye = MakeV3(4.0f, 5.0f, 6.0f);
    cameraDir = MakeV3(0.0f, 0.6f, -0.8f);
    simCameraEye = MakeV3(90.0f, 90.0f, 90.0f);   // this step's eye is heard only once it is drawn
    // Each car gets its own velocity, so the result shows which one was used: car 2 gives (2, 20,
    // -1).
    for (int i = 0; i < MaxRaceCars; i++) raceCars[i].velocity = MakeV3(float(i), 10.0f * i, -1.0f);
    UpdateCamera(2, 0);
    neV3 p, v;
    alGetListener3f(AL_POSITION, &p[0], &p[1], &p[2]);
    alGetListener3f(AL_VELOCITY, &v[0], &v[1], &v[2]);
    float o[6];
    alGetListenerfv(AL_ORIENTATION, o);
    ExpectNear(p, 4.0f, 5.0f, 6.0f);
    ExpectNear(v, 2.0f, 20.0f, -1.0f);
    // OpenAL returns the orientation as the forward vector followed by the up vector.
    const float want[6] = {0.0f, 0.6f, -0.8f, 0.0f, 1.0f, 0.0f};
    for (int k = 0; k < 6; k++) EXPECT_NEAR(o[k], want[k], 1e-6f) << k;

    // Before any frame is drawn the direction is zero: the listener faces -z rather than nowhere.
    cameraDir = MakeV3(0.0f, 0.0f, 0.0f);
    UpdateCamera(0, 0);
    alGetListenerfv(AL_ORIENTATION, o);
    const float fallback[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    for (int k = 0; k < 6; k++) EXPECT_EQ(o[k], fallback[k]) << k;
    // OpenAL holds the first error until it is read, so this one check covers the calls before it.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(Listener, CarSourcesStandAtTheCarsAsLastDrawn)
{
    // Position and velocity both depend on the index, so a source tied to the wrong car fails. Car
    // 2, for example, is drawn at (200, 1, 9) and moves at (3, 0, -2).
    for (int i = 0; i < MaxRaceCars; i++) {
        *raceCarMatrixSteps[i] = BodyMatrix(MakeV3(-50.0f, -50.0f, -50.0f), MakeV3(1, 0, 0));   // not drawn yet
        *raceCarMatrixDraws[i] = BodyMatrix(MakeV3(100.0f * i, 1.0f, 7.0f + i), MakeV3(1, 0, 0));
        raceCars[i].velocity = MakeV3(1.0f + i, 0.0f, -2.0f);
    }
    raceCars[0].fxState.fxCheckpoint = 0;
    UpdateCamera(0, 0);
    auto ExpectAtCar = [&](const SoundSource& s, int car, const char* what) {
        SCOPED_TRACE(what);
        ExpectNear(Position(s), 100.0f * car, 1.0f, 7.0f + car);
        ExpectNear(Velocity(s), 1.0f + car, 0.0f, -2.0f);
    };
    for (const SoundSource& s : playerEngineSounds) ExpectAtCar(s, 0, "player engine");
    for (const SoundSource& s : crashSounds) ExpectAtCar(s, 0, "crash");
    ExpectAtCar(gearSound, 0, "gear");
    ExpectAtCar(nitroSound, 0, "nitro");
    ExpectAtCar(windSound, 0, "wind");
    ExpectAtCar(frictionSound, 0, "friction");
    // Car 0 is the player, so rival sounds are shifted by one, while skid sounds use the car's own
    // index.
    for (int i = 1; i < MaxRaceCars; i++) ExpectAtCar(rivalEngineSounds[i - 1], i, "rival engine");
    for (int i = 0; i < MaxRaceCars; i++) ExpectAtCar(skidSounds[i], i, "skid");
    ExpectNear(Position(rivalEngineSounds[3]), -1.0f, -1.0f, -1.0f);   // no fifth car
    ExpectNear(Position(skidSounds[4]), -1.0f, -1.0f, -1.0f);
    // Without a checkpoint the cue stays where it was and silent.
    ExpectNear(Position(pointSound), -1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(Playing(pointSound));

    // The step in which the player reaches a checkpoint: the cue at the car, played with sound on only.
    raceCars[0].fxState.fxCheckpoint = 1;
    UpdateCamera(0, 0);
    ExpectAtCar(pointSound, 0, "checkpoint cue, sound off");
    EXPECT_FALSE(Playing(pointSound));
    // The checkpoint flag is still 1 from the silent update, so turning sound on is the only
    // change before the cue must play.
    soundOn = 1;
    UpdateCamera(0, 0);
    EXPECT_TRUE(Playing(pointSound));
}

TEST_F(Listener, ImpactSoundsFollowTheirBodiesUntilTheyStop)
{
    struct Case {
        const char* what;
        float speed;
        float gain;
    };
    // The gains at 1.2 and 5 m/s fit 0.15 + 0.075 * speed: 0.15 + 0.09 = 0.24 and 0.15 + 0.375 =
    // 0.525. At 20 m/s that would be 1.65, so 1 is expected as the cap. At 0.9 m/s it would be
    // 0.2175, yet silence is expected, so the cut-off lies between 0.9 and 1.2 m/s.
    const Case cases[] = {
        {"at rest: silent", 0.0f, 0.0f},
        {"0.9 m/s: still silent", 0.9f, 0.0f},
        {"1.2 m/s", 1.2f, 0.24f},
        {"5 m/s", 5.0f, 0.525f},
        {"20 m/s: full", 20.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int k = 6;   // group 1, sound 2
        neRigidBody* body = sim->CreateRigidBody();
        body->GravityEnable(false);
        body->SetPos(MakeV3(3.0f, 4.0f, 5.0f));
        body->SetVelocity(MakeV3(0.0f, 0.0f, c.speed));
        impactSoundSlots[k] = ImpactSoundSlot{1, body, 12, 2};
        // The source must be playing before the update, or the slot would count as finished and be
        // freed instead of followed.
        impactSounds[k].Play();
        UpdateCamera(0, 0);
        EXPECT_EQ(impactSoundSlots[k].active, 1);
        ExpectNear(Position(impactSounds[k]), 3.0f, 4.0f, 5.0f);
        ExpectNear(Velocity(impactSounds[k]), 0.0f, 0.0f, c.speed);
        EXPECT_NEAR(Gain(impactSounds[k]), c.gain, 1e-5f);
        // Once the sound has stopped the slot is free and the source stays where it was.
        alSourceStop(impactSounds[k].source);
        // The body moves away so that a source still following it would show up at the new
        // position.
        body->SetPos(MakeV3(30.0f, 40.0f, 50.0f));
        UpdateCamera(0, 0);
        EXPECT_EQ(impactSoundSlots[k].active, 0);
        ExpectNear(Position(impactSounds[k]), 3.0f, 4.0f, 5.0f);
        // Every case expects the same position, so the marker is put back to keep one case's
        // result from satisfying the next.
        alSource3f(impactSounds[k].source, AL_POSITION, -1.0f, -1.0f, -1.0f);
    }

    // A slot whose body is gone is freed without touching its source, even while it plays.
    impactSoundSlots[15] = ImpactSoundSlot{1, nullptr, 3, 0};
    // With the source playing, the null body is the only reason left for the slot to be freed.
    impactSounds[15].Play();
    UpdateCamera(0, 0);
    EXPECT_EQ(impactSoundSlots[15].active, 0);
    ExpectNear(Position(impactSounds[15]), -1.0f, -1.0f, -1.0f);
    // Inactive slots are left alone.
    ExpectNear(Position(impactSounds[0]), -1.0f, -1.0f, -1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
