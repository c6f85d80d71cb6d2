// What the main menu, the option screens and the controls screen print and set.
#include <gtest/gtest.h>

#include "menus_text_fixture.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/drivetrain.h"

namespace {

using menus::RunBlock;
using menus::TextAt;

// The controls screen names exactly the keys the key capture accepts.
TEST(KeyBindingNames, ANameExactlyForEveryCodeTheCaptureAccepts)
{
    // An empty string stands for "no name", so the test works both ways: a key that can be
    // captured must have a name, and one that can't must have none. A key added to only one of the
    // two functions fails here.
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_EQ(*KeyBindingName(vk) != 0, IsCaptureKey(vk)) << "code " << vk;
    EXPECT_STREQ(KeyBindingName(0x70), "");  // F1
    // Codes just outside 0 to 255 must give the empty string and never index a table.
    EXPECT_STREQ(KeyBindingName(-1), "");
    EXPECT_STREQ(KeyBindingName(256), "");

    // Letter names carry a trailing space, which is part of the printed text and has to be matched
    // exactly.
    const struct {
        int vk;
        const char* name;
    } names[] = {
        {65, "A "}, {90, "Z "}, {16, "shift"}, {17, "ctrl"}, {32, "space"}, {186, ";"}, {188, ","},
        {190, "."}, {191, "/"}, {219, "["}, {221, "]"}, {222, "'"}, {37, "left"}, {38, "up"},
        {39, "right"}, {40, "down"},
    };
    for (const auto& n : names)
        EXPECT_STREQ(KeyBindingName(n.vk), n.name) << "code " << n.vk;
}

// Fixture for option screens, whose state lives in globals. The language is fixed because the
// tests compare exact printed text, and the capture and changed flags are cleared at both ends
// since they alter what the screens print.
class MenuScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEXT_GAME();
        settingsChanged = 0;
        keyCaptureActive = 0;
        optionRow = 0;
        uiLanguage = 1;
    }
    void TearDown() override
    {
        settingsChanged = 0;
        keyCaptureActive = 0;
    }
};

TEST_F(MenuScreens, TheControlsScreenShowsKeyNamesAndPressOnlyOnTheCapturingRow)
{
    // Each row covers a different case: 0x25 is the left arrow, 0x70 is F1, which has no name,
    // 0xBA is the semicolon and 0x20 is space. The A in row 2 is hidden while that row captures a
    // key.
    const int32_t bindings[kDrivingKeyCount] = {0x25, 0x70, 'A', 0xBA, 0x20};
    for (int r = 0; r < kDrivingKeyCount; ++r)
        liveKeyBindings[r] = bindings[r];
    keyCaptureActive = 1;
    optionRow = 2;
    auto printed = RunBlock(ScreenControls, RunControlsScreen);
    const char* expected[kDrivingKeyCount] = {"left", nullptr, "Press", ";", "space"};
    const char* labels[kDrivingKeyCount] = {"Steer Left:", "Steer Right:", "Accel:", "Brake:", "Nitro:"};
    for (int r = 0; r < kDrivingKeyCount; ++r) {
        // Rows are 40 units apart from 417 downwards, so row 2 is at 337. The label is printed one
        // unit higher than its value, and TextAt allows only 0.01 of difference.
        const float y = 417.0f - 40.0f * float(r);
        const PrintedText* label = TextAt(printed, 191.0f, y + 1.0f);
        ASSERT_NE(label, nullptr) << "row " << r;
        EXPECT_EQ(label->text, labels[r]);
        const PrintedText* value = TextAt(printed, 524.0f, y);
        if (!expected[r]) {
            EXPECT_EQ(value, nullptr) << "an unnamed key shows no value, row " << r;
            continue;
        }
        ASSERT_NE(value, nullptr) << "row " << r;
        EXPECT_EQ(value->text, expected[r]);
        EXPECT_EQ(value->font, 2);
        EXPECT_FLOAT_EQ(value->scale, 0.65f);
        EXPECT_EQ(value->align, TextAlignCentre);
    }
    ASSERT_NE(TextAt(printed, 552.0f, 453.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 552.0f, 453.0f)->text, "Controls");

    // optionRow is still 2, so this shows that "Press" depends on the capture flag and not on the
    // selected row alone.
    keyCaptureActive = 0;
    printed = RunBlock(ScreenControls, RunControlsScreen);
    ASSERT_NE(TextAt(printed, 524.0f, 337.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 524.0f, 337.0f)->text, "A ");
    EXPECT_EQ(menus::CountText(printed, "Press"), 0);
}

// The anti-aliasing row is run once for each sample count, then all seven rows are checked in one
// more run. Compression set to 3 still reads "On", so that row doesn't require exactly 1.
TEST_F(MenuScreens, TheGraphicsRowsShowTheirValuesAndNothingForAnUnknownOne)
{
    resolutionEditIndex = 9;
    carReflection = 2;
    cityTraffic = 0;
    motionBlur = 1;
    textureCompression = 3;
    blurSmoke = 0;
    const struct {
        int32_t samples;
        // 2 and 16 are plausible sample counts that the screen has no text for, so the value is
        // left out and no wrong one is shown.
        const char* shown;
    } aa[] = {{0, "Off"}, {4, "4xAA"}, {8, "8xAA"}, {2, nullptr}, {16, nullptr}};
    for (const auto& c : aa) {
        pendingAntiAliasSamples = c.samples;
        const auto printed = RunBlock(ScreenGraphics, RunGraphicsScreen);
        const PrintedText* value = TextAt(printed, 524.0f, 377.0f);
        if (!c.shown) {
            EXPECT_EQ(value, nullptr) << c.samples << " samples";
            continue;
        }
        ASSERT_NE(value, nullptr) << c.samples << " samples";
        EXPECT_EQ(value->text, c.shown);
    }
    const auto printed = RunBlock(ScreenGraphics, RunGraphicsScreen);
    // The null value means that only the label is checked here. The loop above leaves 16 samples
    // pending, so that row prints no value in this run.
    const char* rows[7][2] = {{"Display Resolution:", "1920x1200"}, {"Anti Aliasing:", nullptr},
                              {"Car reflection:", "Max"},         {"City traffic:", "Off"},
                              {"Motion blur:", "On"},             {"Compression textures:", "On"},
                              {"Blur Smoke:", "No"}};
    for (int r = 0; r < 7; ++r) {
        const float y = 417.0f - 40.0f * float(r);
        ASSERT_NE(TextAt(printed, 191.0f, y + 1.0f), nullptr) << "row " << r;
        EXPECT_EQ(TextAt(printed, 191.0f, y + 1.0f)->text, rows[r][0]);
        if (rows[r][1]) {
            ASSERT_NE(TextAt(printed, 524.0f, y), nullptr) << "row " << r;
            EXPECT_EQ(TextAt(printed, 524.0f, y)->text, rows[r][1]);
        }
    }
    // Index 9 above was the last valid mode, so 10 is the first one past the table.
    resolutionEditIndex = 10;  // outside the ten modes
    EXPECT_EQ(TextAt(RunBlock(ScreenGraphics, RunGraphicsScreen), 524.0f, 417.0f), nullptr);
    // TearDown resets only the changed and capture flags, so the test sets these globals back
    // itself, or later tests would run with its values.
    resolutionEditIndex = 0;
    pendingAntiAliasSamples = 0;
    textureCompression = 0;
    motionBlur = 0;
    carReflection = 1;
    cityTraffic = 1;
}

// The notice that a change needs a new start is printed on both option screens only while it applies.
TEST_F(MenuScreens, TheRestartNoticeShowsOnlyWhileSettingsChanged)
{
    const std::string notice = "Changes will be applied after reload the game!";
    // Both screens are run with the flag off and then on, so the notice has to follow the flag at
    // each run and not stay from an earlier one.
    for (auto [screen, block] : {std::pair<int32_t, void (*)()>{ScreenGraphics, RunGraphicsScreen}, {ScreenSound, RunSoundScreen}}) {
        settingsChanged = 0;
        EXPECT_EQ(menus::CountText(RunBlock(screen, block), notice), 0) << "screen " << screen;
        settingsChanged = 1;
        const auto printed = RunBlock(screen, block);
        EXPECT_EQ(menus::CountText(printed, notice), 1) << "screen " << screen;
        const PrintedText* sign = TextAt(printed, 90.0f, 49.0f);
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text, "!");
    }
    settingsChanged = 0;
}

TEST_F(MenuScreens, TheMainMenuLeavesFullRatingsForTheRaceThatFollows)
{
    // Three different values below 1 are set first, so a rating the menu failed to reset would be
    // seen. The car market writes the same globals from the car it shows, and without this reset
    // they would stay in force after leaving it.
    enginePower = 0.75f;
    speedRating = 0.3f;
    handlingRating = 0.4f;
    RunBlock(ScreenMainMenu, RunMainMenuScreen);
    EXPECT_FLOAT_EQ(enginePower, 1.0f);
    EXPECT_FLOAT_EQ(speedRating, 1.0f);
    EXPECT_FLOAT_EQ(handlingRating, 1.0f);
}

}  // namespace
