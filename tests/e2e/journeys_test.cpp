// The journeys in-process: GameMain() on the test platform with a 40 ms frame clock, each journey
// checked by its screen trail, the files it leaves and probes of its pictures.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>

#include <filesystem>

#include "inprocess.h"
#include "run_folder.h"
#include "picture_probes.h"
#include "shell/sound.h"
#include "sim/racecar.h"
#include "wave_file.h"

namespace journey {
namespace {

// Runs the journeys and reports them in the test log; skips without a display or base/.
Outcome Play(RunOptions options)
{
    Outcome o = RunInProcess(options);
    std::printf("%s", Summary(o).c_str());
    return o;
}

#define SKIP_UNLESS_RUNNABLE()                                   \
    if (std::string reason; !CanRun(&reason)) GTEST_SKIP() << reason

TEST(Journey, FirstStartCopiesTheShippedFilesAndOpensTheLinkOnce)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "01_first_start";
    options.journeys = {"01_first_start"};
    options.userFiles = false;
    options.anisotropy = true;   // a first start as the driver is
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ScreensText(o.Screens()), ScreensText({ScreenNone, ScreenMainMenu, ScreenQuit}));

    ExpectShippedFilesCopied(o.folder, o.work);
    EXPECT_EQ(SysTestMessageCount(), 0);
    ASSERT_EQ(SysTestShellOpenCount(), 1);
    EXPECT_EQ(SysTestShellOpenPath(0), "play.url");

    ExpectSplash(o.Shot("splash"));
    ExpectLoadingScreen(o.Shot("loading"), o.Shot("splash"));
    ExpectMainMenu(o.Shot("main-menu"));
}

TEST(Journey, QuitAskedTwiceEndsOnlyOnYesWithTheFilesWhole)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "10_quit";
    options.journeys = {"10_quit"};
    options.anisotropy = true;
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenQuit, ScreenMainMenu, ScreenQuit}));
    ExpectFilesWhole(o.folder);
    EXPECT_EQ(SysTestMessageCount(), 0);
    EXPECT_EQ(SysTestShellOpenCount(), 1);
    ExpectQuitBanner(o.Shot("quit"));
}


// True while any looping source of the sound set (the race's engines and ambience) plays.
bool AnyLoopPlaying()
{
    for (const SoundSetEntry& e : soundSetTable)
        if (e.loop && e.sound->IsPlaying()) return true;
    return false;
}

TEST(Journey, QuickRacePausedContinuedRestartedAndExited)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "05_quick_race";
    options.journeys = {"05_quick_race", "quit_from_menu"};
    // The race sources on the pause screen (after its fade) and in the race after "Continue".
    int pauseFrames = 0, pausedPlaying = 0, raceFramesAfterPause = 0, racePlaying = 0;
    int pauses = 0;
    int32_t last = ScreenNone;
    options.onFrame = [&](int) {
        const int32_t now = currentScreen.load();
        if (now == ScreenPause && last != ScreenPause) pauses++;
        // Only while the pause is settled: "Continue" resumes the sources in the pass that selects it.
        if (now == ScreenPause && requestedScreen.load() == ScreenPause && screenFade >= 1.0f) {
            pauseFrames++;
            pausedPlaying += AnyLoopPlaying() ? 1 : 0;
        }
        if (now == ScreenRace && pauses == 1 && ++raceFramesAfterPause > 20) racePlaying += AnyLoopPlaying() ? 1 : 0;
        last = now;
    };
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenQuickRace, ScreenRaceLoading, ScreenRace, ScreenPause,
                           ScreenRace, ScreenPause, ScreenRestartRace, ScreenRace, ScreenPause, ScreenExitRace,
                           ScreenQuickRace, ScreenMainMenu, ScreenQuit}));
    EXPECT_GT(pauseFrames, 0);
    EXPECT_EQ(pausedPlaying, 0) << "race sources played on the pause screen";
    EXPECT_GT(racePlaying, 0) << "no race source played after \"Continue\"";
    ExpectPauseOverlay(o.Shot("pause"));
}

TEST(Journey, PoliceChaseStartsInThePoliceCar)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "06_police_chase";
    options.journeys = {"06_police_chase", "quit_from_menu"};
    int raceFrames = 0, policeCar = 0;
    options.onFrame = [&](int) {
        if (currentScreen.load() != ScreenRace) return;
        raceFrames++;
        policeCar += raceCars[0].model == career.chaseCarModel &&
                     (career.chaseCarModel == 15 || career.chaseCarModel == 16) ? 1 : 0;
    };
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenPoliceChase, ScreenRaceLoading, ScreenRace, ScreenPause,
                           ScreenExitRace, ScreenPoliceChase, ScreenMainMenu, ScreenQuit}));
    EXPECT_GT(raceFrames, 0);
    EXPECT_EQ(policeCar, raceFrames) << "car 0 is not the chase's police car";
    ExpectPoliceGarage(o.Shot("police-garage"));
    ExpectDrawn(o.Shot("chase-gauges"), "police chase race");
}

TEST(Journey, PursuitArrestCountsTheStartAndTakesTheRating)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "07_pursuit_arrest";
    options.journeys = {"07_pursuit_arrest", "quit_from_menu"};
    options.adjustFixtures = [] {
        career.askName = 0;
        career.rating = 150.0f;   // the arrest takes 200, held at 0
    };
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenCareer, ScreenGarage, ScreenRaceInfo, ScreenRaceLoading,
                           ScreenRace, ScreenRaceUnloading, ScreenGarage, ScreenMainMenu, ScreenQuit}));
    ExpectRaceInterrupted(o.Shot("arrested"));
    EXPECT_EQ(cameraMode.load(), 1) << "the race was not played in the bumper view";
    cameraMode = 0;   // not saved: a later game in this process starts in the chase view
}

int32_t SettingsWord(const Outcome& o, int word)
{
    const std::vector<uint8_t> bytes = UserFile(o.folder, "menu.inf");
    int32_t v = -1;
    if (bytes.size() == 92u) std::memcpy(&v, bytes.data() + 4 * word, 4);
    return v;
}

TEST(Journey, OptionsAreSavedAndTheMusicStopsAtOnce)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "08_options";
    options.journeys = {"08_options", "quit_from_menu"};
    int musicOffFrames = 0, musicPlayingWhenOff = 0, musicPlayingBefore = 0;
    options.onFrame = [&](int) {
        if (startupLoading.load()) return;
        if (musicOn) {
            musicPlayingBefore += musicSource.IsPlaying() ? 1 : 0;
        } else if (++musicOffFrames > 2) {
            musicPlayingWhenOff += musicSource.IsPlaying() ? 1 : 0;
        }
    };
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_EQ(ScreensText(o.Screens()),
              ScreensText({ScreenNone, ScreenMainMenu, ScreenOptions, ScreenGraphics, ScreenOptions, ScreenSound,
                           ScreenOptions, ScreenMainMenu, ScreenQuit}));
    EXPECT_EQ(SettingsWord(o, 12), 4) << "anti-aliasing: 0 is followed by 4";
    EXPECT_EQ(SettingsWord(o, 7), 2) << "traffic: one step up from 1";
    EXPECT_EQ(SettingsWord(o, 4), 0) << "music";
    EXPECT_GT(musicPlayingBefore, 0);
    EXPECT_GT(musicOffFrames, 0);
    EXPECT_EQ(musicPlayingWhenOff, 0) << "the music played on after it was switched off";
    ExpectRestartNotice(o.Shot("restart-notice"), o.Shot("restart-notice-2"));
}

TEST(Journey, KeyRebindingIsSavedAndDrivesTheRace)
{
    SKIP_UNLESS_RUNNABLE();
    RunOptions options;
    options.folder = "09_key_rebinding";
    options.journeys = {"09_key_rebinding", "09b_race_on_new_key", "quit_from_menu"};
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    EXPECT_TRUE(HoldsInOrder(o.Screens(), {ScreenMainMenu, ScreenOptions, ScreenControls, ScreenOptions,
                                           ScreenMainMenu, ScreenQuickRace, ScreenRace, ScreenQuickRace,
                                           ScreenMainMenu, ScreenQuit}))
        << ScreensText(o.Screens());
    EXPECT_EQ(SettingsWord(o, 15), 0x57);
    ExpectPressOnTheRow(o.Shot("press-key"));
}

// The times (the entries' wallSeconds field; the wave journey's trail holds the file's seconds there)
// of the stretch in which `trail` first shows `screen` current (at or after entry from) until the
// request then first leaves it; -1 when not found.
std::pair<double, double> ScreenStretch(const Trail& trail, int32_t screen, int* from)
{
    const int arrive = FindArrival(trail, screen, *from);
    if (arrive < 0) return {-1.0, -1.0};
    for (int i = arrive; i < static_cast<int>(trail.size()); i++)
        if (trail[i].requested != screen || trail[i].current != screen) {
            *from = i;
            return {trail[arrive].wallSeconds, trail[i].wallSeconds};
        }
    return {-1.0, -1.0};
}

// The seconds of sound the device has mixed so far, which is where the wave backend's file stands;
// -1 without the device clock.
double MixedSeconds()
{
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return -1.0;
    static const auto getInteger64 =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    ALCint64SOFT ns = -1;
    if (getInteger64) getInteger64(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    return ns < 0 ? -1.0 : ns / 1e9;
}

TEST(Journey, QuickRaceOnTheWaveBackendIsLoudInTheRaceAndNearSilentOnPause)
{
    SKIP_UNLESS_RUNNABLE();
    // OpenAL Soft reads its backend and configuration when the game opens the device.
    const std::string wave = BuildPath("e2e/05_quick_race_wave.wav");
    const std::string conf = BuildPath("e2e/05_quick_race_wave.conf");
    std::filesystem::create_directories(BuildPath("e2e"));
    std::filesystem::remove(wave);
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[wave]\nfile = %s\n", wave.c_str());
    std::fclose(f);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);

    RunOptions options;
    options.folder = "05_quick_race_wave";
    options.journeys = {"05_quick_race", "quit_from_menu"};
    // Each frame's screens against the file's own time: on a busy machine the mixer can fall seconds
    // behind the wall clock and catch up later, so the run's wall time does not place the pause in the file.
    Trail mixed;
    double lagSeconds = 0.0;
    const auto start = std::chrono::steady_clock::now();
    options.onFrame = [&](int frame) {
        const double at = MixedSeconds();
        if (at < 0.0) return;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lagSeconds = std::max(lagSeconds, wall - at);
        mixed.push_back({frame, 0u, at, currentScreen.load(), requestedScreen.load(), loadPhase.load()});
    };
    const Outcome o = Play(options);
    ASSERT_TRUE(o.passed) << o.failure;
    ASSERT_FALSE(mixed.empty()) << "the device has no clock";

    Wave w;
    std::string error;
    ASSERT_TRUE(ReadWave(wave, &w, &error)) << error;
    int from = 0;
    const auto [pauseStart, pauseEnd] = ScreenStretch(mixed, ScreenPause, &from);
    const auto [raceStart, raceEnd] = ScreenStretch(mixed, ScreenRace, &from);
    ASSERT_GT(pauseStart, 0.0);
    ASSERT_GT(raceStart, 0.0);
    ASSERT_LT(raceEnd, w.Seconds()) << "the file is shorter than the run";
    // The pause after its arrival sounds, before the select sounds of "Continue"; the race after "Continue".
    const double paused = w.Rms(pauseStart + 1.5, pauseEnd - 0.2);
    const double racing = w.Rms(raceStart + 1.0, raceEnd - 0.3);
    std::printf("wave: race %.4f rms (%.1f..%.1f s), pause %.4f rms (%.1f..%.1f s), mixer up to %.2f s behind\n",
                racing, raceStart, raceEnd, paused, pauseStart, pauseEnd, lagSeconds);
    EXPECT_GT(racing, 0.01) << "the race is not loud";
    EXPECT_LT(paused, racing / 20.0) << "the pause screen is not near silent";
}

}  // namespace
}  // namespace journey
