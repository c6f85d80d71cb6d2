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

// The glow (256 x 192, linearly filtered, clamped at its edges) as the window pixel (x, y) samples it.
std::array<float, 4> GlowAt(const std::vector<float>& glow, int x, int y)
{
    const float u = (x + 0.5f) * 256.0f / kWidth - 0.5f, v = (y + 0.5f) * 192.0f / kHeight - 0.5f;
    const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
    const float fu = u - u0, fv = v - v0;
    std::array<float, 4> out{};
    for (int k = 0; k < 4; k++) {
        const int tu = std::clamp(u0 + (k & 1), 0, 255), tv = std::clamp(v0 + (k >> 1), 0, 191);
        const float w = ((k & 1) ? fu : 1.0f - fu) * ((k >> 1) ? fv : 1.0f - fv);
        for (int c = 0; c < 4; c++) out[c] += w * glow[4 * (size_t(tv) * 256 + tu) + c];
    }
    return out;
}

// Means of r, g, b (0..255) over a menu box of what the pause pass should show: the picture under
// the overlay with the glow over it at alpha a (times the glow's own alpha).
std::array<double, 3> ExpectedOverBox(const Picture& under, const std::vector<float>& glow, float a, const float (&b)[4])
{
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = int(b[1] * kHeight / 600.0f); y < int(b[3] * kHeight / 600.0f); y++)
        for (int x = int(b[0] * kWidth / 800.0f); x < int(b[2] * kWidth / 800.0f); x++, n++) {
            const std::array<float, 4> g = GlowAt(glow, x, y);
            const float over = a * std::clamp(g[3], 0.0f, 1.0f);
            for (int c = 0; c < 3; c++)
                sum[c] += over * 255.0f * std::clamp(g[c], 0.0f, 1.0f) + (1.0f - over) * under.At(x, y)[c];
        }
    for (double& v : sum) v /= n;
    return sum;
}

// The picture every menu pass shows under its screen when no garage is drawn: the last composite with
// its glow added; means over a menu box.
std::array<double, 3> CompositeOverBox(const std::vector<float>& composite, const std::vector<float>& glow,
                                       const float (&b)[4])
{
    std::array<double, 3> sum{0, 0, 0};
    int n = 0;
    for (int y = int(b[1] * kHeight / 600.0f); y < int(b[3] * kHeight / 600.0f); y++)
        for (int x = int(b[0] * kWidth / 800.0f); x < int(b[2] * kWidth / 800.0f); x++, n++) {
            const std::array<float, 4> g = GlowAt(glow, x, y);
            for (int c = 0; c < 3; c++)
                sum[c] += 255.0f * std::clamp(composite[4 * (size_t(y) * kWidth + x) + c] + g[c], 0.0f, 1.0f);
        }
    for (double& v : sum) v /= n;
    return sum;
}

TEST_F(RaceScreensPause, TheFrozenRacePictureStaysUnderTheGlowThatFadesInWithTheScreen)
{
    ASSERT_TRUE(StartRealRace(3));
    const Picture race = ReadFrame();
    const std::vector<float> composite = ReadRectangle(compositeTexture, kWidth, kHeight);
    const std::vector<float> glow = ReadRectangle(postTextureA, 256, 192);

    PressEscape();
    ASSERT_EQ(currentScreen.load(), ScreenPause);
    ASSERT_EQ(screenFade, 0.0f);

    // Boxes clear of the drum's band (menu y 60 to 180), its title and the pointer.
    const float boxes[][4] = {{40, 200, 200, 300}, {600, 200, 780, 300}, {300, 380, 500, 560}, {40, 400, 200, 560},
                              {300, 5, 500, 50}};

    // At fade 0 the overlay is clear: the race's own picture shows, not the garage.
    Pass(0);
    const Picture clear = ReadFrame();
    for (const auto& b : boxes) {
        const auto shown = clear.MeanOverMenu(b[0], b[1], b[2], b[3]);
        const auto expected = CompositeOverBox(composite, glow, b);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(shown[c], expected[c], 6.0) << "box " << b[0] << "," << b[1];
    }
    // The glow over it reaches 55 per cent at fade 0.5 and stays there.
    for (const float fade : {0.5f, 1.0f}) {
        SCOPED_TRACE(fade);
        screenFade = fade;
        Pass(0);
        const Picture pause = ReadFrame();
        for (const auto& b : boxes) {
            const auto shown = pause.MeanOverMenu(b[0], b[1], b[2], b[3]);
            const auto expected = ExpectedOverBox(clear, glow, 0.55f, b);
            const auto unchanged = clear.MeanOverMenu(b[0], b[1], b[2], b[3]);
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(shown[c], expected[c], 2.0) << "box " << b[0] << "," << b[1] << " channel " << c;
                EXPECT_GT(std::abs(shown[c] - unchanged[c]), 4.0) << "box " << b[0] << "," << b[1] << " channel " << c;
            }
        }
    }
    // Nothing drew over the race's picture: it is the one the race frame left.
    EXPECT_EQ(ReadRectangle(compositeTexture, kWidth, kHeight), composite);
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
