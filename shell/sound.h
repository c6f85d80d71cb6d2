// Sound sources and the sound set: one OpenAL source with its own buffer per sound, loaded once from
// a WAV file. Process lifetime: the set is loaded on the main thread after the audio device is open
// and released at shutdown; musicSource is reloaded by the worker at each race load and unload.
// Both threads play, stop and position sources; the member calls are serialised internally.
#pragma once

#include <cstdint>

// Plain record; the global instances start zeroed.
struct SoundSource {
    uint32_t sourceName;  // copy of source, set at the end of Load; passed to OpenAL directly
    void* sampleData;     // PCM data of the WAV loader; freed right after the upload
    int32_t format;       // OpenAL buffer format
    int32_t frequency;    // sample rate, Hz
    int32_t dataSize;     // PCM bytes
    uint32_t source;      // OpenAL source name
    uint32_t buffer;      // OpenAL buffer name

    // Loads the WAV file into a new source and buffer; the source loops when loop is set, whatever
    // the file says. A missing or unreadable file leaves a source with an empty buffer (silent).
    SoundSource& Load(const char* wavPath, bool loop);
    void SetPositionVelocity(float x, float y, float z, float vx, float vy, float vz);
    void Play();
    void Stop();
    void Pause();
    void SetGain(float gain);
    void SetPitch(float pitch);
    // True while OpenAL plays the source (false for a source that was never made).
    bool IsPlaying() const;
    // Deletes the source, then the buffer; the names are cleared, so a second call does nothing.
    void Release();
};

// The sound set, 57 sources, in load order.
constexpr int kPlayerEngineSoundCount = 3;
constexpr int kRivalEngineSoundCount = 7;
constexpr int kCrashSoundCount = 2;
constexpr int kImpactSoundCount = 16;
constexpr int kSkidSoundCount = 8;
constexpr int kSignalSoundCount = 3;
constexpr int kSoundSetCount = 57;

extern SoundSource playerEngineSounds[kPlayerEngineSoundCount];  // engine layers of the player's car
extern SoundSource rivalEngineSounds[kRivalEngineSoundCount];    // engines of cars 1..7, index car - 1
extern SoundSource cityEngineSound;                             // nearest traffic car's engine
extern SoundSource crashSounds[kCrashSoundCount];                // car collisions
extern SoundSource impactSounds[kImpactSoundCount];              // prop impacts, group g item k at 4g + k
extern SoundSource skidSounds[kSkidSoundCount];                  // tyre squeal by car index
extern SoundSource pointSound;                                  // race cue
extern SoundSource gearSound;                                   // gear change of the player's car
extern SoundSource nitroSound;
extern SoundSource windSound;                                   // wind loop of the player's car
extern SoundSource frictionSound;                               // friction loop of the player's car
extern SoundSource sirenSound;                                  // police siren
extern SoundSource signalSounds[kSignalSoundCount];              // traffic horns
extern SoundSource ambientSound;                                // city ambience of a race
extern SoundSource menuSound1;
extern SoundSource menuSound2;
extern SoundSource menuSound3;
extern SoundSource menuSound4;
extern SoundSource menuSound5;
extern SoundSource menuSound6;
extern SoundSource menuSound7;
extern SoundSource menuSound8;
extern SoundSource menuSound9;
extern SoundSource menuSound10;

// The music: always looping; "base/music/menu.wav" in the menus, "base/music/1.wav".."4.wav" in a race.
extern SoundSource musicSource;

// One entry of the sound set: the source, its file under base/sound/ and its loop flag.
struct SoundSetEntry {
    SoundSource* sound;
    const char* file;  // such as "en0.wav"
    bool loop;
};
extern const SoundSetEntry soundSetTable[kSoundSetCount];  // in load order

// Opens the audio device ("Generic Software", else the default device), creates a context, makes it
// current and discards the pending error. False when no device opens.
bool OpenAudioDevice();
// Loads the 57 sources of the sound set from base/sound/ in load order.
void LoadSoundSet();
// Doppler factor 1.0, speed of sound 343.0, exponent-clamped distance model.
void SetAudioParameters();
// When eaxOn is set: sets the EAX 2.0 listener reverb when the device offers it, else clears eaxOn.
void InitEaxReverb();
// Releases the 57 sources of the sound set, then musicSource.
void ReleaseSoundSet();
// Makes no context current, destroys the current context and closes its device.
void CloseAudioDevice();

// Group operations on the race sounds.
void StopRaceSounds();    // 24 sources, nitro included; at the race unload
void PauseRaceSounds();   // the same without nitro; when Escape opens the pause screen
void ResumeRaceSounds();  // plays those 23 again; the caller checks soundOn
