// The finish of a race: flash, finish sound, the career award and the result banners.
#include "hud/banners.h"

#include <epoxy/gl.h>

#include <cmath>
#include <limits>

#include "assets/scene.h"
#include "frontend/screens.h"
#include "hud/countdown.h"
#include "hud/font.h"
#include "hud/racehud.h"
#include "render/camera.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/rules.h"

namespace {

// Plays out the end of a race against racePhaseTimer: each DrawRaceResult call does what the
// current time asks for, then moves the timer on. The flash and finish sound come first, then the
// award and banners, and last the switch of screens. ApplyRaceAward changes the career by the
// rules of its game mode, while RaceAwardFor and ResultLinesFor only turn a race kind and outcome
// into figures and texts. raceAwardGiven and countdownBeepCount carry over between frames and keep
// the award and the sound from repeating.
constexpr float kPi = 3.14159265f;
constexpr int kRacesPerEpisode = 4;
constexpr int kTopEpisodeLimit = 6;
constexpr int kChaseEpisodeLimit = 10;
constexpr int kChaseHeldAll = 3;
constexpr int32_t kBeepsAfterCountdown = 4;

// The race counters stop at the largest count instead of wrapping round to a negative one.
void AddCount(int32_t& counter, int32_t amount)
{
    // Testing against the maximum less amount avoids the signed overflow that adding first could
    // cause; amount must not be negative.
    counter = counter > std::numeric_limits<int32_t>::max() - amount ? std::numeric_limits<int32_t>::max()
                                                                      : counter + amount;
}

bool IsArrested(const RaceCarStatus& player) { return player.arrestMeter >= kArrestFull; }

// Ranked kinds: circuit, speed trap, and a pursuit that ended without an arrest.
bool IsPlacedFinish(int32_t raceKind, const RaceCarStatus& player)
{
    return raceKind == RaceKindCircle || raceKind == RaceKindSpeed ||
           (raceKind == RaceKindPursuit && !IsArrested(player));
}

float StoredTimeKey(const CareerRecord& rec, int i)
{
    return TimeKey(rec.raceBestMinutes[i], rec.raceBestSeconds[i], float(rec.raceBestHundredths[i]));
}

void StoreTime(CareerRecord& rec, int i, const RaceTime& time)
{
    rec.raceBestMinutes[i] = time.minutes;
    rec.raceBestSeconds[i] = time.seconds;
    rec.raceBestHundredths[i] = int32_t(time.hundredths);
}

// Best time when faster, or when the race has no result yet.
void StoreTimeRecord(CareerRecord& rec, int i, const RaceTime& time)
{
    // The hundredths are cut to a whole number as in StoreTime, so the key compared is that of the
    // time that would be stored.
    const float key = TimeKey(time.minutes, time.seconds, float(int32_t(time.hundredths)));
    // An unrated race takes the new time whatever its old fields hold, so this must run before
    // raceResult is written.
    if (key < StoredTimeKey(rec, i) || rec.raceResult[i] == RaceResultNotRated) StoreTime(rec, i, time);
}

// The record rules of a race (step 3); storePlace also stores the place or chase result.
void ApplyRecords(CareerRecord& rec, int i, const RaceCarStatus& player, bool storePlace)
{
    const int32_t kind = rec.raceKind;
    if (kind == RaceKindCircle || (kind == RaceKindPursuit && !IsArrested(player))) {
        StoreTimeRecord(rec, i, player.bestLap);
    } else if (kind == RaceKindSpeed) {
        if (rec.raceTopSpeed[i] < player.trapBest || rec.raceResult[i] == RaceResultNotRated)
            rec.raceTopSpeed[i] = player.trapBest;
    } else if (kind == RaceKindChase && player.arrestedCount == kChaseHeldAll) {
        StoreTimeRecord(rec, i, player.raceTime);
        // A chase has no finishing place; success is stored as 1, the value the episode check
        // counts as won.
        if (storePlace && rec.raceResult[i] == RaceResultNotRated) rec.raceResult[i] = 1;
        return;
    } else {
        return;  // an arrest or a failed chase keeps every record and result
    }
    // A lower place is better: with 3 stored, finishing 2nd stores 2 and finishing 4th keeps 3.
    if (storePlace && (rec.raceResult[i] == RaceResultNotRated || rec.raceResult[i] > player.place))
        rec.raceResult[i] = player.place;
}

void ApplyCareerModeAward(CareerRecord& rec, const RaceCarStatus& player)
{
    // raceInEpisode counts from 1 and episode from 0: race 3 of episode 2 gives 3 + 8 - 1 = 10.
    const int i = rec.raceInEpisode + kRacesPerEpisode * rec.episode - 1;
    if (i < 0 || i >= kRaceNumberCount) return;
    AddCount(rec.raceStarts[i], 1);
    const RaceAward award = RaceAwardFor(rec.raceKind, player);
    rec.rating += award.rating;
    // A penalty cannot push the rating below the floor: 120 less 200 ends at 0, not -80.
    if (rec.rating < kRatingFloor) rec.rating = kRatingFloor;
    rec.money += award.money;
    AddCount(rec.raceWins[i], award.wins);
    // A place outside 1..4 is stored by no rule: the records follow, the result is kept.
    const bool validPlace = player.place >= 1 && player.place <= 4;
    // A chase passes whatever its place, because its branch never stores player.place.
    ApplyRecords(rec, i, player, validPlace || rec.raceKind == RaceKindChase);

    const int first = kRacesPerEpisode * rec.episode;
    if (first < 0 || first + kRacesPerEpisode > kRaceNumberCount) return;
    bool allWon = true;
    // This follows ApplyRecords so that the race just won counts. Results from earlier attempts
    // count too, so the four wins may come in any order.
    for (int r = first; r < first + kRacesPerEpisode; r++) allWon = allWon && rec.raceResult[r] == 1;
    // Winning an older episode again opens nothing; only the newest open one moves the limit on.
    if (allWon && rec.episode == rec.topEpisode && rec.topEpisode < kTopEpisodeLimit) rec.topEpisode += 1;
}

}  // namespace

// The arrest is tested before the place, so an arrested player in a pursuit loses 200 rating even
// if place is 1. Only first place or a full chase counts as a win.
RaceAward RaceAwardFor(int32_t raceKind, const RaceCarStatus& player)
{
    if (raceKind == RaceKindChase)
        return player.arrestedCount == kChaseHeldAll ? RaceAward{100.0f, 0.0f, 1} : RaceAward{-200.0f, 0.0f, 0};
    if (raceKind == RaceKindPursuit && IsArrested(player)) return {-200.0f, 0.0f, 0};
    if (raceKind != RaceKindCircle && raceKind != RaceKindSpeed && raceKind != RaceKindPursuit) return {};
    const bool pursuit = raceKind == RaceKindPursuit;
    switch (player.place) {
    case 1: return {pursuit ? 150.0f : 100.0f, 10000.0f, 1};
    case 2: return {pursuit ? 100.0f : 50.0f, 7500.0f, 0};
    case 3: return {pursuit ? 50.0f : 25.0f, 5000.0f, 0};
    case 4: return {-100.0f, 0.0f, 0};
    default: return {};
    }
}

void ApplyRaceAward(CareerRecord& rec, const RaceCarStatus& player)
{
    switch (rec.gameMode) {
    case GameModeCareer:
        ApplyCareerModeAward(rec, player);
        break;
    case GameModeQuickRace: {
        const int i = rec.quickRaceNumber - 1;
        // Quick races count from 1 and share the career's record tables; passing false leaves the
        // career's places and chase results as they are.
        if (i >= 0 && i < kRaceNumberCount) ApplyRecords(rec, i, player, false);
        break;
    }
    case GameModePoliceChase:
        // Only a win in the newest unlocked chase opens the next, so replaying an earlier one has
        // no effect.
        if (player.arrestedCount == kChaseHeldAll && rec.chaseEpisode == rec.chaseEpisodesUnlocked &&
            rec.chaseEpisodesUnlocked < kChaseEpisodeLimit)
            rec.chaseEpisodesUnlocked += 1;
        break;
    default:
        break;
    }
}

// A null line tells DrawRaceResult to print nothing for it, as with the second line when a placed
// finish has a place outside 1..4.
ResultLines ResultLinesFor(int32_t raceKind, const RaceCarStatus& player)
{
    if (raceKind == RaceKindChase) {
        return player.arrestedCount == kChaseHeldAll
                   ? ResultLines{"Mission complete!", 1.0f, "Racers arrested!", 480.0f, 1.5f}
                   : ResultLines{"Mission failed!", 1.0f, "Racers NOT arrested!", 480.0f, 1.5f};
    }
    if (raceKind == RaceKindPursuit && IsArrested(player))
        return {"Race interrupted!", 1.5f, "You arrested!", 475.0f, 2.0f};
    if (!IsPlacedFinish(raceKind, player)) return {nullptr, 0.0f, nullptr, 0.0f, 0.0f};
    static const char* const kPlaceLines[] = {"1 place!", "2 place!", "3 place!"};
    if (player.place >= 1 && player.place <= 3) return {"Finish!", 1.5f, kPlaceLines[player.place - 1], 465.0f, 3.0f};
    if (player.place == 4) return {"Finish!", 1.5f, "Outsider!", 465.0f, 2.5f};
    return {"Finish!", 1.5f, nullptr, 0.0f, 0.0f};
}

void DrawRaceResult()
{
    const float t = racePhaseTimer.load();

    PushHudView();

    if (t > 0.0f && t < kFinishBannerStart) {
        // The flash falls from near 1 to 0 over half a second; at t = 0.25 it is 1 - 0.71 = 0.29.
        countdownFlash = t <= 0.5f ? 1.0f - std::sin(kPi * t) : 0.0f;
        // The countdown's four sounds leave the count at 4. Moving it to 5 makes the finish sound
        // play once, and it moves even with sound off.
        if (countdownBeepCount == kBeepsAfterCountdown) {
            countdownBeepCount = kBeepsAfterCountdown + 1;
            if (soundOn) menuSound10.Play();
        }
    }
    if (t > kFinishBannerStart) {
        const RaceCarStatus& player = raceStatusDraw[0];
        if (!raceAwardGiven) {
            raceAwardGiven = 1;
            ApplyRaceAward(career, player);
        }
        // The half sine serves as alpha and swell: 0 at t = 1, full at t = 3 and back to 0 at t =
        // 5, just as the screen switches.
        const float s = std::sin((t - kFinishBannerStart) * kPi * 0.25f);
        const float swell = 0.5f + 0.5f * s;
        const ResultLines lines = ResultLinesFor(career.raceKind, player);
        if (lines.first)
            PrintText(250.0f + 75.0f * (t - 1.0f), 500.0f, TextLightGrey, s, 2, lines.firstScale * swell, true,
                      TextAlignCentre, "%s", lines.first);
        if (lines.second)
            PrintText(300.0f + 50.0f * (t - 1.0f), lines.secondY, TextGreen, s, 2, lines.secondScale * swell, true,
                      TextAlignCentre, "%s", lines.second);
    }

    PopHudView();

    if (t > kFinishSwitchTime) {
        requestedScreen.store(ScreenRaceUnloading);
        currentScreen.store(ScreenRaceUnloading);
        screenFade = 0.0f;
        nextMenuIndex = 0;
        clickLatch = 0;
        if (soundOn) menuSound1.Play();
    }
    // The step is in hundredths of a second, hence the 0.01.
    racePhaseTimer.fetch_add(0.01f * renderFrameStep);
}
