// Sound sources, the sound set, the audio device and the group operations on the race sounds.
#include "shell/sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstring>
#include <mutex>
#include <string>

#include "shell/settings.h"

// Holds the game's OpenAL sources as globals and runs them through two tables: loading and
// releasing walk soundSetTable, while pause, resume and stop walk kPausedRaceSounds.
// OpenAudioDevice has to succeed first, because the source calls need a current context, and
// ReleaseSoundSet has to run before CloseAudioDevice destroys that context. musicSource is in
// neither table, so its loading and pausing are left to other callers. Each SoundSource method
// takes soundLock for its own duration only, so a group operation is a series of locked calls and
// the other thread can get in between two of them.
SoundSource playerEngineSounds[kPlayerEngineSoundCount];
SoundSource rivalEngineSounds[kRivalEngineSoundCount];
SoundSource cityEngineSound;
SoundSource crashSounds[kCrashSoundCount];
SoundSource impactSounds[kImpactSoundCount];
SoundSource skidSounds[kSkidSoundCount];
SoundSource pointSound;
SoundSource gearSound;
SoundSource nitroSound;
SoundSource windSound;
SoundSource frictionSound;
SoundSource sirenSound;
SoundSource signalSounds[kSignalSoundCount];
SoundSource ambientSound;
SoundSource menuSound1;
SoundSource menuSound2;
SoundSource menuSound3;
SoundSource menuSound4;
SoundSource menuSound5;
SoundSource menuSound6;
SoundSource menuSound7;
SoundSource menuSound8;
SoundSource menuSound9;
SoundSource menuSound10;
SoundSource musicSource;

// The bound and the list must change together: with too few entries the code still compiles, but
// the remaining sound pointers are null and the loading loop calls Load through them. A file named
// more than once, such as en_ot0.wav for rival engines 0, 3 and 6, is loaded into a separate
// buffer each time, so those sources can play at different pitches and positions.
const SoundSetEntry soundSetTable[kSoundSetCount] = {
    {&playerEngineSounds[0], "en0.wav", true},
    {&playerEngineSounds[1], "en1.wav", true},
    {&playerEngineSounds[2], "en2.wav", true},
    {&rivalEngineSounds[0], "en_ot0.wav", true},
    {&rivalEngineSounds[1], "en_ot1.wav", true},
    {&rivalEngineSounds[2], "en_ot2.wav", true},
    {&rivalEngineSounds[3], "en_ot0.wav", true},
    {&rivalEngineSounds[4], "en_ot1.wav", true},
    {&rivalEngineSounds[5], "en_ot2.wav", true},
    {&rivalEngineSounds[6], "en_ot0.wav", true},
    {&cityEngineSound, "en_city.wav", true},
    {&crashSounds[0], "cr0.wav", false},
    {&crashSounds[1], "cr1.wav", false},
    {&impactSounds[0], "crash0_0.wav", false},
    {&impactSounds[1], "crash0_1.wav", false},
    {&impactSounds[2], "crash0_2.wav", false},
    {&impactSounds[3], "crash0_3.wav", false},
    {&impactSounds[4], "crash1_0.wav", false},
    {&impactSounds[5], "crash1_1.wav", false},
    {&impactSounds[6], "crash1_2.wav", false},
    {&impactSounds[7], "crash1_3.wav", false},
    {&impactSounds[8], "crash2_0.wav", false},
    {&impactSounds[9], "crash2_1.wav", false},
    {&impactSounds[10], "crash2_2.wav", false},
    {&impactSounds[11], "crash2_3.wav", false},
    {&impactSounds[12], "crash3_0.wav", false},
    {&impactSounds[13], "crash3_1.wav", false},
    {&impactSounds[14], "crash3_2.wav", false},
    {&impactSounds[15], "crash3_3.wav", false},
    {&skidSounds[0], "st1.wav", true},
    {&skidSounds[1], "st2.wav", true},
    {&skidSounds[2], "st2.wav", true},
    {&skidSounds[3], "st2.wav", true},
    {&skidSounds[4], "st2.wav", true},
    {&skidSounds[5], "st2.wav", true},
    {&skidSounds[6], "st2.wav", true},
    {&skidSounds[7], "st2.wav", true},
    {&pointSound, "point.wav", false},
    {&gearSound, "gear.wav", false},
    {&nitroSound, "nitro.wav", false},
    {&windSound, "wind.wav", true},
    {&frictionSound, "friction.wav", true},
    {&sirenSound, "siren.wav", true},
    {&signalSounds[0], "signal0.wav", false},
    {&signalSounds[1], "signal1.wav", false},
    {&signalSounds[2], "signal2.wav", false},
    {&ambientSound, "ambient.wav", true},
    {&menuSound1, "menu1.wav", false},
    {&menuSound2, "menu2.wav", false},
    {&menuSound3, "menu3.wav", false},
    {&menuSound4, "menu4.wav", false},
    {&menuSound5, "menu5.wav", false},
    {&menuSound6, "menu6.wav", false},
    {&menuSound7, "menu7.wav", false},
    {&menuSound8, "menu8.wav", false},
    {&menuSound9, "menu9.wav", false},
    {&menuSound10, "menu10.wav", false},
};

namespace {

// Serialises every member call: musicSource is reloaded on the worker while the main thread
// plays and pauses it.
std::mutex soundLock;

// The sources of the pause and resume, in order; the stop adds nitroSound at the end.
constexpr int kPausedRaceSoundCount = 23;
// These are exactly the race entries marked as looping in soundSetTable: 8 skids, 3 + 7 engines
// and 5 single loops make 23. One-shot sounds such as crashes and gear changes are left out and
// simply play to their end during a pause.
SoundSource* const kPausedRaceSounds[kPausedRaceSoundCount] = {
    &skidSounds[0], &skidSounds[1], &skidSounds[2], &skidSounds[3],
    &skidSounds[4], &skidSounds[5], &skidSounds[6], &skidSounds[7],
    &playerEngineSounds[0], &playerEngineSounds[1], &playerEngineSounds[2],
    &rivalEngineSounds[0], &rivalEngineSounds[1], &rivalEngineSounds[2], &rivalEngineSounds[3],
    &rivalEngineSounds[4], &rivalEngineSounds[5], &rivalEngineSounds[6],
    &cityEngineSound, &windSound, &frictionSound, &sirenSound, &ambientSound,
};

// Format 0, which Load sets before reading the file, fails this test, so a file that was not read
// never reaches alBufferData.
bool IsBufferFormat(ALenum format)
{
    return format == AL_FORMAT_MONO8 || format == AL_FORMAT_MONO16 || format == AL_FORMAT_STEREO8 ||
           format == AL_FORMAT_STEREO16;
}

// The EAX 2.0 listener property set and its entry point.
struct EaxGuid {
    // The entry point reads this record through a pointer, so field order and widths are fixed: 4
    // + 2 + 2 + 8 = 16 bytes, with no padding.
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
constexpr EaxGuid kEaxListenerProperties = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
using EaxSetFunction = ALenum (*)(const EaxGuid*, ALuint property, ALuint source, ALvoid* value, ALuint size);

}  // namespace

// Every call generates new OpenAL names and overwrites the stored ones without deleting them. A
// source that is loaded again must therefore be released first, or its old source and buffer can
// no longer be reached.
SoundSource& SoundSource::Load(const char* wavPath, bool loop)
{
    std::lock_guard<std::mutex> guard(soundLock);
    // The loader leaves these unchanged for a missing file; start from nothing.
    sampleData = nullptr;
    format = 0;
    dataSize = 0;
    frequency = 0;
    ALenum fmt = 0;
    ALsizei size = 0;
    ALsizei freq = 0;
    ALboolean fileLoops = AL_FALSE;  // the file's own loop flag is not used
    void* data = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The cast is needed because this ALUT call takes a non-const file name; the warning is
    // silenced because the function is marked deprecated.
    alutLoadWAVFile(reinterpret_cast<ALbyte*>(const_cast<char*>(wavPath)), &fmt, &data, &size, &freq, &fileLoops);
#pragma GCC diagnostic pop
    if (data) {
        sampleData = data;
        format = fmt;
        dataSize = size;
        frequency = freq;
    }

    ALuint src = 0;
    ALuint buf = 0;
    alGenSources(1, &src);
    alGenBuffers(1, &buf);
    source = src;
    buffer = buf;
    if (sampleData && IsBufferFormat(format) && dataSize > 0 && frequency > 0) {
        alBufferData(buffer, format, sampleData, dataSize, frequency);
    }
    // Attached only after the upload, since OpenAL refuses new data for a buffer that a source is
    // using.
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // alBufferData has made its own copy by now, so the loader's memory can go whether or not the
    // upload took place.
    if (sampleData) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        alutUnloadWAV(format, sampleData, dataSize, frequency);
#pragma GCC diagnostic pop
        sampleData = nullptr;
    }
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Works with the distance model of SetAudioParameters: gain is (distance / 12) to the power
    // -1, so 1.0 up to 12 units, 0.5 at 24 and 0.25 at 48.
    alSourcef(source, AL_REFERENCE_DISTANCE, 12.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    alGetError();  // a failed upload leaves an empty buffer; nothing is reported
    sourceName = source;
    return *this;
}

void SoundSource::SetPositionVelocity(float x, float y, float z, float vx, float vy, float vz)
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSource3f(source, AL_POSITION, x, y, z);
    alSource3f(source, AL_VELOCITY, vx, vy, vz);
}

// A paused source continues where it was; one that is already playing starts again from the
// beginning.
void SoundSource::Play()
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSourcePlay(source);
}

void SoundSource::Stop()
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSourceStop(source);
}

void SoundSource::Pause()
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSourcePause(source);
}

void SoundSource::SetGain(float gain)
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSourcef(source, AL_GAIN, gain);
}

void SoundSource::SetPitch(float pitch)
{
    std::lock_guard<std::mutex> guard(soundLock);
    alSourcef(source, AL_PITCH, pitch);
}

// A paused source counts as not playing. The state starts as stopped, so a failed query also gives
// false.
bool SoundSource::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(soundLock);
    if (source == 0)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SoundSource::Release()
{
    std::lock_guard<std::mutex> guard(soundLock);
    // The source goes first because OpenAL will not delete a buffer that is still attached to one.
    if (source != 0) {
        ALuint src = source;
        alDeleteSources(1, &src);
    }
    if (buffer != 0) {
        ALuint buf = buffer;
        alDeleteBuffers(1, &buf);
    }
    source = 0;
    buffer = 0;
    sourceName = 0;
}

bool OpenAudioDevice()
{
    ALCdevice* device = alcOpenDevice("Generic Software");
    if (!device) device = alcOpenDevice(nullptr);
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    // On failure the context is destroyed before its device is closed, and nothing stays open for
    // the caller to clean up.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    alGetError();
    return true;
}

// Load reports no failure, so a missing file only makes its own sound silent and the loop carries
// on.
void LoadSoundSet()
{
    for (const SoundSetEntry& e : soundSetTable) {
        std::string path = std::string("base/sound/") + e.file;
        e.sound->Load(path.c_str(), e.loop);
    }
}

// These values belong to the current context, so the device must be open. With 343 units per
// second as the speed of sound, a source approaching a still listener at 34.3 is heard at 343 /
// 308.7, about 1.11 times its pitch.
void SetAudioParameters()
{
    alDopplerFactor(1.0f);
    alSpeedOfSound(343.0f);
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
}

void InitEaxReverb()
{
    if (!eaxOn) return;
    EaxSetFunction eaxSet = nullptr;
    // A missing extension and a missing entry point both leave eaxSet null and take the same way
    // out, which clears eaxOn.
    if (alIsExtensionPresent("EAX2.0")) eaxSet = reinterpret_cast<EaxSetFunction>(alGetProcAddress("EAXSet"));
    if (!eaxSet) {
        eaxOn = 0;
        return;
    }
    // Environment 22, reflections 450 mB, decay 2.5 s, decay HF ratio 1.0, air absorption -2 mB.
    uint32_t environment = 22;
    int32_t reflections = 450;
    float decayTime = 2.5f;
    float decayHfRatio = 1.0f;
    float airAbsorptionHf = -2.0f;
    // The environment is set first because choosing one loads presets for the other reverb
    // properties and would overwrite the four values below. Source 0 is passed because these
    // belong to the listener, and 4 is the byte size of each value.
    eaxSet(&kEaxListenerProperties, 11, 0, &environment, 4);
    eaxSet(&kEaxListenerProperties, 7, 0, &reflections, 4);
    eaxSet(&kEaxListenerProperties, 5, 0, &decayTime, 4);
    eaxSet(&kEaxListenerProperties, 6, 0, &decayHfRatio, 4);
    eaxSet(&kEaxListenerProperties, 14, 0, &airAbsorptionHf, 4);
}

void ReleaseSoundSet()
{
    for (const SoundSetEntry& e : soundSetTable) e.sound->Release();
    musicSource.Release();
}

void CloseAudioDevice()
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context) return;
    // The device is looked up while the context still exists, and the context is made non-current
    // before it is destroyed, as OpenAL requires.
    ALCdevice* device = alcGetContextsDevice(context);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    if (device) alcCloseDevice(device);
}

void StopRaceSounds()
{
    for (SoundSource* s : kPausedRaceSounds) s->Stop();
    // nitroSound is kept out of the shared list because it does not loop: ResumeRaceSounds would
    // otherwise fire it after a pause even when no nitro had been running.
    nitroSound.Stop();
}

void PauseRaceSounds()
{
    for (SoundSource* s : kPausedRaceSounds) s->Pause();
}

// Paused loops continue from their position, but a listed source that was stopped starts from its
// beginning, since Play is called on all of them.
void ResumeRaceSounds()
{
    for (SoundSource* s : kPausedRaceSounds) s->Play();
}
