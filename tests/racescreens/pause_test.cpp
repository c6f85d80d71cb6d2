// The pause screen over a real race on this thread: the race loaded by the worker's pass and started
// by the race-loading screen, one step drawn by the race frame, then Escape. The frozen race picture
// stays under the pause drum with its own glow faded in to 55 per cent; the race's sounds pause and
// "Continue" plays them again, a selection while a load runs does nothing.
#include <AL/al.h>

#include "hud/countdown.h"
#include "racescreens.h"

namespace {

using namespace racescreens;

struct RaceScreensPause : RaceScreensTest {
    void TearDown() override
    {
        // Out of the race again: the worker unloads it on the exit screen.
        for (auto& k : keyDown) k.store(0);
        requestedScreen = currentScreen = ScreenExitRace;
        loadPhase = LoadPhaseUnloadRace;
        ServeLoad(true);
        ShowScreen(ScreenMainMenu);
        RaceScreensTest::TearDown();
    }
};

// A quick race on route 1 loaded for real and started by the race-loading screen; then `steps` race
// steps, each drawn by a race frame. False when the worker did not load it.
bool StartRealRace(int steps)
{
    career.gameMode = GameModeQuickRace;
    career.quickRaceNumber = 1;
    career.quickRaceCar = 2;
    career.raceKind = career.raceKinds[0];
    LoadCatalogueCar(2);
    cityTraffic = 0;
    trafficCarCount = 0;
    ShowScreen(ScreenRaceLoading);
    loadPhase = LoadPhaseLoadRace;
    ServeLoad(true);
    if (loadPhase.load() != LoadPhaseRaceLoaded) return false;
    Pass();
    if (currentScreen.load() != ScreenRace) return false;
    for (int i = 0; i < steps; i++) {
        RunWorkerPass();   // the step, as the worker runs it while the previous one is drawn
        Pass();            // the race frame of that step
    }
    return true;
}

void PressEscape()
{
    KeyDown(0x1B);
    SysEvent e;
    while (SysPollEvent(&e)) WindowProc(e);
    HandleFixedKeys();
    KeyUp(0x1B);
}

// A rectangle texture's texels as floats (RGBA), rows bottom first.
std::vector<float> ReadRectangle(uint32_t texture, int width, int height)
{
    std::vector<float> texels(size_t(width) * height * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texels;
}

// What the pause pass should show over a menu box: the frozen picture with its glow added (as every
// menu pass shows the last picture), then the glow again at alpha a; means of r, g, b in 0..255.
std::array<double, 3> ExpectedOverBox(const std::vector<float>& picture, const std::vector<float>& glow, float a,
                                      float x0, float y0, float x1, float y1)
{
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = int(y0 * kHeight / 600.0f); y < int(y1 * kHeight / 600.0f); y++)
        for (int x = int(x0 * kWidth / 800.0f); x < int(x1 * kWidth / 800.0f); x++, n++) {
            const size_t p = 4 * (size_t(y) * kWidth + x);
            const size_t g = 4 * (size_t(y * 192 / kHeight) * 256 + x * 256 / kWidth);
            const float over = a * std::clamp(glow[g + 3], 0.0f, 1.0f);   // the colour's alpha times the glow's
            for (int c = 0; c < 3; c++) {
                const float glowC = std::clamp(glow[g + c], 0.0f, 1.0f);
                const float under = std::clamp(picture[p + c] + glow[g + c], 0.0f, 1.0f);
                sum[c] += 255.0 * (over * glowC + (1.0f - over) * under);
            }
        }
    for (double& v : sum) v /= n;
    return sum;
}

TEST_F(RaceScreensPause, TheFrozenRacePictureStaysUnderTheGlowThatFadesInWithTheScreen)
{
    ASSERT_TRUE(StartRealRace(3));
    const Picture race = ReadFrame();
    const std::vector<float> picture = ReadRectangle(compositeTexture, kWidth, kHeight);
    const std::vector<float> glow = ReadRectangle(postTextureA, 256, 192);

    PressEscape();
    ASSERT_EQ(currentScreen.load(), ScreenPause);
    ASSERT_EQ(screenFade, 0.0f);

    // Boxes clear of the drum's band (menu y 60 to 180), its title and the pointer.
    const float boxes[][4] = {{40, 200, 200, 300}, {600, 200, 780, 300}, {300, 380, 500, 560}, {40, 400, 200, 560},
                              {300, 5, 500, 50}};
    struct Step {
        float fade, alpha;
    };
    for (const Step s : {Step{0.0f, 0.0f}, Step{0.5f, 0.55f}, Step{1.0f, 0.55f}}) {
        SCOPED_TRACE(s.fade);
        screenFade = s.fade;
        Pass(0);
        const Picture pause = ReadFrame();
        for (const auto& b : boxes) {
            const auto shown = pause.MeanOverMenu(b[0], b[1], b[2], b[3]);
            const auto expected = ExpectedOverBox(picture, glow, s.alpha, b[0], b[1], b[2], b[3]);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(shown[c], expected[c], 3.0) << "box " << b[0] << "," << b[1] << " channel " << c;
        }
    }
    // Nothing drew over the race's picture: it is the one the race frame left.
    EXPECT_EQ(ReadRectangle(compositeTexture, kWidth, kHeight), picture);
    double lit = 0;
    for (const auto& b : boxes) lit += race.MeanOverMenu(b[0], b[1], b[2], b[3])[1];
    EXPECT_GT(lit, 20.0) << "the race picture is not black";
}

TEST_F(RaceScreensPause, ARaceLoadClearsAFlashTheRaceBeforeLeftOn)
{
    countdownFlash = 0.8f;   // the last race was left in the middle of a flash
    ASSERT_TRUE(StartRealRace(0));
    EXPECT_EQ(countdownFlash, 0.0f);
}

ALint StateOf(const SoundSource& s)
{
    ALint state = AL_INITIAL;
    if (s.source) alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state;
}

TEST_F(RaceScreensPause, PauseHoldsTheRaceSoundsAndContinuePlaysThemAgain)
{
    soundOn = 1;
    musicOn = 1;
    ASSERT_TRUE(StartRealRace(3));
    const SoundSource* const engines[] = {&playerEngineSounds[0], &playerEngineSounds[1], &playerEngineSounds[2],
                                          &rivalEngineSounds[0], &rivalEngineSounds[1], &rivalEngineSounds[2]};
    for (const SoundSource* s : engines) ASSERT_EQ(StateOf(*s), AL_PLAYING) << "the race runs its engines";
    ASSERT_EQ(StateOf(musicSource), AL_PLAYING);

    PressEscape();
    ASSERT_EQ(currentScreen.load(), ScreenPause);
    for (const SoundSource* s : engines) EXPECT_EQ(StateOf(*s), AL_PAUSED);
    EXPECT_EQ(StateOf(musicSource), AL_PAUSED);
    ASSERT_TRUE(SettleScreen());
    menuIndex = 0;   // "Continue"

    // While a load runs the selection does nothing.
    loadPhase = LoadPhaseLoadRace;
    KeyDown(0x0D);
    Pass();
    KeyUp(0x0D);
    Pass();
    EXPECT_EQ(requestedScreen.load(), ScreenPause);
    for (const SoundSource* s : engines) EXPECT_EQ(StateOf(*s), AL_PAUSED);
    EXPECT_EQ(StateOf(musicSource), AL_PAUSED);

    loadPhase = LoadPhaseIdle;
    KeyDown(0x0D);
    Pass();
    KeyUp(0x0D);
    EXPECT_EQ(requestedScreen.load(), ScreenRace);
    for (const SoundSource* s : engines) EXPECT_EQ(StateOf(*s), AL_PLAYING);
    EXPECT_EQ(StateOf(musicSource), AL_PLAYING);
}

}  // namespace
