// Sound sources and the sound set on a real OpenAL device (null backend; wave backend to listen).
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shell/settings.h"
#include "shell/sound.h"
#include "state_fixtures.h"

// POSIX leaves this declaration to the program. The wave helper's environment is built from it.
extern char** environ;

namespace {

// The 57 files in load order and the ones that loop.
const char* const kLoadOrder =
    "en0 en1 en2 en_ot0 en_ot1 en_ot2 en_ot0 en_ot1 en_ot2 en_ot0 en_city cr0 cr1 "
    "crash0_0 crash0_1 crash0_2 crash0_3 crash1_0 crash1_1 crash1_2 crash1_3 "
    "crash2_0 crash2_1 crash2_2 crash2_3 crash3_0 crash3_1 crash3_2 crash3_3 "
    "st1 st2 st2 st2 st2 st2 st2 st2 point gear nitro wind friction siren "
    "signal0 signal1 signal2 ambient menu1 menu2 menu3 menu4 menu5 menu6 menu7 menu8 menu9 menu10";

// Works out the expected loop flag from the name alone, independent of the table under test. rfind
// with position 0 tests for a prefix: "en" covers the engines including en_city, and "st" covers
// st1 and st2.
bool LoopsByName(const std::string& name)
{
    return name.rfind("en", 0) == 0 || name.rfind("st", 0) == 0 || name == "wind" || name == "friction" ||
           name == "siren" || name == "ambient";
}

// Splits at spaces. The closing zero counts as a separator too, so the last word is stored before
// the loop ends. Repeated spaces give no empty words, and an empty text gives an empty list.
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// On an error OpenAL leaves the output alone, so a failed query returns -1, which matches none of
// the states or flags compared in the tests.
ALint SourceInt(const SoundSource& s, ALenum param)
{
    ALint v = -1;
    alGetSourcei(s.source, param, &v);
    return v;
}

// As above, -1 marks a failed query and stays distinct from 0, the size of a valid but empty
// buffer.
ALint BufferSize(const SoundSource& s)
{
    ALint size = -1;
    alGetBufferi(s.buffer, AL_SIZE, &size);
    return size;
}

// Sounds that are never positioned are stereo, the others mono.
void WriteSoundFixtures(const std::string& folder)
{
    // The folder must exist before the files are written. Names that occur more than once in the
    // list are simply written again with the same content.
    MakeFolderTree(folder);
    for (const std::string& name : Words(kLoadOrder)) {
        // OpenAL positions mono buffers in space and plays stereo ones as they are, so the channel
        // count decides whether a sound can have a place.
        bool stereo = name.rfind("menu", 0) == 0 || name == "ambient";
        WriteSineWav(folder + "/" + name + ".wav", stereo ? 2 : 1, 22050, 2.0, 0.5);
    }
}

// Opens a real device for a test and closes it afterwards. Tests may load the sound set or just
// single sources.
class SoundDevice : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // If this fails, the test body is skipped but TearDown still runs, so the calls there also
        // have to cope with a device that was not opened.
        ASSERT_TRUE(OpenAudioDevice());
        SetAudioParameters();
    }
    void TearDown() override
    {
        // Sources go before the device, because their handles mean nothing once it is closed. This
        // also runs after tests that loaded no set or have released it already.
        ReleaseSoundSet();
        CloseAudioDevice();
        TempHome::TearDown();
    }
};

}  // namespace

// Checks just the table, so it needs no audio device.
TEST(SoundSet, TableFollowsTheLoadOrderWithItsLoopFlags)
{
    std::vector<std::string> files = Words(kLoadOrder);
    ASSERT_EQ(files.size(), static_cast<size_t>(kSoundSetCount));
    for (int i = 0; i < kSoundSetCount; ++i) {
        EXPECT_EQ(std::string(soundSetTable[i].file), files[i] + ".wav") << i;
        EXPECT_EQ(soundSetTable[i].loop, LoopsByName(files[i])) << files[i];
    }
    // Each global appears once, arrays in index order.
    const SoundSource* expect[kSoundSetCount];
    // Lists the globals in the order of the file names: entries 0 to 10 are engines, 11 and 12
    // crashes, 13 to 28 impacts, 29 to 36 skids, and the single sounds follow up to 56. Comparing
    // addresses then shows that file and global belong together.
    int n = 0;
    for (SoundSource& s : playerEngineSounds) expect[n++] = &s;
    for (SoundSource& s : rivalEngineSounds) expect[n++] = &s;
    expect[n++] = &cityEngineSound;
    for (SoundSource& s : crashSounds) expect[n++] = &s;
    for (SoundSource& s : impactSounds) expect[n++] = &s;
    for (SoundSource& s : skidSounds) expect[n++] = &s;
    for (SoundSource* s : {&pointSound, &gearSound, &nitroSound, &windSound, &frictionSound, &sirenSound}) expect[n++] = s;
    for (SoundSource& s : signalSounds) expect[n++] = &s;
    for (SoundSource* s : {&ambientSound, &menuSound1, &menuSound2, &menuSound3, &menuSound4, &menuSound5,
                           &menuSound6, &menuSound7, &menuSound8, &menuSound9, &menuSound10})
        expect[n++] = s;
    ASSERT_EQ(n, kSoundSetCount);
    for (int i = 0; i < kSoundSetCount; ++i) EXPECT_EQ(soundSetTable[i].sound, expect[i]) << i;
}

TEST_F(SoundDevice, SetLoadsFromWavFilesAndTheGroupsActOnTheirSources)
{
    // Prefers the generated sounds and otherwise writes tones of its own. The set is loaded by
    // relative path, so the first choice means changing into the build folder.
    std::string generated = std::string(VT_BUILD_DIR) + "/base/sound/en0.wav";
    if (FileExists(generated)) {
        ASSERT_EQ(chdir(VT_BUILD_DIR), 0);
    } else {
        WriteSoundFixtures("base/sound");
    }
    LoadSoundSet();
    for (const SoundSetEntry& e : soundSetTable) {
        SCOPED_TRACE(e.file);
        ASSERT_TRUE(alIsSource(e.sound->source));
        // The two fields must name the same OpenAL source.
        EXPECT_EQ(e.sound->sourceName, e.sound->source);
        EXPECT_EQ(SourceInt(*e.sound, AL_LOOPING), e.loop ? AL_TRUE : AL_FALSE);
        EXPECT_EQ(SourceInt(*e.sound, AL_BUFFER), static_cast<ALint>(e.sound->buffer));
        // A file that failed to load would still give a valid source, but with an empty buffer, so
        // the size is what proves that the sound was read.
        EXPECT_GT(BufferSize(*e.sound), 0);
        EXPECT_EQ(e.sound->sampleData, nullptr);  // freed after the upload
        ALfloat ref = 0;
        alGetSourcef(e.sound->source, AL_REFERENCE_DISTANCE, &ref);
        EXPECT_EQ(ref, 12.0f);
    }
    // Cars 1, 4 and 7 share a rival engine file; car 0 skids with its own.
    EXPECT_STREQ(soundSetTable[3].file, soundSetTable[6].file);
    EXPECT_STRNE(soundSetTable[29].file, soundSetTable[30].file);

    // The sounds that pause and resume together: 8 skids, 3 player engines, 7 rival engines and 5
    // single ones make 23. Going by their names they all loop, so they cannot run out by
    // themselves and a stopped state has to come from StopRaceSounds.
    std::vector<SoundSource*> race;
    for (SoundSource& s : skidSounds) race.push_back(&s);
    for (SoundSource& s : playerEngineSounds) race.push_back(&s);
    for (SoundSource& s : rivalEngineSounds) race.push_back(&s);
    for (SoundSource* s : {&cityEngineSound, &windSound, &frictionSound, &sirenSound, &ambientSound}) race.push_back(s);
    ASSERT_EQ(race.size(), 23u);
    for (SoundSource* s : race) s->Play();
    // Two sounds outside the pause group show that pausing leaves others playing. The nitro still
    // belongs to the stop group, the menu sound to neither.
    nitroSound.Play();
    menuSound1.Play();

    PauseRaceSounds();
    for (SoundSource* s : race) EXPECT_EQ(SourceInt(*s, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_EQ(SourceInt(nitroSound, AL_SOURCE_STATE), AL_PLAYING);  // the nitro plays out
    EXPECT_EQ(SourceInt(menuSound1, AL_SOURCE_STATE), AL_PLAYING);

    ResumeRaceSounds();
    for (SoundSource* s : race) EXPECT_EQ(SourceInt(*s, AL_SOURCE_STATE), AL_PLAYING);

    StopRaceSounds();
    for (SoundSource* s : race) EXPECT_EQ(SourceInt(*s, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(nitroSound, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(menuSound1, AL_SOURCE_STATE), AL_PLAYING);

    ReleaseSoundSet();
    // A released sound has handle 0, which OpenAL does not use for a real source.
    for (const SoundSetEntry& e : soundSetTable) EXPECT_EQ(e.sound->source, 0u);
    ReleaseSoundSet();  // a second release deletes nothing that was reused
}

TEST_F(SoundDevice, MissingOrBrokenWavGivesASilentSource)
{
    // A header with the right marks but a format chunk of size 0 and no data chunk.
    std::vector<uint8_t> header(44, 0);
    std::memcpy(header.data(), "RIFF", 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    std::vector<uint8_t> huge;  // a data chunk that claims far more than the file holds
    WriteSineWav("good.wav", 1, 22050, 0.1, 0.5);
    huge = ReadBytes("good.wav");
    // Bytes 40 to 43 hold the data size, lowest byte first. They become 0x7fffffff, nearly 2 GiB,
    // in a file with a tenth of a second of sound.
    huge[40] = huge[41] = huge[42] = 0xff;
    huge[43] = 0x7f;
    WriteBytes("huge.wav", huge);
    WriteBytes("garbage.wav", std::vector<uint8_t>(300, 0x5a));
    WriteBytes("header.wav", header);
    WriteBytes("empty.wav", {});
    std::vector<uint8_t> odd = ReadBytes("good.wav");  // an odd number of bytes for 16-bit samples
    odd.push_back(0);
    // The size of 16-bit samples is even, so adding one to its low byte cannot carry into the
    // next.
    odd[40] += 1;
    WriteBytes("odd.wav", odd);

    for (const char* path : {"missing.wav", "garbage.wav", "header.wav", "empty.wav", "huge.wav", "odd.wav"}) {
        SCOPED_TRACE(path);
        SoundSource s{};
        s.Load(path, true);
        ASSERT_TRUE(alIsSource(s.source));
        EXPECT_EQ(SourceInt(s, AL_LOOPING), AL_TRUE);
        // Either outcome is allowed, an empty buffer or the part that could be read; what matters
        // is that the buffer exists.
        EXPECT_GE(BufferSize(s), 0);
        s.Play();
        s.SetGain(0.5f);
        s.SetPositionVelocity(1, 2, 3, 0, 0, 0);
        s.Stop();
        s.Release();
        // OpenAL keeps the first error until it is asked, so one check at the end covers the whole
        // sequence from loading to release.
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }

    // A source loaded again from a missing file after a good one gets no stale data.
    SoundSource s{};
    s.Load("good.wav", false);
    EXPECT_GT(BufferSize(s), 0);
    EXPECT_EQ(SourceInt(s, AL_LOOPING), AL_FALSE);
    // Without this the second load would reuse a struct that still holds the handles of the first.
    s.Release();
    s.Load("missing.wav", false);
    EXPECT_EQ(BufferSize(s), 0);
    EXPECT_EQ(s.dataSize, 0);
    s.Play();
    // Gives the mixer time to notice that there is nothing to play. The state is then stopped, not
    // initial, because Play was called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SourceInt(s, AL_SOURCE_STATE), AL_STOPPED);
    s.Release();
    s.Release();
}

TEST_F(SoundDevice, TheLoopFlagComesFromTheCallerNotTheFile)
{
    // A short tone whose file carries a sampler chunk with one endless loop.
    WriteSineWav("plain.wav", 1, 22050, 0.05, 0.5);
    std::vector<uint8_t> looped = ReadBytes("plain.wav");
    // An 8-byte chunk header and a 60-byte body: 36 fixed bytes and 24 for one loop entry. The
    // loop count stands at offset 28 of the body.
    std::vector<uint8_t> smpl(8 + 60, 0);
    std::memcpy(smpl.data(), "smpl", 4);
    smpl[4] = 60;
    smpl[8 + 28] = 1;  // one loop; its play count 0 means forever
    looped.insert(looped.end(), smpl.begin(), smpl.end());
    // The RIFF size leaves out the first 8 bytes and has to grow with the added chunk, or a reader
    // could stop before it. It is stored lowest byte first.
    uint32_t riff = static_cast<uint32_t>(looped.size() - 8);
    for (int i = 0; i < 4; ++i) looped[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    WriteBytes("looped.wav", looped);

    SoundSource once{}, loops{};
    // The flags are crossed with the files: the one with a loop is asked to play once and the
    // plain one to loop, so obeying the file would give the opposite result.
    once.Load("looped.wav", false);
    loops.Load("plain.wav", true);
    // An empty buffer would also end up stopped, so the load has to be proven before the state
    // below means anything.
    ASSERT_GT(BufferSize(once), 0);
    EXPECT_EQ(SourceInt(once, AL_LOOPING), AL_FALSE);
    EXPECT_EQ(SourceInt(loops, AL_LOOPING), AL_TRUE);
    once.Play();
    loops.Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // six times the tone's length
    EXPECT_EQ(SourceInt(once, AL_SOURCE_STATE), AL_STOPPED);
    EXPECT_EQ(SourceInt(loops, AL_SOURCE_STATE), AL_PLAYING);
    once.Release();
    loops.Release();
}

TEST_F(SoundDevice, EaxIsSwitchedOffWhenTheDeviceLacksIt)
{
    eaxOn = 1;
    InitEaxReverb();
    // On a device that has the extension, this part expects nothing of the flag.
    if (!alIsExtensionPresent("EAX2.0")) {
        EXPECT_EQ(eaxOn, 0);
    }
    // A player's choice of off must survive the call even where the device could do it.
    eaxOn = 0;
    InitEaxReverb();
    EXPECT_EQ(eaxOn, 0);
}

// Run in a child process with the wave backend: plays a looping tone, then pauses or stops it
// as VT_WAVE_MODE says, and waits so the output file ends with what followed.
TEST(SoundWave, DISABLED_Helper)
{
    const char* mode = std::getenv("VT_WAVE_MODE");
    const char* dir = std::getenv("VT_WAVE_DIR");
    // Ends the helper at once if it is started without the two variables that RunWaveHelper sets.
    ASSERT_TRUE(mode && dir);
    std::string tone = std::string(dir) + "/tone.wav";
    WriteSineWav(tone, 1, 22050, 1.0, 0.5);
    ASSERT_TRUE(OpenAudioDevice());
    SetAudioParameters();
    SoundSource s{};
    s.Load(tone.c_str(), true);
    s.Play();
    // The tone sounds for 400 ms before the change, and the 600 ms after it are much longer than
    // the 200 ms measured at the end. As the tone loops, an untouched source sounds to the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    if (std::strcmp(mode, "pause") == 0) s.Pause();
    if (std::strcmp(mode, "stop") == 0) s.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    s.Release();
    CloseAudioDevice();
}

namespace {

// ok stays false when nothing could be measured. It has to be checked first, because the zero
// levels would otherwise pass for silence.
struct WaveLevels {
    bool ok = false;
    double early = 0;  // RMS of the loudest 200 ms before the tail, full scale 1
    double tail = 0;   // RMS of the last 200 ms
};

// Walks the chunks up to the sample data, then measures loudness over all channels. It gives up
// with ok false on an unknown sample size, missing fields or a recording under 600 ms.
WaveLevels MeasureWave(const std::vector<uint8_t>& f)
{
    WaveLevels out;
    if (f.size() < 12 || std::memcmp(f.data(), "RIFF", 4) != 0) return out;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(f[at] | f[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    uint32_t channels = 0, rate = 0, bits = 0;
    size_t data = 0, dataSize = 0;
    // The bound guarantees that the chunk's name and size can be read.
    for (size_t at = 12; at + 8 <= f.size();) {
        uint32_t size = u32(at + 4);
        if (std::memcmp(&f[at], "fmt ", 4) == 0) {
            channels = u16(at + 10);
            rate = u32(at + 12);
            bits = u16(at + 22);
        } else if (std::memcmp(&f[at], "data", 4) == 0) {
            data = at + 8;
            // Limits the data to what the file holds, in case the header claims more. A size of 0
            // is taken as a header that was not filled in, and the rest of the file is used.
            dataSize = std::min(static_cast<size_t>(size), f.size() - data);
            if (size == 0) dataSize = f.size() - data;
            break;
        }
        // Chunks start at even offsets, so one with 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!data || !channels || !rate || (bits != 16 && bits != 32)) return out;
    size_t frameBytes = channels * bits / 8;
    size_t frames = dataSize / frameBytes;
    // Returns one sample at full scale 1: 16-bit integers are divided by 32768, and 32-bit ones
    // are read as floats. The bytes are copied into the float because reading it through a cast
    // pointer would break the aliasing rules.
    auto sample = [&](size_t frame, uint32_t c) {
        size_t at = data + frame * frameBytes + c * bits / 8;
        if (bits == 16) return static_cast<int16_t>(u16(at)) / 32768.0;
        float v;
        uint32_t raw = u32(at);
        std::memcpy(&v, &raw, 4);
        return static_cast<double>(v);
    };
    auto rms = [&](size_t from, size_t to) {
        double sum = 0;
        size_t n = 0;
        for (size_t i = from; i < to && i < frames; ++i) {
            for (uint32_t c = 0; c < channels; ++c) {
                double v = sample(i, c);
                sum += v * v;
                ++n;
            }
        }
        // A window without frames counts as silent, which avoids dividing zero by zero.
        return n ? std::sqrt(sum / n) : 0.0;
    };
    // Whole frames per millisecond, rounded down: 44100 gives 44, so 200 ms are taken as 8,800
    // frames. The length check after it also keeps the unsigned subtractions below from wrapping.
    size_t ms = rate / 1000;
    if (frames < 600 * ms) return out;
    // The loudest 200 ms before the tail: on a busy machine the tone may start a good while after
    // the device opened, so no fixed window is sure to hold it.
    for (size_t from = 0; from + 200 * ms <= frames - 200 * ms; from += 50 * ms)
        out.early = std::max(out.early, rms(from, from + 200 * ms));
    out.tail = rms(frames - 200 * ms, frames);
    out.ok = true;
    return out;
}

// Runs this same program again as a child whose sound goes to a file, then measures the file. A
// separate process is used because the backend is chosen through the environment when the device
// opens.
WaveLevels RunWaveHelper(const std::string& dir, const char* mode)
{
    std::string conf = dir + "/alsoft.conf";
    // The mode is part of the name, so the three runs in one folder do not overwrite each other.
    std::string outFile = dir + "/out_" + mode + ".wav";
    std::string text = "[general]\nchannels=stereo\nsample-type=int16\nfrequency=44100\n[wave]\nfile=" + outFile + "\n";
    WriteBytes(conf, std::vector<uint8_t>(text.begin(), text.end()));
    std::vector<std::string> env = {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, std::string("VT_WAVE_MODE=") + mode,
                                    "VT_WAVE_DIR=" + dir, "HOME=" + dir};
    // Copies the rest of the environment but leaves out the names set above; a variable present
    // twice could give the child the old value.
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (kv.rfind("ALSOFT_", 0) != 0 && kv.rfind("VT_WAVE_", 0) != 0 && kv.rfind("HOME=", 0) != 0) env.push_back(kv);
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not change or go away until the
    // child has been started. The list has to end with a null pointer.
    for (std::string& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=SoundWave.DISABLED_Helper";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    WaveLevels none;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return none;
    int status = 0;
    // A failed check in the helper gives a nonzero exit code, so it arrives here as a result that
    // is not ok.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return none;
    return MeasureWave(ReadBytes(outFile));
}

}  // namespace

// Needs just the temporary folder, as the device is opened in the child and not here.
class SoundWaveOutput : public TempHome {};

TEST_F(SoundWaveOutput, CarriesAPlayedSourceAndNotAPausedOrStoppedOne)
{
    WaveLevels played = RunWaveHelper(root, "play");
    WaveLevels paused = RunWaveHelper(root, "pause");
    WaveLevels stopped = RunWaveHelper(root, "stop");
    ASSERT_TRUE(played.ok && paused.ok && stopped.ok);
    // A 0.5 sine has an RMS of 0.35; centred between two channels about 0.25.
    EXPECT_GT(played.early, 0.1);
    EXPECT_GT(played.tail, 0.1);
    // The paused and stopped runs must have been loud first; otherwise a run without any sound
    // would pass the silence checks on the tail.
    EXPECT_GT(paused.early, 0.1);
    EXPECT_LT(paused.tail, 0.001);
    EXPECT_GT(stopped.early, 0.1);
    EXPECT_LT(stopped.tail, 0.001);
    std::printf("wave RMS: played %.3f / %.3f, paused %.3f / %.5f, stopped %.3f / %.5f\n", played.early, played.tail,
                paused.early, paused.tail, stopped.early, stopped.tail);
}
