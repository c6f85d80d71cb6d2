// The drums called pass by pass: held steps and their repeat, the ends, the easing, the chase and
// episode limits, the per-pass career writes, the select rows of every screen, labels and arrows.
#include <cmath>
#include <cstring>
#include <functional>

#include "shell/random.h"
#include "widget_game.h"

using namespace widgets;

namespace {

// Windows virtual-key codes, the form in which Hold takes a key.
constexpr int kEnter = 0x0D, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;

// One drum in a form the table tests can loop over: the screen to settle on, a call for a single
// pass, and pointers to the globals that the pass moves. They are pointers so that a test reads
// the live value after each pass. The text, race and chase drums share menuIndex and
// carouselAngle, while the episode list has a pair of its own, so one drum's state must be settled
// afresh before the next one runs.
struct DrumUnderTest {
    const char* name;
    int32_t screen;
    std::function<void()> run;
    int32_t* index;
    float* angle;
};

// Ten items leave room for the six steps of the repeat test: starting from item 0 the selection
// gets to 6 and never meets the end at 9.
DrumUnderTest TextDrum(int32_t count = 10)
{
    // The count is captured by value because the returned function outlives this call.
    return {"text drum", ScreenCarMarket, [count] { RunCarouselMenu(count, 1); }, &menuIndex, &carouselAngle};
}
DrumUnderTest RaceDrum() { return {"race drum", ScreenGarage, [] { RunRaceCarousel(4, 1); }, &menuIndex, &carouselAngle}; }
DrumUnderTest ChaseDrum() { return {"chase drum", ScreenPoliceChase, [] { RunChaseCarousel(10, 1); }, &menuIndex, &carouselAngle}; }
// Seven episodes numbered from 0, so a topEpisode of 6 opens the whole list.
DrumUnderTest EpisodeList() { return {"episode list", ScreenGarage, [] { RunEpisodeList(7, 0); }, &episodeIndex, &episodeListAngle}; }

}  // namespace

// Holds a key down over short fixed passes and notes the time of each pass in which the index
// changed. The waits between those times are then compared with the nominal ones, which shows both
// the long first delay and the shorter pace after it.
TEST(Drums, HeldStepRepeatsAfterItsDelayThenAtItsPace)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        DrumUnderTest drum;
        int key;
        // The first step comes with the press itself. For the two carousels the delay is 0.35 s
        // and the pace 0.09 s; for the episode list they are 0.5 s and 0.25 s.
        std::vector<double> steps;  // seconds of the held key at which the selection moves
    } cases[] = {
        {TextDrum(), kRight, {0, .35, .44, .53, .62, .71}},
        {ChaseDrum(), kRight, {0, .35, .44, .53, .62, .71}},
        {EpisodeList(), kUp, {0, .5, .75, 1.0, 1.25, 1.5}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.drum.name);
        SettleOn(c.drum.screen);
        // Both limits must leave six steps open. The episode list needs its top at exactly 6 or
        // higher, since the sixth step lands on index 6 and a lower top would end the recording
        // early.
        career.chaseEpisodesUnlocked = 10;
        career.topEpisode = 6;
        // dt100 counts hundredths of a second, so this has to agree with the 0.005 s per pass used
        // for the recorded times.
        dt100 = 0.5f;  // 5 ms passes
        Hold(c.key, true);
        std::vector<double> seen;
        int32_t last = *c.drum.index;
        // The 400 passes cover 2 s. The slowest case needs 1.5 s plus at most 0.01 s of lateness
        // for each of its five waits, so the bound is only reached when steps are missing.
        for (int pass = 0; pass < 400 && seen.size() < c.steps.size(); ++pass) {
            Pass(c.drum.run);
            if (*c.drum.index != last) seen.push_back(pass * 0.005);
            last = *c.drum.index;
        }
        // The key goes up before the size check, because a failed ASSERT returns from the test and
        // would leave it held for the tests that follow.
        Hold(c.key, false);
        // Each wait may run up to two 5 ms passes over its nominal length (the step fires on the pass
        // after the timer crosses), never shorter.
        ASSERT_EQ(seen.size(), c.steps.size());
        // An exact comparison works here, since a step on pass 0 is recorded as 0 times 0.005.
        EXPECT_EQ(seen[0], 0.0);
        for (size_t k = 1; k < seen.size(); ++k) {
            // Each wait is measured from the step before it, not from the press, so lateness does
            // not add up over the run. A nominal 0.09 s is 18 passes, and 18, 19 or 20 of them are
            // accepted.
            const double wait = seen[k] - seen[k - 1], nominal = c.steps[k] - c.steps[k - 1];
            // The tiny allowance is for rounding in the subtraction of decimal times, not for an
            // early step.
            EXPECT_GE(wait, nominal - 1e-9) << "step " << k;
            EXPECT_LE(wait, nominal + 0.0101) << "step " << k;
        }
    }
}

// A step that has nowhere to go either bumps or does nothing, depending on how far the drum still
// is from rest. The angles are chosen close to that decision: 0.5 degrees still counts as resting,
// while -1 degree counts as turning.
TEST(Drums, AStepPastAnEndBumpsOnlyOnceTheDrumRests)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        int32_t index;
        float angle;
        int key;
        bool bump;      // sound 2 and the wobble on that side
        float wobble;
    } cases[] = {
        {"last item, at rest", 9, 0.0f, kRight, true, 90.0f},
        {"last item, still turning", 9, 30.0f, kRight, false, 0.0f},
        {"first item, at rest", 0, 0.5f, kLeft, true, -90.0f},
        {"first item, still turning", 0, -1.0f, kLeft, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(ScreenCarMarket);
        menuIndex = c.index;
        carouselAngle = c.angle;
        // With no time passing, the angle stays as the case set it and the wobble can be read at
        // its full starting value.
        dt100 = 0.0f;  // nothing eases in this pass
        // Forgets what was played earlier, so the checks below hear this pass alone.
        fegame::RewindSounds();
        Hold(c.key, true);
        Pass([] { RunCarouselMenu(10, 1); });
        EXPECT_EQ(menuIndex, c.index);
        EXPECT_EQ(inputLatch, 1) << "the press is used up either way";
        EXPECT_EQ(fegame::WasPlayed(menuSound2), c.bump);
        // A refused step must stay silent on menuSound3 whether it bumps or not.
        EXPECT_FALSE(fegame::WasPlayed(menuSound3));
        // The sign tells the side: 90 at the right end, -90 at the left end, and 0 when the drum
        // was still turning.
        EXPECT_EQ(carouselWobble, c.wobble);
        Hold(c.key, false);
    }
}

// First stacks two steps while time stands still, then lets time run and measures how far the
// angle moves in each pass. The limits are an upper speed for each drum, a lower speed shared by
// them all, and a landing on exactly 0.
TEST(Drums, TwoQuickStepsLeaveOneEighthTurnPerStepEasedWithinTheDrumsLimits)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        DrumUnderTest drum;
        int key;
        float most;  // degrees per hundredth
    } cases[] = {
        {TextDrum(), kRight, 3.5f},
        {RaceDrum(), kRight, 5.5f},
        {EpisodeList(), kUp, 1.5f},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.drum.name);
        SettleOn(c.drum.screen);
        // Only the episode list needs this; with a lower top its second step could be refused.
        career.topEpisode = 6;
        // Time stands still during the presses, so nothing of the first step's 90 degrees is eased
        // away before the second adds its own, and the sum is exactly 180.
        dt100 = 0.0f;
        for (int step = 0; step < 2; ++step) {
            Hold(c.key, true);
            Pass(c.drum.run);
            // The pass with the key up ends the press. Without it the second round would be a held
            // key, whose repeat timer cannot run out while dt100 is 0.
            Hold(c.key, false);
            Pass(c.drum.run);
        }
        EXPECT_EQ(*c.drum.index, 2);
        EXPECT_FLOAT_EQ(*c.drum.angle, 180.0f);
        // One hundredth of a second per pass, so the movement in a pass can be compared directly
        // with the limit in degrees per hundredth.
        dt100 = 1.0f;
        float before = *c.drum.angle;
        int passes = 0;
        // The pass limit only keeps a drum that never arrives from hanging the test; the check for
        // 0 after the loop then fails.
        while (*c.drum.angle != 0.0f && passes < 2000) {
            Pass(c.drum.run);
            const float moved = before - *c.drum.angle;
            EXPECT_LE(moved, c.most + 1e-4f);
            EXPECT_GE(*c.drum.angle, 0.0f) << "no overshoot";
            // The last pass is left out of the lower limit, because it covers just what remains
            // and may be shorter than 0.05 degrees.
            if (*c.drum.angle > 0.0f) {
                EXPECT_GE(moved, 0.05f - 1e-5f);
            }
            before = *c.drum.angle;
            ++passes;
        }
        // The easing has to land on 0 itself and not merely come near it, or the drum would never
        // count as fully settled here.
        EXPECT_EQ(*c.drum.angle, 0.0f);
        // At top speed 180 degrees take at least 51 passes for the text drum, 32 for the race drum
        // and 120 for the episode list, after the division is cut to a whole number.
        EXPECT_GE(passes, int(180.0f / c.most));
    }
}

// Presses Right more often than there are open episodes and records what the drum wrote to the
// career after each press. The index counts from 0 and the episode from 1, so three open episodes
// allow the indices 0 to 2.
TEST(Drums, ChaseDrumStopsAtTheLastOpenEpisodeAndPicksThePoliceCarByParity)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenPoliceChase);
    career.chaseEpisodesUnlocked = 3;
    std::vector<int32_t> models, episodes;
    // Only the first two presses can move the drum; the other three push against the limit,
    // although the drum itself has ten items.
    for (int press = 0; press < 5; ++press) {
        Hold(kRight, true);
        Pass([] { RunChaseCarousel(10, 1); });
        Hold(kRight, false);
        Pass([] { RunChaseCarousel(10, 1); });
        // Read after the release pass, so the values must also survive a pass in which nothing is
        // pressed.
        models.push_back(career.chaseCarModel);
        episodes.push_back(career.chaseEpisode);
    }
    EXPECT_EQ(menuIndex, 2);
    // The first press leads to episode 2, which is even and gives model 16; the second leads to
    // episode 3, which is odd and gives 15. The refused presses repeat the last pair.
    EXPECT_EQ(models, (std::vector<int32_t>{16, 15, 15, 15, 15}));
    EXPECT_EQ(episodes, (std::vector<int32_t>{2, 3, 3, 3, 3}));
}

// Covers both ways of meeting the limit: stepping up against it, and starting above it with an
// index left over from another career state.
TEST(Drums, EpisodeListIsHeldToTheTopOpenEpisode)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        int32_t top, startIndex, presses, index;
    } cases[] = {
        {"Up stops at the top open episode", 2, 0, 5, 2},
        {"an index from before a new career falls back at once", 0, 5, 0, 0},
        {"and one above a lowered top", 3, 6, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(ScreenGarage);
        career.topEpisode = c.top;
        episodeIndex = c.startIndex;
        // This pass runs before any key. In the two cases without presses it alone has to bring
        // the index down, from 5 to 0 and from 6 to 3.
        Pass([] { RunEpisodeList(7, 0); });
        for (int press = 0; press < c.presses; ++press) {
            Hold(kUp, true);
            Pass([] { RunEpisodeList(7, 0); });
            Hold(kUp, false);
            Pass([] { RunEpisodeList(7, 0); });
        }
        EXPECT_EQ(episodeIndex, c.index);
        // The list is called with base 0, so the career gets the index unchanged, unlike the race
        // and chase drums, which store a number counted from 1.
        EXPECT_EQ(career.episode, c.index);
    }
}

TEST(Drums, RaceDrumWritesTheRaceOfTheEpisodeAndEnterOnlyUsesThePress)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenGarage);
    Hold(kRight, true);
    Pass([] { RunRaceCarousel(4, 1); });
    Hold(kRight, false);
    Pass([] { RunRaceCarousel(4, 1); });
    // One step right from item 0 gives index 1, and with the base of 1 that is race 2.
    EXPECT_EQ(career.raceInEpisode, 2);

    // The step above may have made sounds of its own; they must not count for the Enter press.
    fegame::RewindSounds();
    Hold(kEnter, true);
    Pass([] { RunRaceCarousel(4, 1); });
    Hold(kEnter, false);
    EXPECT_EQ(inputLatch, 1);
    EXPECT_TRUE(fegame::WasPlayed(menuSound1));
    EXPECT_TRUE(fegame::WasPlayed(menuSound6));
    // The drum itself asks for no other screen; it takes the press and plays its two sounds.
    EXPECT_EQ(requestedScreen.load(), ScreenGarage);

    // A latch set earlier in the pass (the garage's "Race" button on Enter) leaves the drum alone.
    fegame::RewindSounds();
    inputLatch = 1;
    Hold(kEnter, true);
    // Called directly and not through Pass, so nothing comes between setting the latch and the
    // drum's look at it.
    RunRaceCarousel(4, 1);
    Hold(kEnter, false);
    EXPECT_FALSE(fegame::WasPlayed(menuSound1));
}

namespace {

// One row of the selection table. An empty before or check means that the row needs no preparation
// or has nothing to verify beyond the common results.
struct SelectCase {
    const char* why;
    int32_t screen, item;
    // Runs after the screen is settled and the item chosen, so its values are the ones the
    // selection sees.
    std::function<void()> before;
    int32_t requested;      // the screen asked for afterwards
    int32_t next;           // nextMenuIndex afterwards (-99: left as it was)
    std::function<void()> check;
};

}  // namespace

// Sends every table row through the same Enter press and compares the screen asked for, the item
// handed to that screen, the sounds and the hover flag. Rows that are refused, such as leaving the
// pause menu while a race loads, keep the current screen as the expected request.
TEST(Drums, SelectPerformsTheRowOfTheScreenAndItem)
{
    REQUIRE_FRONTEND_GAME();
    const SelectCase cases[] = {
        {"career, a name to ask for", ScreenMainMenu, 0, [] { career.askName = 1; career.gameMode = 2; }, ScreenNameEntry, 0,
         [] { EXPECT_EQ(career.askName, 0); EXPECT_EQ(career.gameMode, GameModeCareer); }},
        {"career", ScreenMainMenu, 0, nullptr, ScreenCareer, 0, nullptr},
        {"quick race", ScreenMainMenu, 1, nullptr, ScreenQuickRace, -99,
         [] {
             EXPECT_EQ(career.gameMode, GameModeQuickRace);
             // The race picked is not fixed by the table, so the row checks how the values relate:
             // no chase, and a kind that matches the race number.
             EXPECT_NE(career.raceKind, RaceKindChase);
             // quickRaceNumber counts from 1 while the raceKinds array counts from 0.
             EXPECT_EQ(career.raceKind, career.raceKinds[career.quickRaceNumber - 1]);
         }},
        {"quick race, a career of chases only", ScreenMainMenu, 1,
         [] { for (int32_t& k : career.raceKinds) k = RaceKindChase; career.gameMode = GameModeCareer; },
         ScreenMainMenu, -99, [] { EXPECT_EQ(career.gameMode, GameModeCareer); }},
        {"police chase", ScreenMainMenu, 2, [] { career.chaseEpisodesUnlocked = 4; }, ScreenPoliceChase, 3,
         [] {
             EXPECT_EQ(career.gameMode, GameModePoliceChase);
             // Either police model will do here. The item expected with four open episodes is 3,
             // the last open one counted from 0.
             EXPECT_TRUE(career.chaseCarModel == 15 || career.chaseCarModel == 16);
         }},
        {"career continue", ScreenCareer, 0, nullptr, ScreenGarage, 0, nullptr},
        {"new career", ScreenCareer, 1, nullptr, ScreenNewCareer, -99, nullptr},
        {"graphics", ScreenOptions, 0,
         [] { optionRow = 3; resolutionEdited = 1; resolutionIndex = 0; resolutionEditIndex = 7; antiAliasSamples = 4;
              pendingAntiAliasSamples = 8; },
         ScreenGraphics, -99,
         [] {
             // Entering the graphics screen drops edits that were never accepted: the edited
             // resolution goes from 7 back to the stored 0, and the pending samples from 8 back to
             // the running 4.
             EXPECT_EQ(optionRow, 0);
             EXPECT_EQ(resolutionEdited, 0);
             EXPECT_EQ(resolutionEditIndex, 0);
             EXPECT_EQ(pendingAntiAliasSamples, 4);
             antiAliasSamples = 0;
         }},
        {"sound", ScreenOptions, 1, [] { optionRow = 2; }, ScreenSound, -99, [] { EXPECT_EQ(optionRow, 0); }},
        {"controls", ScreenOptions, 2, [] { liveKeyBindings[3] = 0; }, ScreenControls, -99,
         [] { EXPECT_EQ(liveKeyBindings[3], keyBindings[3]); }},
        {"pause continue", ScreenPause, 0, [] { clickLatch = 1; }, ScreenRace, 0, [] { EXPECT_EQ(clickLatch, 0); }},
        {"pause restart", ScreenPause, 1, [] { clickLatch = 1; }, ScreenRestartRace, 0, [] { EXPECT_EQ(clickLatch, 0); }},
        {"pause exit", ScreenPause, 2, nullptr, ScreenExitRace, 0, nullptr},
        {"pause while a race loads", ScreenPause, 2, [] { loadPhase = LoadPhaseLoadRace; }, ScreenPause, -99,
         [] { EXPECT_EQ(loadPhase.load(), LoadPhaseLoadRace); }},
        {"garage race, the owned car shown", ScreenGarage, 0, [] { career.ownedCarModel = 3; LoadCatalogueCar(3); },
         ScreenRaceLoading, 0, [] { EXPECT_EQ(loadPhase.load(), LoadPhaseLoadRace); }},
        {"garage race, another car shown", ScreenGarage, 0, [] { career.ownedCarModel = 3; LoadCatalogueCar(5); },
         ScreenGarage, -99, [] { EXPECT_EQ(loadPhase.load(), LoadPhaseIdle); }},
        {"garage tuning", ScreenGarage, 1, [] { previewCar.package = 2; }, ScreenPerformance, 2, nullptr},
        {"garage statistics", ScreenGarage, 2, [] { previewCar.package = 4; }, ScreenPerformance, 4, nullptr},
        {"garage car market", ScreenGarage, 3, [] { LoadCatalogueCar(6); previewCar.neon = 9; previewCar.package = 3; },
         ScreenCarMarket, 6,
         [] { EXPECT_EQ(previewCar.neon, 0); EXPECT_EQ(previewCar.package, 0); EXPECT_EQ(previewCar.model, 6); }},
        {"garage car market with a police car shown: the drum stays on the cars for sale", ScreenGarage, 3,
         [] { career.ownedCarModel = 2; LoadCatalogueCar(16); }, ScreenCarMarket, kCarsForSale - 1, nullptr},
        {"exterior body kit", ScreenExteriorTuning, 0, [] { previewCar.bodyKit = 3; }, ScreenBodyKit, 3, nullptr},
        {"exterior spoiler", ScreenExteriorTuning, 1, [] { previewCar.spoiler = 4; }, ScreenSpoiler, 4, nullptr},
        {"exterior compressor", ScreenExteriorTuning, 2, [] { previewCar.compressor = 5; }, ScreenCompressor, 5, nullptr},
        {"exterior front wheels", ScreenExteriorTuning, 3, [] { previewCar.wheels = 6; }, ScreenFrontWheels, 6, nullptr},
        {"exterior rear wheels", ScreenExteriorTuning, 4, [] { previewCar.wheels = 7; }, ScreenRearWheels, 7, nullptr},
        {"exterior lights", ScreenExteriorTuning, 5, [] { previewCar.lights = 2; }, ScreenLights, 2, nullptr},
        {"visual paint", ScreenVisualTuning, 0, nullptr, ScreenPaint, -99, nullptr},
        {"visual decals 1", ScreenVisualTuning, 1, [] { previewCar.decals1 = 60; }, ScreenDecals1, 60, nullptr},
        {"visual decals 2", ScreenVisualTuning, 2, [] { previewCar.decals2 = 61; }, ScreenDecals2, 61, nullptr},
        {"visual neon", ScreenVisualTuning, 3, [] { previewCar.neon = 20; }, ScreenNeon, 20, nullptr},
        {"the market only sounds", ScreenCarMarket, 4, nullptr, ScreenCarMarket, -99, nullptr},
        {"a part screen only sounds", ScreenBodyKit, 1, nullptr, ScreenBodyKit, -99, nullptr},
    };
    // A fixed seed makes draws from the game's generator the same on every run.
    SeedGameRand(7);
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(c.screen);
        menuIndex = c.item;
        // A value that no row expects as a real item, so a selection that leaves nextMenuIndex
        // alone can be told from one that writes 0.
        nextMenuIndex = -99;
        if (c.before) c.before();
        fegame::RewindSounds();
        // Every flag starts set, so that the cleared one below must have been cleared by the
        // selection.
        for (int slot = 0; slot < kWidgetSlotCount; ++slot) menuHoverFlags[slot] = 1;
        Hold(kEnter, true);
        // Six items serve every screen in the table, because the highest item chosen is 5, the
        // exterior lights.
        Pass([] { RunCarouselMenu(6, 1); });
        Hold(kEnter, false);
        EXPECT_EQ(requestedScreen.load(), c.requested);
        EXPECT_EQ(nextMenuIndex, c.next);
        // Both sounds are expected from every row, including those that change nothing else.
        EXPECT_TRUE(fegame::WasPlayed(menuSound1));
        EXPECT_TRUE(fegame::WasPlayed(menuSound6));
        EXPECT_EQ(menuHoverFlags[3], 0);
        if (c.check) c.check();
    }
}

// The points lie inside the box and just outside or beyond its sides. The pair at x 301 and x 300
// shows that the left edge itself does not belong to the box.
TEST(Drums, AClickSelectsOnlyInsideTheSelectBox)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        int x, y;
        bool selects;
    } cases[] = {{400, 480, true}, {301, 458, true}, {300, 480, false}, {400, 510, false}, {500, 480, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Item 0 of the career menu asks for the garage, so the requested screen shows whether the
        // click selected.
        SettleOn(ScreenCareer);
        menuCursorX = c.x;
        menuCursorY = c.y;
        // Set beforehand so that its clearing is visible: a click that selects must also keep the
        // pointer from dragging the garage view.
        garageDragAllowed = 1;
        leftButtonDown = 1;
        Pass([] { RunCarouselMenu(2, 1); });
        leftButtonDown = 0;
        EXPECT_EQ(requestedScreen.load() == ScreenGarage, c.selects);
        EXPECT_EQ(garageDragAllowed == 0, c.selects);
    }
}

// Captures the texts printed in one pass and picks out the title and the centre item, in both
// languages and through both printers. Language 0 has no centre label on the main menu, and the
// career title falls back to the English one.
TEST(Drums, CentreLabelsAndTitlesByScreenAndLanguage)
{
    REQUIRE_FRONTEND_GAME();
    struct Case {
        const char* why;
        int32_t screen, item, count, language;
        const char* label;  // the centre item's text, nullptr for none
        float labelX;       // its x as passed to the printer
        const char* title;
    } cases[] = {
        {"main menu", ScreenMainMenu, 1, 3, 1, "Quick Race", 400.0f, "Main Menu"},
        {"main menu, Russian", ScreenMainMenu, 1, 3, 0, nullptr, 0.0f, "\xC3\xEB\xE0\xE2\xED\xEE\xE5 \xCC\xE5\xED\xFE"},
        {"career, no Russian title", ScreenCareer, 0, 2, 0, "Continue", 400.0f, "Career"},
        {"pause, Russian", ScreenPause, 2, 3, 0, "Exit", 400.0f, "\xCF\xE0\xF3\xE7\xE0"},
        {"market", ScreenCarMarket, 14, 15, 1, "Ayron GTR", 400.0f, "Garage"},
        {"performance package", ScreenPerformance, 0, 5, 1, "  \xC1\xE5\xE7 \xF2\xFE\xED\xE8\xED\xE3\xE0", 305.0f,
         "\xD2\xE5\xF5\xED\xE8\xF7\xE5\xF1\xEA\xE8\xE9 \xD2\xFE\xED\xE8\xED\xE3"},
        {"body kit, numbered from labelBase", ScreenBodyKit, 3, 4, 1, "    \xCE\xE1\xE2\xE5\xF1  4", 318.0f,
         "\xCE\xE1\xE2\xE5\xF1"},
        {"decals past the listed sixty-one", ScreenDecals1, 100, 121, 1, "    \xC2\xE8\xED\xE8\xEB 100", 310.0f,
         "\xCD\xE0\xEA\xEB\xE5\xE9\xEA\xE8 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SettleOn(c.screen);
        uiLanguage = c.language;
        menuIndex = c.item;
        std::vector<PrintedText> printed;
        // The printer writes into this local vector, so the pointer has to be cleared before the
        // vector goes away.
        printedTextCapture = &printed;
        const int32_t count = c.count;
        // The base is added to the item when a label is numbered: body kit item 3 shows 4, while
        // decal item 100 with base 0 shows 100.
        const int32_t base = c.screen == ScreenBodyKit ? 1 : 0;
        Pass([count, base] { RunCarouselMenu(count, base); });
        printedTextCapture = nullptr;
        // Put back before the first ASSERT, which may leave the test early.
        uiLanguage = 1;

        // Pointers into the vector stay valid, because capturing has ended and it no longer grows.
        const PrintedText* centre = nullptr;
        const PrintedText* title = nullptr;
        for (const PrintedText& p : printed) {
            // The title is sorted out by its text first, so it cannot be mistaken for a centre
            // label printed at the same x.
            if (p.text == c.title) {
                title = &p;
            } else if (!centre && p.alpha > 0.99f && std::fabs(p.x - c.labelX) < 0.01f) {
                // Only the first fully opaque text at the expected x is kept; neighbours on the
                // drum differ in x or in alpha.
                centre = &p;
            }
        }
        ASSERT_NE(title, nullptr);
        // Where no label is expected, finding none is the whole result, and the checks below would
        // have nothing to read.
        if (!c.label) {
            EXPECT_EQ(centre, nullptr);
            continue;
        }
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(centre->text, c.label);
        // The two printers record different fields, so position and style are checked according to
        // which one printed the label.
        if (centre->listPrinter) {
            EXPECT_EQ(centre->colour, 2);
            EXPECT_FLOAT_EQ(centre->y, 526.0f);
        } else {
            EXPECT_FLOAT_EQ(centre->viewY, 119.0f);
            EXPECT_FLOAT_EQ(centre->scale, 1.1f);
            EXPECT_EQ(centre->font, 2);
        }
    }
}

TEST(Drums, MarketShowsThePriceUnderEachCar)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenCarMarket);
    menuIndex = 1;
    std::vector<PrintedText> printed;
    printedTextCapture = &printed;
    Pass([] { RunCarouselMenu(15, 1); });
    printedTextCapture = nullptr;
    bool found = false;
    // Looks at every printed text, since the prices of neighbouring cars may be captured in the
    // same pass.
    for (const PrintedText& p : printed)
        if (p.text == "Cost 9600") {
            found = true;
            EXPECT_FLOAT_EQ(p.viewY, 105.0f);
            // The price has its own scale of 0.45, multiplied by the 1.1 that the centre label
            // also has, which gives 0.495.
            EXPECT_NEAR(p.scale, 0.45f * 1.1f, 1e-5f);
        }
    EXPECT_TRUE(found);
}

// Uses a menu of two items, so each item is an end and only one arrow dims at a time. The second
// half moves the pointer away and changes the item, and both effects must swap or return.
TEST(Drums, ArrowsZoomUnderThePointerAndFadeAtTheirEnd)
{
    REQUIRE_FRONTEND_GAME();
    SettleOn(ScreenCareer);
    // Both arrows start unzoomed and fully lit, so each change below comes from the passes.
    carouselArrowZoom[0] = carouselArrowZoom[1] = 1.0f;
    carouselArrowFade[0] = carouselArrowFade[1] = 1.0f;
    menuCursorX = 100;  // on the left arrow's own box
    menuCursorY = 480;
    garageDragAllowed = 1;
    // Enough passes for the zoom and the fade to come to rest before they are compared.
    for (int pass = 0; pass < 200; ++pass) Pass([] { RunCarouselMenu(2, 1); });
    EXPECT_FLOAT_EQ(carouselArrowZoom[0], 1.08f);
    EXPECT_FLOAT_EQ(carouselArrowZoom[1], 1.0f);
    // A pointer on an arrow also blocks dragging the garage view.
    EXPECT_EQ(garageDragAllowed, 0);
    // At the first item the left arrow dims to about 0.2; the right one stays lit.
    EXPECT_NEAR(carouselArrowFade[0], 0.2f, 0.016f);
    EXPECT_FLOAT_EQ(carouselArrowFade[1], 1.0f);

    // Off both arrows, with the last item chosen: the left arrow must shrink and light up again
    // while the right one dims.
    menuCursorY = 5;
    menuIndex = 1;
    for (int pass = 0; pass < 200; ++pass) Pass([] { RunCarouselMenu(2, 1); });
    EXPECT_FLOAT_EQ(carouselArrowZoom[0], 1.0f);
    EXPECT_FLOAT_EQ(carouselArrowFade[0], 1.0f);
    EXPECT_NEAR(carouselArrowFade[1], 0.2f, 0.016f);
}

// Takes the same menu twice, once with labels and once in the language without them, so the
// difference between the pictures is the lettering.
TEST(Drums, ScreenshotShowsTheCentreLabelOnTheBand)
{
    REQUIRE_FRONTEND_GAME();
    fegame::SkipGarageScene(true);
    // The main menu through the real pass, with and without its labels (it has no Russian ones).
    auto mainMenu = [](int32_t language) {
        fegame::ShowScreen(ScreenMainMenu);
        uiLanguage = language;
        // Lets the language change reach the drawn frame before it is read.
        fegame::Passes(3);
        return fegame::ReadFrame();
    };
    const fegame::Picture labelled = mainMenu(1);
    const fegame::Picture bare = mainMenu(0);
    uiLanguage = 1;
    fegame::SkipGarageScene(false);
    // The dark letters with their shadow over the light band.
    const double change = labelled.DifferenceOverMenu(bare, 355, 110, 445, 130);
    // The rectangle is centred on x 400 and spans the label's height of 119, so the lettering
    // fills a good part of it.
    EXPECT_GT(change, 20.0);
    EXPECT_LT(Brightness(labelled, 355, 110, 445, 130), Brightness(bare, 355, 110, 445, 130));
    EXPECT_GT(Brightness(bare, 355, 110, 445, 130), 100.0) << "the band lies under the label";
    // Beside the centre item and above the band the two pictures agree.
    EXPECT_LT(labelled.DifferenceOverMenu(bare, 250, 260, 550, 300), 1.0);
}
