// The end of a race: the award by game mode, race kind and result, the records it keeps, the episode
// and chase unlocks, the banner lines, and a whole finish run frame by frame (award once, the finish
// sound's count, the switch to the unloading screen).
#include <gtest/gtest.h>

#include <cstring>

#include "hud/banners.h"
#include "racehud_gl.h"

namespace {

// Starts a record at known values so each test can state results as sums: rating 300 and money
// 1000. The race number is episode * 4 + raceInEpisode, here 1 * 4 + 2 = 6, and the tables are
// indexed by that number less one. All race tables start at zero, and a raceResult of zero means
// the race is not rated yet.
CareerRecord FreshCareer(int32_t mode, int32_t kind)
{
    CareerRecord rec{};
    rec.gameMode = mode;
    rec.raceKind = kind;
    rec.episode = 1;
    rec.topEpisode = 1;
    rec.raceInEpisode = 2;          // race number 6, index 5
    rec.rating = 300.0f;
    rec.money = 1000.0f;
    rec.quickRaceNumber = 3;
    rec.chaseEpisode = 2;
    rec.chaseEpisodesUnlocked = 2;
    return rec;
}

// Builds the player's end-of-race status with an arrest meter and held count of zero, which tests
// then set as needed. The best lap and race time differ in every part, so a stored time shows
// which of the two it came from, and their fractional hundredths show truncation.
RaceCarStatus Finish(int32_t place, RaceTime bestLap = {1, 5, 50.7f})
{
    RaceCarStatus s{};
    s.place = place;
    s.bestLap = bestLap;
    s.raceTime = {5, 30, 12.9f};
    s.trapBest = 180;
    return s;
}

constexpr int kI = 5;   // the index of race 6

// Each row starts from a new record, so the expected rating and money are 300 and 1000 plus one
// award. A circuit win gives 300 + 100 and 1000 + 10000; fourth place gives 300 - 100 and no
// money.
TEST(RaceAward, TableByKindAndOutcome)
{
    struct Case {
        int32_t kind, place;
        float meter;
        int32_t held;
        float rating, money;
        int32_t wins, result;
    };
    // The special outcomes outrank the place. A pursuit with the meter at 100 costs 200 rating
    // even in first place, while 99.9 still pays for second place. A chase depends on the held
    // count alone: three held give 100 rating, two cost 200, and neither pays money.
    const Case cases[] = {
        {RaceKindCircle, 1, 0, 0, 400, 11000, 1, 1},   {RaceKindCircle, 2, 0, 0, 350, 8500, 0, 2},
        {RaceKindCircle, 3, 0, 0, 325, 6000, 0, 3},    {RaceKindCircle, 4, 0, 0, 200, 1000, 0, 4},
        {RaceKindSpeed, 1, 0, 0, 400, 11000, 1, 1},    {RaceKindSpeed, 4, 0, 0, 200, 1000, 0, 4},
        {RaceKindPursuit, 1, 0, 0, 450, 11000, 1, 1},  {RaceKindPursuit, 2, 99.9f, 0, 400, 8500, 0, 2},
        {RaceKindPursuit, 3, 0, 0, 350, 6000, 0, 3},   {RaceKindPursuit, 4, 0, 0, 200, 1000, 0, 4},
        {RaceKindPursuit, 1, 100, 0, 100, 1000, 0, 0}, // arrested: no record, no result
        {RaceKindChase, 1, 0, 3, 400, 1000, 1, 1},     {RaceKindChase, 1, 0, 2, 100, 1000, 0, 0},
        {RaceKindCircle, 0, 0, 0, 300, 1000, 0, 0},    // a place outside 1..4: nothing but the start
        {RaceKindCircle, 5, 0, 0, 300, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " place " << c.place << " meter " << c.meter
                                        << " held " << c.held);
        CareerRecord rec = FreshCareer(GameModeCareer, c.kind);
        RaceCarStatus s = Finish(c.place);
        s.arrestMeter = c.meter;
        s.arrestedCount = c.held;
        ApplyRaceAward(rec, s);
        EXPECT_FLOAT_EQ(rec.rating, c.rating);
        EXPECT_FLOAT_EQ(rec.money, c.money);
        EXPECT_EQ(rec.raceWins[kI], c.wins);
        EXPECT_EQ(rec.raceStarts[kI], 1);
        EXPECT_EQ(rec.raceResult[kI], c.result);
        // An award may touch only the entries of its own race, so a wrong index shows up here even
        // if the totals are right.
        for (int i = 0; i < kRaceNumberCount; i++) {
            if (i == kI) continue;
            EXPECT_EQ(rec.raceStarts[i] + rec.raceResult[i] + rec.raceWins[i], 0) << i;
        }
    }
}

// An arrest takes 200 rating, so 50 - 200 would give -150; the result is held at 0.
TEST(RaceAward, RatingNeverFallsBelowZero)
{
    CareerRecord rec = FreshCareer(GameModeCareer, RaceKindPursuit);
    rec.rating = 50.0f;
    RaceCarStatus s = Finish(1);
    s.arrestMeter = 100.0f;
    ApplyRaceAward(rec, s);
    EXPECT_EQ(rec.rating, 0.0f);
}

// The result and the best lap improve independently of each other. Whether a stored time counts at
// all depends on raceResult being nonzero, not on the time itself.
TEST(RaceAward, CircuitRecordsFirstFinishThenOnlyImprovements)
{
    CareerRecord rec = FreshCareer(GameModeCareer, RaceKindCircle);
    rec.rating = 40.0f;
    rec.raceBestMinutes[kI] = 0;   // a stored time that is faster, but the race is not rated yet
    rec.raceBestSeconds[kI] = 30;
    // raceResult is still 0 here, so 1:05.50 replaces the stored 0:30. The rating also goes from
    // 40 - 100 to the floor of 0.
    ApplyRaceAward(rec, Finish(4, {1, 5, 50.7f}));
    EXPECT_EQ(rec.rating, 0.0f);
    EXPECT_EQ(rec.raceResult[kI], 4);
    EXPECT_EQ(rec.raceBestMinutes[kI], 1);
    EXPECT_EQ(rec.raceBestSeconds[kI], 5);
    EXPECT_EQ(rec.raceBestHundredths[kI], 50);   // hundredths truncated

    ApplyRaceAward(rec, Finish(2, {1, 6, 0.0f}));   // slower lap, better place
    EXPECT_EQ(rec.raceResult[kI], 2);
    EXPECT_EQ(rec.raceBestSeconds[kI], 5);
    ApplyRaceAward(rec, Finish(3, {1, 4, 99.9f}));  // faster lap, worse place
    EXPECT_EQ(rec.raceResult[kI], 2);
    EXPECT_EQ(rec.raceBestSeconds[kI], 4);
    EXPECT_EQ(rec.raceBestHundredths[kI], 99);
    EXPECT_EQ(rec.raceStarts[kI], 3);
}

// The first finish replaces 250 with 180 because the race is unrated. That finish also rates the
// race, so afterwards 170 is ignored and 190 is kept.
TEST(RaceAward, SpeedTrapKeepsTheTopScore)
{
    CareerRecord rec = FreshCareer(GameModeCareer, RaceKindSpeed);
    rec.raceTopSpeed[kI] = 250;   // not rated: overwritten
    RaceCarStatus s = Finish(3);
    ApplyRaceAward(rec, s);
    EXPECT_EQ(rec.raceTopSpeed[kI], 180);
    s.trapBest = 170;
    ApplyRaceAward(rec, s);
    EXPECT_EQ(rec.raceTopSpeed[kI], 180);
    s.trapBest = 190;
    ApplyRaceAward(rec, s);
    EXPECT_EQ(rec.raceTopSpeed[kI], 190);
}

// Place 4 is passed in to show that a successful chase stores result 1 whatever the place. The
// time kept is the whole race, 5:30.12, rather than the best lap of 1:05.50.
TEST(RaceAward, ChaseStoresTheRaceTimeAndResultOne)
{
    CareerRecord rec = FreshCareer(GameModeCareer, RaceKindChase);
    RaceCarStatus s = Finish(4);
    s.arrestedCount = 3;
    ApplyRaceAward(rec, s);
    EXPECT_EQ(rec.raceResult[kI], 1);
    EXPECT_EQ(rec.raceBestMinutes[kI], 5);
    EXPECT_EQ(rec.raceBestSeconds[kI], 30);
    EXPECT_EQ(rec.raceBestHundredths[kI], 12);
}

TEST(RaceAward, EpisodeOpensWhenAllFourRacesAreWon)
{
    for (int other : {1, 2}) {
        SCOPED_TRACE(other);
        CareerRecord rec = FreshCareer(GameModeCareer, RaceKindCircle);
        rec.raceInEpisode = 4;   // index 7, the last race of episode 1
        // Indices 4 to 7 are the races of episode 1. The award itself has to store the win at
        // index 7 before it checks the four results, or the next episode would not open on this
        // finish.
        rec.raceResult[4] = rec.raceResult[5] = 1;
        rec.raceResult[6] = other;
        ApplyRaceAward(rec, Finish(1));
        EXPECT_EQ(rec.topEpisode, other == 1 ? 2 : 1);
    }
    CareerRecord rec = FreshCareer(GameModeCareer, RaceKindCircle);
    rec.episode = rec.topEpisode = 6;   // the last episode stays the last
    rec.raceInEpisode = 1;
    // Episode 6 starts at race number 6 * 4 + 1 = 25, so its four results are at indices 24 to 27.
    for (int i = 24; i < 28; i++) rec.raceResult[i] = 1;
    ApplyRaceAward(rec, Finish(1));
    EXPECT_EQ(rec.topEpisode, 6);
    rec.topEpisode = 5;                 // an older episode won again opens nothing
    rec.episode = 6;
    ApplyRaceAward(rec, Finish(1));
    EXPECT_EQ(rec.topEpisode, 5);
}

// Quick races use quickRaceNumber, so number 3 writes to index 2 and the episode fields play no
// part. Money, rating, starts, wins and results must stay as they were.
TEST(RaceAward, QuickRaceKeepsRecordsOnly)
{
    CareerRecord rec = FreshCareer(GameModeQuickRace, RaceKindCircle);
    const CareerRecord before = rec;
    ApplyRaceAward(rec, Finish(1, {2, 0, 0.0f}));
    ApplyRaceAward(rec, Finish(1, {2, 30, 0.0f}));   // never rated: a slower lap overwrites too
    EXPECT_EQ(rec.raceBestMinutes[2], 2);
    EXPECT_EQ(rec.raceBestSeconds[2], 30);
    // Puts the two changed fields back so that the whole record can be compared at once. The
    // hundredths need no restoring, since both laps have 0 there, as the fresh record does.
    rec.raceBestMinutes[2] = before.raceBestMinutes[2];
    rec.raceBestSeconds[2] = before.raceBestSeconds[2];
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << "only the record changes";

    rec.raceResult[2] = 3;   // rated by the career: only a faster lap is kept
    ApplyRaceAward(rec, Finish(1, {2, 0, 0.0f}));
    // A stored 2:30 would leave 30 in the seconds, so the 0 expected below shows that the slower
    // lap was refused. The result also stays 3 despite the first place.
    ApplyRaceAward(rec, Finish(1, {2, 30, 0.0f}));
    EXPECT_EQ(rec.raceBestSeconds[2], 0);
    EXPECT_EQ(rec.raceResult[2], 3);
}

// An unlock needs three held racers and a chase in the newest unlocked episode: 2 of 2 opens 3,
// but 1 of 2 opens nothing. At 10 the count stops. This mode pays no money and counts no race
// start.
TEST(RaceAward, PoliceChaseUnlocksTheNextEpisodeUpToTen)
{
    const struct {
        int32_t held, episode, unlocked, after;
    } cases[] = {{3, 2, 2, 3}, {2, 2, 2, 2}, {3, 1, 2, 2}, {3, 10, 10, 10}};
    for (const auto& c : cases) {
        CareerRecord rec = FreshCareer(GameModePoliceChase, RaceKindChase);
        rec.chaseEpisode = c.episode;
        rec.chaseEpisodesUnlocked = c.unlocked;
        RaceCarStatus s = Finish(1);
        s.arrestedCount = c.held;
        const float money = rec.money;
        ApplyRaceAward(rec, s);
        EXPECT_EQ(rec.chaseEpisodesUnlocked, c.after) << c.held << " " << c.episode;
        EXPECT_EQ(rec.money, money);
        EXPECT_EQ(rec.raceStarts[kI], 0);
    }
}

// The race number is used as a table index less one, so 0 would give -1 and 6 * 4 + 9 = 33 would
// give 32. Both must be refused before anything is written, including the start count and the
// rating.
TEST(RaceAward, RaceNumberOutsideTheTablesChangesNothing)
{
    for (int32_t inEpisode : {0, 9}) {
        CareerRecord rec = FreshCareer(GameModeCareer, RaceKindCircle);
        rec.episode = inEpisode == 0 ? 0 : 6;
        rec.raceInEpisode = inEpisode;   // race number 0 or 33
        const CareerRecord before = rec;
        ApplyRaceAward(rec, Finish(1));
        EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << inEpisode;
    }
}

// The first line and its scale depend on the kind and outcome, and the second adds the place or
// the arrest result. An arrest in first place shows the arrest lines, not the place.
TEST(ResultBanners, LinesByKindAndOutcome)
{
    const struct {
        int32_t kind, place;
        float meter;
        int32_t held;
        const char* first;
        float k1;
        const char* second;
        float y2, k2;
    } cases[] = {
        {RaceKindCircle, 1, 0, 0, "Finish!", 1.5f, "1 place!", 465, 3},
        {RaceKindSpeed, 2, 0, 0, "Finish!", 1.5f, "2 place!", 465, 3},
        {RaceKindPursuit, 3, 0, 0, "Finish!", 1.5f, "3 place!", 465, 3},
        {RaceKindCircle, 4, 0, 0, "Finish!", 1.5f, "Outsider!", 465, 2.5f},
        {RaceKindCircle, 0, 0, 0, "Finish!", 1.5f, nullptr, 0, 0},
        {RaceKindPursuit, 1, 100, 0, "Race interrupted!", 1.5f, "You arrested!", 475, 2},
        {RaceKindChase, 1, 0, 3, "Mission complete!", 1.0f, "Racers arrested!", 480, 1.5f},
        {RaceKindChase, 1, 0, 1, "Mission failed!", 1.0f, "Racers NOT arrested!", 480, 1.5f},
    };
    for (const auto& c : cases) {
        RaceCarStatus s = Finish(c.place);
        s.arrestMeter = c.meter;
        s.arrestedCount = c.held;
        const ResultLines lines = ResultLinesFor(c.kind, s);
        SCOPED_TRACE(c.first);
        EXPECT_STREQ(lines.first, c.first);
        EXPECT_EQ(lines.firstScale, c.k1);
        // Without a second line its position and scale have no meaning, so the zeros in the table
        // are not compared.
        if (!c.second) {
            EXPECT_EQ(lines.second, nullptr);
            continue;
        }
        EXPECT_STREQ(lines.second, c.second);
        EXPECT_EQ(lines.secondY, c.y2);
        EXPECT_EQ(lines.secondScale, c.k2);
    }
}

// Puts the shared race state at the first frame after a finish in second place. The career is a
// global that the award changes, so it is saved here and put back in TearDown.
class FinishRun : public HudCanvas {
protected:
    void SetUp() override {
        HudCanvas::SetUp();
        saved = career;
        career = FreshCareer(GameModeCareer, RaceKindCircle);
        raceCountdown = 0;
        raceOver = 1;
        racePhaseTimer = 0.0f;
        // The start countdown leaves four sounds counted, and the finish sound is the fifth.
        countdownBeepCount = 4;
        raceStatusDraw[0] = Finish(2);
        requestedScreen = currentScreen = ScreenRace;
        // The fade and the click latch start nonzero so that the test can see the screen switch
        // clear them.
        screenFade = 1.0f;
        clickLatch = 1;
    }
    void TearDown() override {
        career = saved;
        requestedScreen = currentScreen = 0;
        HudCanvas::TearDown();
    }
    CareerRecord saved;
};

// Calls DrawRaceResult once per frame, each call moving the phase timer on by 0.01 s, and follows
// the whole sequence: flash and sound at the start, award after 1 s, screen switch after 5 s.
TEST_F(FinishRun, AwardOnceBannersAndTheSwitchToUnloading)
{
    float flashAtStart = -1.0f;
    int frames = 0;
    float switchedAt = -1.0f;
    // The limit of 1000 frames is about 10 s of phase time. If the switch never comes, the loop
    // still ends and switchedAt stays at -1, which fails the checks below.
    while (frames < 1000 && switchedAt < 0.0f) {
        // Read before the draw, because the call advances the timer; t is therefore the time that
        // this frame was drawn for.
        const float t = racePhaseTimer.load();
        DrawRaceResult();
        // The second frame is drawn at 0.01 s, where the flash has fallen from 1 to 1 - sin(0.01
        // pi), about 0.969.
        if (frames == 1) flashAtStart = countdownFlash;
        if (t <= 1.0f) {
            EXPECT_EQ(raceAwardGiven, 0) << t;
        }
        if (currentScreen.load() == ScreenRaceUnloading) switchedAt = t;
        frames++;
    }
    EXPECT_NEAR(flashAtStart, 1.0f - std::sin(3.14159265f * 0.01f), 1e-4f);
    EXPECT_EQ(countdownFlash, 0.0f);
    EXPECT_EQ(countdownBeepCount, 5);
    EXPECT_EQ(raceAwardGiven, 1);
    EXPECT_FLOAT_EQ(career.money, 1000.0f + 7500.0f);   // once, over four seconds of banners
    EXPECT_FLOAT_EQ(career.rating, 350.0f);
    EXPECT_EQ(career.raceStarts[kI], 1);
    EXPECT_EQ(career.raceResult[kI], 2);
    EXPECT_GT(switchedAt, 5.0f);
    // The switch comes on the first frame past 5 s, so it can be late by one 0.01 s step plus the
    // rounding built up by repeated addition.
    EXPECT_LT(switchedAt, 5.011f);
    EXPECT_EQ(requestedScreen.load(), ScreenRaceUnloading);
    EXPECT_EQ(screenFade, 0.0f);
    EXPECT_EQ(clickLatch, 0);
}

// At a phase time of 3 s the HUD's own alpha has already faded to 0, so the banners would be
// invisible if they were drawn with it.
TEST_F(FinishRun, BannersAreDrawnAtFullAlphaWhateverTheHud)
{
    racePhaseTimer = 3.0f;   // s = 1: both lines at full size
    DrawRaceResult();
    canvas.Read();
    EXPECT_FALSE(canvas.IsBackground(400, 500));   // "Finish!" centred at 250 + 150
    EXPECT_FALSE(canvas.IsBackground(400, 465));   // "2 place!" centred at 300 + 100
    EXPECT_TRUE(canvas.IsBackground(400, 300));
    EXPECT_NEAR(racePhaseTimer.load(), 3.01f, 1e-5f);
}

}  // namespace
