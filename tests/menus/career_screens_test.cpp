// The name entry's typed letters, the race information rows and map, the cards' texts and the
// market's shown ratings.
#include <gtest/gtest.h>

#include <cstring>

#include "assets/route.h"
#include "hud/routemap.h"
#include "menus_text_fixture.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivetrain.h"

namespace {

using menus::RunBlock;
using menus::TextAt;

// Puts the text and its length into the career separately, so a case can make them disagree, such
// as seven letters with a length of 40. At most kPlayerNameSize bytes are copied, and a name that
// fills them all has no terminating zero.
void SetName(const char* name, int32_t length)
{
    // The zero fill matters because the cases compare the whole array, and bytes left from the
    // case before would show up there.
    std::memset(career.playerName, 0, kPlayerNameSize);
    std::memcpy(career.playerName, name, std::min<size_t>(std::strlen(name), kPlayerNameSize));
    career.playerNameLength = length;
}

// Hands the codes over one at a time, with the flag raised again before each. Afterwards
// typedCharFlag tells only about the last code: 0 means it was taken, even if the letter was
// dropped because the name was full, and 1 means it was refused and is still pending.
void Type(const std::vector<int>& codes)
{
    for (int code : codes) {
        typedChar = uint16_t(code);
        typedCharFlag = 1;
        TakeTypedNameChar();
    }
}

// Runs without the fixture, since TakeTypedNameChar needs only the career and the typed-character
// globals. Sound is switched off because a letter that is taken would otherwise play the typing
// sound.
TEST(NameEntry, TypedLettersAndBackspace)
{
    soundOn = 0;
    // Length, not text, decides whether a name has been started: with length 0 the first letter
    // wipes "Player", while a refused code leaves it standing. A length of 40 counts as the full
    // seven, so X is dropped and a backspace gives six letters; -3 counts as 0. The code 0x141 has
    // the low byte 0x41, the letter A, so it would pass if it were cut to a byte before the check.
    const struct {
        const char* why;
        const char* before;
        int32_t length;
        std::vector<int> codes;
        const char* after;  // the nine bytes compared as a string, with the bytes past it zero
        int32_t lengthAfter;
        uint8_t flagAfter;
    } cases[] = {
        {"the first letter of a new career replaces the default name", "Player", 0, {'A'}, "A", 1, 0},
        {"seven letters are kept, the eighth is dropped", "Player", 0, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'},
         "ABCDEFG", 7, 0},
        {"backspace on an empty name clears all nine bytes", "Player", 0, {8}, "", 0, 0},
        {"backspace takes back the last letter", "Player", 0, {'A', 'B', 8}, "A", 1, 0},
        {"lower-case and Windows-1251 letters are stored as their byte", "Player", 0, {'q', 200, 255}, "q\xC8\xFF", 3, 0},
        {"a digit is refused and stays for another screen", "Player", 0, {'1'}, "Player", 0, 1},
        {"a space is refused", "Player", 0, {' '}, "Player", 0, 1},
        {"the codes between the letter blocks are refused", "Player", 0, {91}, "Player", 0, 1},
        {"...and 96", "Player", 0, {96}, "Player", 0, 1},
        {"...and 123", "Player", 0, {123}, "Player", 0, 1},
        {"...and 191", "Player", 0, {191}, "Player", 0, 1},
        {"a code above one byte is refused", "Player", 0, {0x141}, "Player", 0, 1},
        {"a crafted length past the name types nothing past it", "ABCDEFG", 40, {'X'}, "ABCDEFG", 7, 0},
        {"a crafted length past the name backspaces inside it", "ABCDEFG", 40, {8}, "ABCDEF", 6, 0},
        {"a negative crafted length starts the name again", "Player", -3, {'Z'}, "Z", 1, 0},
    };
    for (const auto& c : cases) {
        SetName(c.before, c.length);
        typedCharFlag = 0;
        Type(c.codes);
        // Zero-filled to the full array size, so the comparison also proves that nothing of the
        // old name is left: after A replaces "Player", the bytes of "layer" must be gone.
        char expected[kPlayerNameSize] = {};
        std::memcpy(expected, c.after, std::strlen(c.after));
        EXPECT_EQ(std::memcmp(career.playerName, expected, kPlayerNameSize), 0) << c.why;
        EXPECT_EQ(career.playerNameLength, c.lengthAfter) << c.why;
        EXPECT_EQ(typedCharFlag, c.flagAfter) << c.why;
    }
    typedCharFlag = 0;
}

// The shift has two halves that meet at 45 degrees. Below that x is -18 times the angle, so 30
// gives -540; from 45 on it is 18 times what is left to 90, so 60 gives 540. The drum thus jumps
// from one side to the other at its smallest size. Scale is 1 minus the distance to the nearer end
// over 90, so both 30 and 60 give 0.6667. Negative angles mirror x and keep the scale.
TEST(GarageDrum, TheDrumSlidesOutAndShrinksWhileTheEpisodeListTurns)
{
    const struct {
        float angle, x, scale;
    } cases[] = {
        {0.0f, 0.0f, 1.0f},       {30.0f, -540.0f, 0.6667f}, {45.0f, 810.0f, 0.5f},
        {60.0f, 540.0f, 0.6667f}, {90.0f, 0.0f, 1.0f},       {-30.0f, 540.0f, 0.6667f},
        {-45.0f, -810.0f, 0.5f},  {-89.0f, -18.0f, 0.9889f},
    };
    for (const auto& c : cases) {
        float x = 0.0f, scale = 0.0f;
        GarageDrumShift(c.angle, &x, &scale);
        // The expected scales are rounded to four decimals, hence a tolerance for them that is
        // wider than float error.
        EXPECT_NEAR(x, c.x, 1e-3f) << c.angle;
        EXPECT_NEAR(scale, c.scale, 1e-4f) << c.angle;
    }
}

// Base for tests that run whole screen blocks and need the front-end game started. Each test
// begins with the built-in career, no sound and no pending letter, because all of these are
// globals shared with the other tests.
class CareerScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // When the game can't start, this skips the test and returns from SetUp at once, so the
        // lines below run only with a started game.
        REQUIRE_TEXT_GAME();
        MakeBuiltInCareer(career);
        soundOn = 0;
        typedCharFlag = 0;
    }
    void TearDown() override
    {
        soundOn = 0;
        // Letters sent through WindowProc wait their turn, one for each frame. Ending twenty
        // frames here keeps letters that a failed test left waiting from being typed into the next
        // one.
        for (int i = 0; i < 20; ++i)
            EndTypedCharFrame();
    }
};

// A real X client sends the key release right behind each typed letter; the name entry still takes it.
TEST_F(CareerScreens, ALetterFollowedAtOnceByItsKeyReleaseIsTyped)
{
    // All six events are sent before the first frame runs, so the letters have to wait in order
    // and a key release must not discard the one before it.
    SetName("Player", 0);
    for (int code : {'K', 'i', 'm'}) {
        SysEvent c;
        c.kind = SysEventKind::Char;
        c.ch = uint16_t(code);
        WindowProc(c);
        SysEvent up;
        up.kind = SysEventKind::KeyUp;
        // A key event carries the code of the key, which for letters is the capital: clearing bit
        // 0x20 turns i (0x69) into I (0x49) and leaves K as it is.
        up.key = code & ~0x20;
        WindowProc(up);
    }
    // One letter per frame, while the screen still fades in.
    for (int frame = 0; frame < 4; ++frame) {
        // The block takes the pending letter and EndTypedCharFrame then brings up the next, so the
        // order of the two calls matters. The fourth frame has no letter left and shows that the
        // last one isn't typed twice.
        RunBlock(ScreenNameEntry, RunNameEntryScreen, 0.1f);
        EndTypedCharFrame();
    }
    EXPECT_STREQ(career.playerName, "Kim");
    EXPECT_EQ(career.playerNameLength, 3);
}

TEST_F(CareerScreens, AnIgnoredEighthLetterStillPlaysTheTypingSound)
{
    SetName("ABCDEFG", 7);
    soundOn = 1;
    // Stopped before each Type call, so a playing sound can only come from the letter just typed.
    menuSound2.Stop();
    Type({'H'});
    EXPECT_TRUE(menuSound2.IsPlaying());
    EXPECT_STREQ(career.playerName, "ABCDEFG");
    menuSound2.Stop();
    Type({'1'});
    EXPECT_FALSE(menuSound2.IsPlaying()) << "a refused code plays nothing";
}

// The name from the career file is printed as it stands, never read as a format.
TEST_F(CareerScreens, TheRatingCardPrintsTheNameAsPlainText)
{
    // Eight bytes of text and the Q fill the whole name, so reading it as an ordinary C string
    // would run on into the next field. The card is expected to print the first eight characters
    // and leave out the Q. Used as a format, %n would even write to memory.
    std::memcpy(career.playerName, "%n%s%x%p", 8);
    career.playerName[8] = 'Q';  // no terminator in the file
    // The card cuts the fraction off instead of rounding, so 1234.9 is printed as 1234.
    career.money = 1234.9f;
    career.rating = 300.0f;
    const auto printed = RunBlock(ScreenGarage, RunGarageScreen);
    EXPECT_EQ(menus::CountText(printed, "%n%s%x%p"), 1);
    EXPECT_EQ(menus::CountText(printed, "Bank Card"), 1);
    EXPECT_EQ(menus::CountText(printed, "1234"), 1);
    EXPECT_EQ(menus::CountText(printed, "300"), 1);
}

// Adds route files to the career fixture, because the race information screen reads the route of
// the race it shows. Race 1 of episode 0 uses index 0 of the career's race tables and race 2 uses
// index 1, while the route files are numbered from 1.
class RaceInfo : public CareerScreens {
protected:
    void SetUp() override
    {
        CareerScreens::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be checked
        // again here before going on.
        if (IsSkipped())
            return;
        // Race 1 gets a circle of 999 points with a radius of 300 m, and race 2 a single point.
        routes.Write(1, 999, 300.0f);
        routes.Write(2, 1, 0.0f);
        career.episode = 0;
        career.raceInEpisode = 1;
    }
    // The working folder is changed only while the block runs, so the screen finds the test's
    // routes and everything else keeps its usual relative paths.
    std::vector<PrintedText> Run()
    {
        routes.Enter();
        auto printed = RunBlock(ScreenRaceInfo, RunRaceInfoScreen);
        routes.Leave();
        return printed;
    }
    menus::RouteFolder routes;
};

// Values stand in the column at x 650. A missing one comes back as "(none)", so a comparison fails
// with a readable message and no null pointer is followed.
std::string ValueAt(const std::vector<PrintedText>& printed, float y)
{
    const PrintedText* p = TextAt(printed, 650.0f, y);
    return p ? p->text : std::string("(none)");
}

// Runs the screen once for each kind and result and checks each row by its position. The labels
// don't follow the constants' names: RaceKindPursuit is shown as "Chase" and RaceKindChase as
// "Police Pursuit". Only the speed kind swaps the best time for the top speed, and the police kind
// words its result as complete or not.
TEST_F(RaceInfo, RowsByRaceKindAndResult)
{
    career.raceWins[0] = 3;
    career.raceStarts[0] = 12;
    career.raceBestMinutes[0] = 1;
    career.raceBestSeconds[0] = 5;
    career.raceBestHundredths[0] = 9;
    career.raceTopSpeed[0] = 187;
    const struct {
        int32_t kind, result;
        const char* type;
        const char* third;
        const char* thirdValue;
        const char* shown;  // nullptr: no result value
        float scale;
        int32_t medalCell;
    } cases[] = {
        {RaceKindCircle, 0, "Circle", "Best Lap:", " 1:05.09", "Not Rated", 0.55f, 3},
        {RaceKindCircle, 1, "Circle", "Best Lap:", " 1:05.09", "1 place", 0.75f, 0},
        {RaceKindSpeed, 4, "Speed Trap", "Top Speed:", "187", "Outsider", 0.7f, 3},
        {RaceKindPursuit, 3, "Chase", "Best Lap:", " 1:05.09", "3 place", 0.75f, 2},
        {RaceKindChase, 0, "Police Pursuit", "Best Time:", " 1:05.09", "Not complete", 0.55f, 3},
        {RaceKindChase, 1, "Police Pursuit", "Best Time:", " 1:05.09", "Complete", 0.75f, 0},
        {RaceKindCircle, 9, "Circle", "Best Lap:", " 1:05.09", nullptr, 0.0f, 3},
    };
    for (const auto& c : cases) {
        career.raceKinds[0] = c.kind;
        career.raceResult[0] = c.result;
        const auto printed = Run();
        EXPECT_EQ(ValueAt(printed, 400.0f), c.type) << c.kind << "/" << c.result;
        // This isn't the measured length of the route, since a circle with a radius of 300 m is
        // only about 1.88 km round.
        EXPECT_EQ(ValueAt(printed, 375.0f), "6.99 km");
        ASSERT_NE(TextAt(printed, 440.0f, 350.0f), nullptr);
        EXPECT_EQ(TextAt(printed, 440.0f, 350.0f)->text, c.third);
        EXPECT_EQ(ValueAt(printed, 350.0f), c.thirdValue);
        EXPECT_EQ(ValueAt(printed, 300.0f), " 3 /12");
        ASSERT_NE(TextAt(printed, 440.0f, 300.0f), nullptr);
        EXPECT_EQ(TextAt(printed, 440.0f, 300.0f)->text, "Wins/races:");
        // First place gives cell 0 and third gives 2, while results without a medal, here 0, 4 and
        // 9, share cell 3.
        EXPECT_EQ(RaceInfoMedalCell(c.result), c.medalCell) << c.result;
        // A result the screen has no words for, such as 9, leaves its value out while the other
        // rows are still printed.
        if (!c.shown) {
            EXPECT_EQ(TextAt(printed, 650.0f, 325.0f), nullptr);
            continue;
        }
        ASSERT_NE(TextAt(printed, 650.0f, 325.0f), nullptr) << c.kind << "/" << c.result;
        EXPECT_EQ(TextAt(printed, 650.0f, 325.0f)->text, c.shown);
        EXPECT_FLOAT_EQ(TextAt(printed, 650.0f, 325.0f)->scale, c.scale);
        EXPECT_EQ(TextAt(printed, 650.0f, 325.0f)->align, TextAlignRight);
    }
}

// The sign stands 25 units left of the text, so it moves with it from 113 to 83 when the text
// starts at 108 and not 138. The speed kind has two lines, at 83 and 70, with the sign between
// them.
TEST_F(RaceInfo, DescriptionLinesAndTheirSignByKind)
{
    career.raceKinds[0] = RaceKindCircle;
    auto printed = Run();
    ASSERT_NE(TextAt(printed, 138.0f, 75.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 138.0f, 75.0f)->text, "A few laps on the track laid on city streets!");
    ASSERT_NE(TextAt(printed, 113.0f, 74.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 113.0f, 74.0f)->text, "!");

    career.raceKinds[0] = RaceKindSpeed;
    printed = Run();
    ASSERT_NE(TextAt(printed, 108.0f, 83.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 108.0f, 83.0f)->text, "On the track there are several speed radars.");
    ASSERT_NE(TextAt(printed, 108.0f, 70.0f), nullptr);
    EXPECT_EQ(TextAt(printed, 108.0f, 70.0f)->text, "The speed rate should be maximum!");
    ASSERT_NE(TextAt(printed, 83.0f, 74.0f), nullptr);
}

// A route of one point has no extent: the screen shows its rows and no map, and nothing breaks.
TEST_F(RaceInfo, AOnePointRouteDrawsNoMap)
{
    career.raceInEpisode = 2;
    career.raceKinds[1] = RaceKindSpeed;
    const auto printed = Run();
    EXPECT_EQ(racePathLastIndex, 0);
    // The single point lies at (-100, -400), about 412 m from the origin, so a radius near zero
    // means it is measured within the route.
    EXPECT_LT(routeMapRadius, 0.001f);
    EXPECT_EQ(ValueAt(printed, 375.0f), "0.00 km");
    EXPECT_EQ(ValueAt(printed, 400.0f), "Speed Trap");
}

// Episode, race and kind from a crafted file never reach past the career's tables.
TEST_F(RaceInfo, ACraftedCareerShowsARaceOfTheCareer)
{
    const struct {
        int32_t episode, raceInEpisode, kind, result;
    } cases[] = {
        {-7, 1000, 2, 1}, {2000000000, 2000000000, 3, 0}, {0, 1, 77, -5}, {0, -3, -1, 1000},
    };
    for (const auto& c : cases) {
        career.episode = c.episode;
        career.raceInEpisode = c.raceInEpisode;
        // Every race gets the same bad kind and result, so the screen meets them whichever race it
        // settles on. The check asks only that some type name is printed, not which race is
        // chosen.
        for (int i = 0; i < kRaceNumberCount; ++i) {
            career.raceKinds[i] = c.kind;
            career.raceResult[i] = c.result;
        }
        const auto printed = Run();
        EXPECT_NE(TextAt(printed, 650.0f, 400.0f), nullptr) << c.episode << "/" << c.raceInEpisode;
    }
}

// A career file written by hand, read as the game reads it, then shown by the career screens: every
// value that would reach past a table is refused on the way in or by the screen.
TEST_F(CareerScreens, ACraftedCareerFileIsShownWithoutReachingPastItsTables)
{
    career.ownedCarModel = 40;
    career.episode = -3;
    career.raceInEpisode = 99;
    career.playerNameLength = 50;
    std::memset(career.playerName, 'W', kPlayerNameSize);
    for (int i = 0; i < kRaceNumberCount; ++i) {
        career.raceKinds[i] = 9;
        career.raceResult[i] = -4;
    }
    SaveCareer();
    // The built-in career overwrites the values in memory, so whatever is found after LoadCareer
    // must have come from the file.
    MakeBuiltInCareer(career);
    LoadCareer();
    EXPECT_LT(career.ownedCarModel, kCarsForSale);

    previewCar.model = career.ownedCarModel;
    menuIndex = 40;
    RunBlock(ScreenCarMarket, RunCarMarketScreen);
    EXPECT_LT(menuIndex, kCarsForSale);
    EXPECT_GE(menuIndex, 0);
    RunBlock(ScreenGarage, RunGarageScreen);
    EXPECT_NE(TextAt(RunBlock(ScreenRaceInfo, RunRaceInfoScreen), 650.0f, 400.0f), nullptr);
    // One letter and two backspaces use the loaded name and length as indexes, which must stay
    // inside the name whatever length the file held.
    Type({'A', 8, 8});
    EXPECT_GE(career.playerNameLength, 0);
    EXPECT_LE(career.playerNameLength, kPlayerNameMaxLetters);
    EXPECT_NE(std::memchr(career.playerName, 0, kPlayerNameSize), nullptr);
    // The file outlives the test, so the built-in career is saved over the bad one.
    MakeBuiltInCareer(career);
    SaveCareer();
}

TEST_F(CareerScreens, TheMarketShowsTheRatingsOfTheCarShownWithItsPackage)
{
    const struct {
        float acceleration, topSpeed, handling;
        int32_t package;
        float engine, speed, handlingShown;
    } cases[] = {
        {0.75f, 0.73f, 0.5f, 4, 0.95f, 0.93f, 0.7f},
        {0.98f, 0.6f, 0.5f, 4, 1.0f, 0.8f, 0.7f},
        {0.5f, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        previewCar = carCatalogue[0];
        previewCar.acceleration = c.acceleration;
        previewCar.topSpeed = c.topSpeed;
        previewCar.handling = c.handling;
        previewCar.package = c.package;
        menuIndex = 0;
        const auto printed = RunBlock(ScreenCarMarket, RunCarMarketScreen);
        EXPECT_NEAR(enginePower, c.engine, 1e-6f);
        EXPECT_NEAR(speedRating, c.speed, 1e-6f);
        EXPECT_NEAR(handlingRating, c.handlingShown, 1e-6f);
        // CountText compares whole strings with their case, and this screen writes "Bank card"
        // where the garage writes "Bank Card".
        EXPECT_EQ(menus::CountText(printed, "Bank card"), 1);
        EXPECT_EQ(menus::CountText(printed, "Acceleration"), 1);
    }
}

// A police car shown when the market opens, or a crafted owned model, never selects past the cars for sale.
TEST_F(CareerScreens, TheMarketSelectsOnlyCarsForSale)
{
    // The index the market opens with is kept if that car is for sale, as with 7. Otherwise the
    // owned model is used, limited to the range on sale: 16 falls back to 3, an owned 40 becomes
    // 14, the last car, and -9 becomes 0.
    const struct {
        int32_t opened, owned, selected;
    } cases[] = {{16, 3, 3}, {15, 40, 14}, {-2, -9, 0}, {7, 3, 7}};
    for (const auto& c : cases) {
        menuIndex = c.opened;
        career.ownedCarModel = c.owned;
        RunBlock(ScreenCarMarket, RunCarMarketScreen);
        EXPECT_EQ(menuIndex, c.selected) << c.opened << "/" << c.owned;
    }
}

}  // namespace
