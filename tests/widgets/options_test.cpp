// The option rows called pass by pass as the graphics and sound screens call them: the focus from
// keys and pointer, every row change, the display modes, the restart mark and the saved file.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include "widget_game.h"

using namespace widgets;

namespace {

// The same Windows virtual-key codes as in the drum tests.
constexpr int kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// The switches of a screen in the screen's order: row r's left switch 5 + 2r at x 455, right 6 + 2r
// at x 595, at y 417 - 40 r.
void DrawSwitches(int rows)
{
    // Row 0 uses slots 5 and 6, and row 6 of the graphics screen uses 17 and 18. The tests find a
    // switch by this numbering, for instance slot 8 as the right one of row 1.
    for (int r = 0; r < rows; ++r) {
        // This y counts upwards while menuCursorY counts downwards from 600. Row 3 lies at 297, so
        // a pointer meant for it needs 600 - 297 = 303.
        const float y = 417.0f - 40.0f * r;
        DrawOptionSwitch(455.0f, y, 5 + 2 * r, false);
        DrawOptionSwitch(595.0f, y, 6 + 2 * r, true);
    }
}

// One pass of the seven graphics rows. The cursor is drawn before the switches, so they work with
// the focus that this same pass has settled.
void GraphicsPass()
{
    Pass([] {
        DrawOptionCursor(1.0f);
        DrawSwitches(7);
    });
}

// The same order for the three rows of the sound screen.
void SoundPass()
{
    Pass([] {
        DrawOptionCursor(1.0f);
        DrawSwitches(3);
    });
}

// One press of a key on a screen: held for a pass, then released for a pass.
void Press(int key, void (*pass)())
{
    Hold(key, true);
    pass();
    // The pass with the key up ends the press, so another call counts as a new press and not as a
    // key still held.
    Hold(key, false);
    pass();
}

// Replaces the display modes on offer. It takes at most ten pairs, the size of the local list.
void SetModes(std::initializer_list<std::pair<int, int>> modes)
{
    int list[10][2];
    int n = 0;
    for (auto [w, h] : modes) {
        list[n][0] = w;
        list[n][1] = h;
        ++n;
    }
    SysTestSetDisplayModes(list, n);
}

// Offers just the size of the test window again; tests that change the modes call it before they
// end.
void RestoreModes() { SetModes({{fegame::kWidth, fegame::kHeight}}); }

}  // namespace

// Every case focuses one row, sets its starting value and presses a key once. Besides the new
// value it checks whether a restart is marked, which of these rows only texture compression does.
TEST(OptionRows, GraphicsRowsChangeTheirSettingOnLeftAndRight)
{
    REQUIRE_FRONTEND_GAME();
    // In both traffic cases the car count ends equal to the new setting, 2 at 2 and 0 at 0, even
    // though the second starts from 4 cars.
    struct Case {
        const char* why;
        int32_t row;
        int key;
        std::function<void()> before;
        std::function<void()> check;
    } cases[] = {
        {"traffic Left at Off wraps to Max, one car per step", 3, kLeft, [] { cityTraffic = 0; trafficCarCount = 0; },
         [] { EXPECT_EQ(cityTraffic, 2); EXPECT_EQ(trafficCarCount, 2); EXPECT_EQ(settingsChanged, 0); }},
        {"traffic Right at Max wraps to Off", 3, kRight, [] { cityTraffic = 2; trafficCarCount = 4; },
         [] { EXPECT_EQ(cityTraffic, 0); EXPECT_EQ(trafficCarCount, 0); }},
        {"reflection Right", 2, kRight, [] { carReflection = 1; }, [] { EXPECT_EQ(carReflection, 2); }},
        {"reflection Left at Min wraps", 2, kLeft, [] { carReflection = 0; }, [] { EXPECT_EQ(carReflection, 2); }},
        {"motion blur", 4, kLeft, [] { motionBlur = 0; }, [] { EXPECT_EQ(motionBlur, 1); EXPECT_EQ(settingsChanged, 0); }},
        {"texture compression needs a restart", 5, kRight, [] { textureCompression = 1; },
         [] { EXPECT_EQ(textureCompression, 0); EXPECT_EQ(settingsChanged, 1); }},
        {"smoke blur", 6, kRight, [] { blurSmoke = 1; }, [] { EXPECT_EQ(blurSmoke, 0); EXPECT_EQ(settingsChanged, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(ScreenGraphics);
        // Cleared for each case, so a mark left by the texture compression row cannot pass for one
        // made by the next.
        settingsChanged = 0;
        optionRow = c.row;
        c.before();
        Press(c.key, GraphicsPass);
        c.check();
        // Left and Right change the value but must not move the focus.
        EXPECT_EQ(optionRow, c.row);
    }
    settingsChanged = 0;
}

TEST(OptionRows, AntiAliasingCyclesBothWaysAndMarksARestart)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        int key;
        // The first entry is the starting value and the others are expected after one press each,
        // so three presses close the circle.
        std::vector<int32_t> cycle;
    } cases[] = {{kLeft, {0, 8, 4, 0}}, {kRight, {0, 4, 8, 0}}};
    for (const Case& c : cases) {
        SettleOn(ScreenGraphics);
        optionRow = 1;
        settingsChanged = 0;
        // The row edits this pending value; antiAliasSamples is what the program is running with.
        pendingAntiAliasSamples = c.cycle[0];
        for (size_t k = 1; k < c.cycle.size(); ++k) {
            Press(c.key, GraphicsPass);
            EXPECT_EQ(pendingAntiAliasSamples, c.cycle[k]) << "press " << k;
            // The mark is cleared only once per direction, so the later presses check that it
            // stays set, even when the choice comes back to where it began.
            EXPECT_EQ(settingsChanged, 1);
        }
        EXPECT_EQ(antiAliasSamples, 0) << "the running value waits for the next start";
    }
    settingsChanged = 0;
}

// The index runs over the whole displayModes table, but a step must land on an entry that is on
// offer. With 1024 x 768 and 1920 x 1080 offered, Right goes from 0 straight to 8 and then wraps
// to 0.
TEST(OptionRows, ResolutionStepsOnlyThroughOfferedModes)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        std::vector<std::pair<int, int>> modes;
        int32_t start;
        std::vector<int> keys;
        std::vector<int32_t> indices;  // resolutionEditIndex after each press
    } cases[] = {
        {"two modes, both ways with the wrap", {{1024, 768}, {1920, 1080}}, 0, {kRight, kRight, kLeft, kLeft},
         {8, 0, 8, 0}},
        {"only the current mode", {{1280, 960}}, 2, {kRight, kLeft}, {2, 2}},
        {"no mode at all: nothing changes", {}, 3, {kRight, kLeft}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(ScreenGraphics);
        int list[10][2];
        for (size_t k = 0; k < c.modes.size(); ++k) {
            list[k][0] = c.modes[k].first;
            list[k][1] = c.modes[k].second;
        }
        SysTestSetDisplayModes(list, int(c.modes.size()));
        resolutionEditIndex = c.start;
        // The size starts in agreement with the index, so the comparison after each press also
        // holds where no step is possible.
        screenWidth = displayModes[c.start].width;
        screenHeight = displayModes[c.start].height;
        resolutionEdited = 0;
        settingsChanged = 0;
        for (size_t k = 0; k < c.keys.size(); ++k) {
            // No row is chosen here: the presses rely on SettleOn leaving the focus on row 0.
            Press(c.keys[k], GraphicsPass);
            EXPECT_EQ(resolutionEditIndex, c.indices[k]) << "press " << k;
            EXPECT_EQ(screenWidth, displayModes[c.indices[k]].width);
            EXPECT_EQ(screenHeight, displayModes[c.indices[k]].height);
        }
        // The flag is expected in every case, also when the index could not move.
        EXPECT_EQ(resolutionEdited, 1);
        EXPECT_EQ(settingsChanged, 0) << "only Accept marks a new resolution";
    }
    // The modes and the screen size are shared with the other tests, so both go back to those of
    // the test window.
    RestoreModes();
    screenWidth = fegame::kWidth;
    screenHeight = fegame::kHeight;
}

// Works through the three sound rows in an order that lets each effect be seen alone: the music
// stops and starts with its switch, EAX marks a restart, and the main sound switch decides which
// presses are heard.
TEST(OptionRows, SoundRowsToggleAndTheMusicFollowsAtOnce)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenSound);
    // A real track has to be playing first, since the test asks the source itself and not just the
    // setting.
    musicSource.Load("base/music/menu.wav", true);
    musicOn = 1;
    musicSource.Play();
    settingsChanged = 0;

    optionRow = 1;
    Press(kLeft, SoundPass);
    EXPECT_EQ(musicOn, 0);
    EXPECT_FALSE(musicSource.IsPlaying());
    Press(kRight, SoundPass);
    EXPECT_EQ(musicOn, 1);
    EXPECT_TRUE(musicSource.IsPlaying());

    optionRow = 2;
    // Starts from off, so one press must turn it on and set the mark cleared at the top.
    eaxOn = 0;
    Press(kRight, SoundPass);
    EXPECT_EQ(eaxOn, 1);
    EXPECT_EQ(settingsChanged, 1);

    // Sound must be on at this point, because one press is expected to turn it off.
    optionRow = 0;
    Press(kRight, SoundPass);
    EXPECT_EQ(soundOn, 0);
    // Clears the sounds of the press before, so only the one that turns sound back on is judged.
    fegame::RewindSounds();
    Press(kLeft, SoundPass);
    EXPECT_EQ(soundOn, 1);
    EXPECT_FALSE(fegame::WasPlayed(menuSound1)) << "the press that turns sound on was made with sound off";

    // The source is shared, so it is stopped and released before the next test.
    musicSource.Stop();
    musicSource.Release();
    musicOn = 0;
    eaxOn = 0;
    settingsChanged = 0;
}

// The last row depends on the screen: 6 for graphics, 2 for sound and 4 for controls. A press at
// an end keeps the focus but still sounds, whereas during key capture it does neither.
TEST(OptionRows, UpAndDownMoveTheFocusWithinTheScreensRows)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        int32_t screen, start;
        int key;
        bool capture;
        int32_t row;
        bool sound;
    } cases[] = {
        {"Up on row 0 stays and still sounds", ScreenGraphics, 0, kUp, false, 0, true},
        {"Down", ScreenGraphics, 2, kDown, false, 3, true},
        {"Down on the graphics screen's last row", ScreenGraphics, 6, kDown, false, 6, true},
        {"Down on the sound screen's last row", ScreenSound, 2, kDown, false, 2, true},
        {"Down on the controls screen's last row", ScreenControls, 4, kDown, false, 4, true},
        {"key capture holds the focus", ScreenControls, 1, kDown, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(c.screen);
        optionRow = c.start;
        keyCaptureActive = c.capture;
        fegame::RewindSounds();
        Hold(c.key, true);
        // Only the cursor is drawn, so any sound or change of focus comes from it and not from a
        // switch.
        Pass([] { DrawOptionCursor(1.0f); });
        Hold(c.key, false);
        // Capture is switched off again before the checks, so it cannot reach the next case.
        keyCaptureActive = 0;
        EXPECT_EQ(optionRow, c.row);
        EXPECT_EQ(fegame::WasPlayed(menuSound3), c.sound);
    }
}

// The pointer's y is turned round before it meets the rows: 340 becomes 260, close to row 4 at
// 257, and 203 becomes 397, midway between row 0 at 417 and row 1 at 377.
TEST(OptionRows, APointerGivesTheFocusOnlyAfterItMoved)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        int32_t screen;
        int x, y;
        bool moved;
        int32_t row;
    } cases[] = {
        {"row 4 of the graphics screen", ScreenGraphics, 400, 340, true, 4},
        {"a resting pointer", ScreenGraphics, 400, 340, false, 0},
        {"row 4's box is not on the sound screen", ScreenSound, 400, 340, true, 0},
        {"the gap between rows 0 and 1", ScreenGraphics, 400, 203, true, 0},
        {"the boundary is strict", ScreenGraphics, 658, 230, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(c.screen);
        menuCursorX = c.x;
        menuCursorY = c.y;
        mouseMoved = c.moved;
        Pass([] { DrawOptionCursor(1.0f); });
        EXPECT_EQ(optionRow, c.row);
        if (c.moved) {
            // Row 0 can stand for "no row took the focus" because the focus starts there and no
            // case points at it.
            EXPECT_EQ(mouseMoved == 0, c.row != 0) << "only a row that takes the focus clears the mark";
        }
    }
}

// Plays one click twice. The first time the focus is elsewhere and neither row may change; then a
// pointer movement brings the focus over and the same click works.
TEST(OptionRows, AClickOnAnUnfocusedRowOnlySounds)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenGraphics);
    cityTraffic = 1;
    carReflection = 1;
    optionRow = 2;
    // The pointer rests on row 3's right switch; Up had moved the focus to row 2.
    menuCursorX = 595;
    // Row 3 lies at 417 - 120 = 297, turned into the pointer's downward count.
    menuCursorY = 600 - 297;
    fegame::RewindSounds();
    leftButtonDown = 1;
    GraphicsPass();
    leftButtonDown = 0;
    GraphicsPass();
    EXPECT_TRUE(fegame::WasPlayed(menuSound1));
    EXPECT_EQ(cityTraffic, 1);
    // Row 2 has the focus but not the pointer, so it must not take the click either.
    EXPECT_EQ(carReflection, 1);
    EXPECT_EQ(inputLatch, 0) << "an unfocused switch sets no latch";

    // Moving the pointer gives the row the focus; the next click changes it.
    mouseMoved = 1;
    // A pass without the button, in which the movement alone hands over the focus.
    GraphicsPass();
    EXPECT_EQ(optionRow, 3);
    leftButtonDown = 1;
    GraphicsPass();
    EXPECT_EQ(cityTraffic, 2);
    EXPECT_EQ(leftButtonDown, 0) << "a held button must be pressed again";
    // One more pass without a new press: traffic must stay at 2 and not wrap on to 0.
    GraphicsPass();
    EXPECT_EQ(cityTraffic, 2);
}

TEST(OptionRows, SwitchesTakeKeysEvenWhileTheScreenFades)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenGraphics);
    // Well short of a fully shown screen, yet the key press has to count.
    screenFade = 0.3f;
    optionRow = 4;
    motionBlur = 0;
    Press(kRight, GraphicsPass);
    EXPECT_EQ(motionBlur, 1);
    // But not while another screen is asked for.
    requestedScreen = ScreenOptions;
    // A press that was accepted would switch the blur back to 0, so the 1 below shows that it was
    // ignored.
    Press(kRight, GraphicsPass);
    EXPECT_EQ(motionBlur, 1);
}

// Slot 8 is the right switch of row 1, at x 595 and y 377. The pointer enters it, stays and
// leaves, and the sound, the flag and the zoom are followed through all three.
TEST(OptionRows, HoverSoundsOnceAndZoomsTheSwitch)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenGraphics);
    widgetAnim[8] = 3.0f;  // left there by the quit screen's button of the same slot
    menuCursorX = 595;
    menuCursorY = 600 - 377;
    garageDragAllowed = 1;
    fegame::RewindSounds();
    GraphicsPass();
    EXPECT_TRUE(fegame::WasPlayed(menuSound2));
    EXPECT_EQ(menuHoverFlags[8], 1);
    EXPECT_EQ(garageDragAllowed, 0);
    // A zoom far above the switch's own limit must be cut down within the first pass, not eased
    // down from 3.
    EXPECT_LE(widgetAnim[8], 1.12f);
    fegame::RewindSounds();
    for (int pass = 0; pass < 20; ++pass) GraphicsPass();
    EXPECT_FALSE(fegame::WasPlayed(menuSound2)) << "only on entry";
    EXPECT_FLOAT_EQ(widgetAnim[8], 1.12f);
    menuCursorY = 5;
    // Enough passes for the zoom to ease from 1.12 back to exactly 1.
    for (int pass = 0; pass < 40; ++pass) GraphicsPass();
    EXPECT_EQ(menuHoverFlags[8], 0);
    EXPECT_FLOAT_EQ(widgetAnim[8], 1.0f);
}

// Saves twice into a temporary home directory and reads single words back from the file. The first
// save has an edited resolution but no restart mark, so the stored index wins; the second has the
// mark and keeps the edit.
TEST(OptionRows, TheSettingsFileKeepsAResolutionOnlyWithARestartMark)
{
    REQUIRE_FRONTEND_GAME();
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "vt_widgets_home";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Redirected before anything is saved, so the settings of whoever runs the test stay
    // untouched.
    setenv("HOME", home.c_str(), 1);
    // By the XDG convention this variable would override a configuration path under HOME.
    unsetenv("XDG_CONFIG_HOME");
    // Reads the word at byte 4 * word, so word 12 starts at byte 48. A missing or too short file
    // gives 0.
    auto savedWord = [](int word) {
        std::ifstream in(UserSettingsPath(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        int32_t v = 0;
        if (bytes.size() >= size_t(4 * word + 4)) std::memcpy(&v, &bytes[4 * word], 4);
        return v;
    };

    SettleOn(ScreenGraphics);
    // These two sizes are entries 0 and 2 of the display mode table, so one step right from 0
    // gives 2.
    SetModes({{1024, 768}, {1280, 960}});
    resolutionIndex = 0;
    resolutionEditIndex = 0;
    antiAliasSamples = 0;
    pendingAntiAliasSamples = 0;
    settingsChanged = 0;
    Press(kRight, GraphicsPass);  // row 0: 1280 x 960, without Accept
    ASSERT_EQ(resolutionEditIndex, 2);
    SaveSettings();
    EXPECT_EQ(savedWord(0), 0) << "the edited size falls back to the stored index";
    EXPECT_EQ(screenWidth, 1024);

    // The first save put the size back to 1024 wide, so the edit is restored by hand before the
    // marked save.
    screenWidth = 1280;
    screenHeight = 960;
    optionRow = 1;
    Press(kRight, GraphicsPass);  // anti-aliasing 4 marks the restart
    SaveSettings();
    EXPECT_EQ(savedWord(0), 2);
    EXPECT_EQ(savedWord(12), 4);

    settingsChanged = 0;
    resolutionIndex = 0;
    antiAliasSamples = 0;
    screenWidth = fegame::kWidth;
    screenHeight = fegame::kHeight;
    RestoreModes();
    setenv("HOME", oldHome.c_str(), 1);
    std::filesystem::remove_all(home);
}

// Compares the brightness of two small strips before and after one press of Down. They lie around
// y 417 and y 377, the heights of rows 0 and 1, so the bar must brighten one and leave the other.
TEST(OptionRows, ScreenshotFocusBarFollowsDown)
{
    REQUIRE_FRONTEND_GAME();
    fegame::SkipGarageScene(true);
    fegame::ShowScreen(ScreenGraphics);
    optionRow = 0;
    fegame::Passes(2);
    // The bar between the labels and the left switches, on rows 0 and 1.
    auto rows = [] {
        // Both strips come from a single frame, so they show the same moment.
        const fegame::Picture f = fegame::ReadFrame();
        return std::pair{Brightness(f, 355, 410, 430, 424), Brightness(f, 355, 370, 430, 384)};
    };
    const auto [row0Before, row1Before] = rows();
    // Goes through the full frontend pass with its own key calls, not the direct row calls used in
    // the other tests.
    fegame::KeyDown(0x28);
    fegame::Pass();
    fegame::KeyUp(0x28);
    fegame::Pass();
    const auto [row0After, row1After] = rows();
    fegame::SkipGarageScene(false);
    EXPECT_EQ(optionRow, 1);
    // The margin of 15 keeps small differences in the background from passing for the bar.
    EXPECT_GT(row0Before, row1Before + 15.0) << row0Before << " vs " << row1Before;
    EXPECT_GT(row1After, row0After + 15.0) << row1After << " vs " << row0After;
}
