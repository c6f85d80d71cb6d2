// The start countdown: its banners, flashes, beeps and the release of the race, by phase time, and a
// whole countdown run frame by frame through DrawStartCountdown.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "hud/countdown.h"
#include "racehud_gl.h"
#include "shell/sound.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(Countdown, BannersByPhaseTime)
{
    struct Case {
        float t;
        const char* text;  // nullptr: nothing shown
        float x, alpha, scale;
        int32_t colour;
    };
    const float s2 = std::sin(0.75f * kPi);
    const float sStart = 0.5f + 0.5f * std::sin(0.75f * kPi);
    const Case cases[] = {
        {7.0f, nullptr, 0, 0, 0, 0},
        {7.5f, nullptr, 0, 0, 0, 0},                      // windows are open at both ends
        {8.0f, "3", 400.0f, 1.0f, 3.0f, TextRed},         // full size and alpha at 8.0
        {9.0f, "2", 400.0f, 1.0f, 3.0f, TextRed},
        {9.25f, "2", 450.0f, std::sqrt(s2), 3.0f * s2, TextRed},
        {10.0f, "1", 400.0f, 1.0f, 3.0f, TextRed},
        {10.5f, nullptr, 0, 0, 0, 0},
        {11.5f, "Start!", 400.0f, 1.0f, 2.5f, TextGreen},
        {12.0f, "Start!", 450.0f, std::pow(sStart, 0.75f), 2.5f * sStart, TextGreen},
        {12.5f, nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        HudBanner b{};
        ASSERT_EQ(CountdownBannerAt(c.t, b), c.text != nullptr);
        if (!c.text) continue;
        EXPECT_STREQ(b.text, c.text);
        EXPECT_NEAR(b.x, c.x, 1e-3f);
        EXPECT_FLOAT_EQ(b.y, 365.0f);
        EXPECT_NEAR(b.alpha, c.alpha, 1e-4f);
        EXPECT_NEAR(b.scale, c.scale, 1e-4f);
        EXPECT_EQ(b.colour, c.colour);
    }
}

TEST(Countdown, FlashFallsFromOneInEachHalfSecondAndIsClearedInTheStartWindow)
{
    const struct {
        float t, previous, flash;
    } cases[] = {
        {7.9f, 0.3f, 0.3f},  {8.0f, 0.0f, 1.0f},  {8.25f, 0.0f, 1.0f - std::sin(0.25f * kPi)},
        {8.5f, 0.7f, 0.0f},  {8.7f, 0.4f, 0.4f},  {10.0f, 0.0f, 1.0f},
        {11.0f, 0.0f, 1.0f}, {10.7f, 0.6f, 0.0f}, {12.0f, 0.6f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(CountdownFlashAt(c.t, c.previous), c.flash, 1e-5f) << c.t;
}

TEST(Countdown, SoundsOnePerWindowAfterItsTime)
{
    const struct {
        float t;
        int32_t count, next, sound;
    } cases[] = {
        {7.85f, 0, 0, 0}, {7.95f, 0, 1, 1}, {8.2f, 1, 1, 0},  // the second beep waits for 8.9
        {8.95f, 1, 2, 1}, {9.95f, 2, 3, 1}, {10.95f, 3, 4, 2},
        {11.5f, 4, 4, 0}, {9.95f, 1, 1, 0},                   // a count behind its window stays
    };
    for (const auto& c : cases) {
        int32_t sound = -1;
        EXPECT_EQ(CountdownSoundAt(c.t, c.count, &sound), c.next) << c.t;
        EXPECT_EQ(sound, c.sound) << c.t;
    }
}

TEST(Countdown, ClockAdvancesReleasesAndEnds)
{
    const struct {
        float timer, step;
        uint8_t countdown;
        float timerAfter;
        uint8_t countdownAfter;
    } cases[] = {
        {7.0f, 1.0f, 1, 7.01f, 1},
        {7.0f, 9.4f, 1, 7.094f, 1},
        {7.0f, 9.5f, 1, 7.0f, 1},     // a long frame does not advance
        {10.995f, 1.0f, 1, 11.005f, 0},
        {11.0f, 0.0f, 1, 11.0f, 1},   // exactly 11 does not release
        {12.995f, 1.0f, 0, 0.0f, 0},  // past 13 the phase ends
    };
    for (const auto& c : cases) {
        racePhaseTimer = c.timer;
        raceCountdown = c.countdown;
        AdvanceStartCountdown(c.step);
        EXPECT_NEAR(racePhaseTimer.load(), c.timerAfter, 1e-4f) << c.timer << " " << c.step;
        EXPECT_EQ(raceCountdown.load(), c.countdownAfter) << c.timer << " " << c.step;
    }
}

class CountdownRun : public HudCanvas {};

// Runs DrawStartCountdown at 1/100 s a frame from the race load until the phase ends, logging the
// phase times at which each sound was counted and at which the race was released.
struct RunLog {
    std::vector<float> soundTimes;
    float releasedAt = -1.0f;
    int frames = 0;
};
RunLog RunCountdown()
{
    RunLog log;
    while (log.frames < 2000 && (raceCountdown.load() || racePhaseTimer.load() > 0.0f)) {
        const float t = racePhaseTimer.load();
        const int before = countdownBeepCount;
        DrawStartCountdown();
        if (countdownBeepCount != before) log.soundTimes.push_back(t);
        if (!raceCountdown.load() && log.releasedAt < 0.0f) log.releasedAt = t;
        log.frames++;
    }
    return log;
}

TEST_F(CountdownRun, BeepsAtTheirTimesAndReleasesPastElevenSeconds)
{
    const RunLog log = RunCountdown();
    ASSERT_EQ(log.soundTimes.size(), 4u);
    const float expected[] = {7.9f, 8.9f, 9.9f, 10.9f};
    for (int i = 0; i < 4; i++) {
        EXPECT_GT(log.soundTimes[i], expected[i]);
        EXPECT_LT(log.soundTimes[i], expected[i] + 0.0101f);
    }
    EXPECT_EQ(countdownBeepCount, 4);
    EXPECT_GT(log.releasedAt, 10.98f);
    EXPECT_LE(log.releasedAt, 11.0f);
    EXPECT_EQ(racePhaseTimer.load(), 0.0f);
    EXPECT_NEAR(log.frames, 600, 2);   // 7 s to 13 s at 1/100 s a frame
    EXPECT_EQ(countdownFlash, 0.0f);
}

TEST_F(CountdownRun, DrawsTheBannerAndLeavesTheProjectionAsItFoundIt)
{
    racePhaseTimer = 8.0f;   // "3" at x 400, full size
    DrawStartCountdown();
    canvas.Read();
    EXPECT_FALSE(canvas.IsBackground(400, 365));
    EXPECT_TRUE(canvas.IsBackground(400, 200));
    GLint depth = 0;
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// The beeps are heard only with sound on; the count rises either way.
TEST_F(CountdownRun, SoundOffStaysSilentButCounts)
{
    if (!OpenAudioDevice()) GTEST_SKIP() << "no audio device";
    menuSound9.Load("base/sound/menu9.wav", false);
    menuSound10.Load("base/sound/menu10.wav", false);
    auto playing = [](const SoundSource& s) {
        ALint v = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &v);
        return v == AL_PLAYING;
    };
    for (uint8_t on : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(on));
        ResetRacePhase();
        soundOn = on;
        racePhaseTimer = 7.895f;
        DrawStartCountdown();
        DrawStartCountdown();   // 7.905: the first beep
        EXPECT_EQ(countdownBeepCount, 1);
        EXPECT_EQ(playing(menuSound9), on == 1);
        racePhaseTimer = 10.905f;
        countdownBeepCount = 3;
        DrawStartCountdown();   // the start sound
        EXPECT_EQ(countdownBeepCount, 4);
        EXPECT_EQ(playing(menuSound10), on == 1);
    }
    soundOn = 0;
    menuSound9.Release();
    menuSound10.Release();
    CloseAudioDevice();
}

}  // namespace
