// Race loading, race unloading and the results table: the hand-over into a race and back out of it.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "frontend/spinner.h"
#include "hud/font.h"
#include "hud/routemap.h"
#include "net/lobby.h"
#include "net/net.h"
#include "render/raceframe.h"
#include "shell/shell.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace {

constexpr int32_t kNetStateReady = 7;    // a machine that has loaded the race and waits for the start
constexpr int32_t kLobbyPort = 2000;
constexpr float kHundredthsPerProgress = 25.0f;  // a route point short of the leader costs 0.25 s

float loadingSpinnerAlpha = 0.0f;  // race-loading screen's spinner, kept between passes
bool unloadRequested = false;      // this visit of the unloading screen has asked the worker once

// One racer's line of a circuit or pursuit table.
struct FinishRow {
    int32_t raceMinutes;
    int32_t raceSeconds;
    float raceHundredths;
    int32_t bestLapMinutes;
    int32_t bestLapSeconds;
    float bestLapHundredths;
    float progress;  // sort key
    int32_t index;   // 0 the player, 1 to 3 the rivals
};

// One racer's line of a speed-trap table.
struct SpeedRow {
    int32_t index;
    float average;   // sort key
};

const char* const kRivalNames[MaxRaceCars] = {nullptr, "BlackJack", "Digger", "Micky"};

// Writes alpha into the frame's alpha channel over the whole view; the colours stay.
void StampFrameAlpha(float alpha)
{
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(800.0f, 0.0f);
    glVertex2f(800.0f, 600.0f);
    glVertex2f(0.0f, 600.0f);
    glEnd();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Whether the race may start once the worker has loaded it: at once alone; a host when every slot is
// ready (then it is ready itself); a client once it said so and the host is ready.
bool RaceStartReady()
{
    switch (netRole.load()) {
    case NetRoleSingle:
        return true;
    case NetRoleHost: {
        const int32_t slots = std::clamp(netSlotCount.load(), 0, kNetSlotCount);
        for (int32_t k = 0; k < slots; k++)
            if (NetSlotState(k) != kNetStateReady) return false;
        netHostState.store(kNetStateReady);
        return true;
    }
    case NetRoleClient:
        netClientState.store(kNetStateReady);
        return netHostState.load() == kNetStateReady;
    default:
        return false;
    }
}

// The screen the unloading screen goes to once the worker has unloaded the race; always another one.
int32_t ScreenAfterRace()
{
    switch (career.raceKind) {
    case RaceKindPursuit:
        if (raceCars[0].arrestMeter >= kArrestFull) {
            // Back to the menus of the game mode; the hub for a mode without menus, so the visit ends.
            const int32_t menu = MenuScreenOfGameMode(career.gameMode);
            return menu >= 0 ? menu : ScreenGarage;
        }
        return ScreenFinishTable;
    case RaceKindChase:
        if (career.gameMode != GameModePoliceChase) return ScreenGarage;
        nextMenuIndex = career.chaseEpisodesUnlocked - 1;
        return ScreenPoliceChase;
    default:
        return ScreenFinishTable;
    }
}

// Hundredths first, then seconds, carried into the next unit.
void CarryTime(int32_t& minutes, int32_t& seconds, float& hundredths)
{
    while (hundredths >= 100.0f) {
        hundredths -= 100.0f;
        seconds += 1;
    }
    while (seconds >= 60) {
        seconds -= 60;
        minutes += 1;
    }
}

// The rows of cars 0 to n - 1, a car short of the leader charged for its gap, ordered by progress
// (equal progress keeps car order).
void BuildFinishRows(int n, FinishRow rows[MaxRaceCars])
{
    float leader = 0.0f;
    for (int c = 0; c < n; c++) leader = std::max(leader, raceCars[c].progress);
    for (int c = 0; c < n; c++) {
        const RaceCar& car = raceCars[c];
        FinishRow& row = rows[c];
        row = {car.raceTime.minutes, car.raceTime.seconds, car.raceTime.hundredths, car.bestLap.minutes,
               car.bestLap.seconds, car.bestLap.hundredths, car.progress, c};
        if (leader > car.progress) {
            row.raceHundredths += (leader - car.progress) * kHundredthsPerProgress;
            CarryTime(row.raceMinutes, row.raceSeconds, row.raceHundredths);
        }
    }
    std::stable_sort(rows, rows + n, [](const FinishRow& a, const FinishRow& b) { return a.progress > b.progress; });
}

void BuildSpeedRows(SpeedRow rows[MaxRaceCars])
{
    for (int c = 0; c < MaxRaceCars; c++) rows[c] = {c, float(raceCars[c].trapAverage)};
    std::stable_sort(rows, rows + MaxRaceCars, [](const SpeedRow& a, const SpeedRow& b) { return a.average > b.average; });
}

// "%2i Place" and the racer's name of row r; the player's name is only ever an argument.
void PrintPlaceAndName(int r, int32_t index, int32_t colour, float alpha)
{
    PrintText(150.0f, 338.0f - 35.0f * r, colour, alpha, 2, 0.75f, true, TextAlignLeft, "%2i Place", r + 1);
    const float y = 339.0f - 35.0f * r;
    if (index == 0)
        PrintText(270.0f, y, colour, alpha, 2, 0.85f, true, TextAlignLeft, "%.*s", kPlayerNameSize, career.playerName);
    else
        PrintText(270.0f, y, colour, alpha, 2, 0.85f, true, TextAlignLeft, "%s", kRivalNames[index]);
}

void PrintTimeAt(float x, float y, int32_t colour, float alpha, int32_t minutes, int32_t seconds, float hundredths)
{
    PrintText(x, y, colour, alpha, 2, 0.75f, true, TextAlignLeft, "%2i:%02i.%02i", minutes, seconds, int32_t(hundredths));
}

void DrawFinishTable(int n, float alpha)
{
    FinishRow rows[MaxRaceCars];
    BuildFinishRows(n, rows);
    const char* const headers[] = {"Position", "Racer", "Race Time", "Best Lap"};
    const float headerX[] = {160.0f, 270.0f, 425.0f, 545.0f};
    for (int h = 0; h < 4; h++) PrintText(headerX[h], 370.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "%s", headers[h]);
    for (int r = 0; r < n; r++) {
        const FinishRow& row = rows[r];
        const int32_t colour = r % 2 == 0 ? TextGrey : TextLightGrey;
        PrintPlaceAndName(r, row.index, colour, alpha);
        PrintTimeAt(415.0f, 338.0f - 35.0f * r, colour, alpha, row.raceMinutes, row.raceSeconds, row.raceHundredths);
        PrintTimeAt(535.0f, 338.0f - 35.0f * r, colour, alpha, row.bestLapMinutes, row.bestLapSeconds, row.bestLapHundredths);
    }
}

void DrawSpeedTable(float alpha)
{
    SpeedRow rows[MaxRaceCars];
    BuildSpeedRows(rows);
    PrintText(160.0f, 370.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "Position");
    PrintText(270.0f, 370.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "Racer");
    PrintText(420.0f, 378.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "Max");
    PrintText(420.0f, 362.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "speed");
    PrintText(540.0f, 378.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "Average");
    PrintText(540.0f, 362.0f, TextLightGrey, alpha, 1, 0.75f, true, TextAlignLeft, "speed");
    for (int r = 0; r < MaxRaceCars; r++) {
        const RaceCar& car = raceCars[rows[r].index];
        const int32_t colour = r % 2 == 0 ? TextGrey : TextLightGrey;
        PrintPlaceAndName(r, rows[r].index, colour, alpha);
        PrintText(415.0f, 338.0f - 35.0f * r, colour, alpha, 2, 0.75f, true, TextAlignLeft, "%2i km/h", car.trapBest);
        PrintText(535.0f, 338.0f - 35.0f * r, colour, alpha, 2, 0.75f, true, TextAlignLeft, "%2i km/h", car.trapAverage);
    }
}

}  // namespace

void PrintTextFlat(float x, float y, int32_t colour, float alpha, int32_t font, float scale, bool shadow,
                   int32_t align, const char* text)
{
    textReflectionEnabled = 0;
    PrintText(x, y, colour, alpha, font, scale, shadow, align, "%s", text);
    textReflectionEnabled = 1;
}

void StartRaceHandOver()
{
    loadPhase.store(LoadPhaseIdle);
    simStepToggle.store(renderStepToggle.load());
    requestedScreen.store(ScreenRace);
    currentScreen.store(ScreenRace);
}

void RunRaceLoadingScreen()
{
    StampFrameAlpha(screenTextAlpha);

    if (loadPhase.load() == LoadPhaseIdle)
        loadingSpinnerAlpha = 0.0f;
    else
        loadingSpinnerAlpha = std::clamp(loadingSpinnerAlpha + 0.02f * dt100.load(), 0.0f, 1.0f);
    glEnable(GL_BLEND);
    DrawLoadingSpinner(400.0f, 350.0f, animationClock.load(), loadingSpinnerAlpha);

    const bool loaded = loadPhase.load() == LoadPhaseRaceLoaded;
    const bool ready = loaded && RaceStartReady();
    if (netRole.load() == NetRoleHost)
        HostLobbyStep(kLobbyPort);
    else if (netRole.load() == NetRoleClient)
        ClientLobbyStep(kLobbyPort);

    if (loaded && ready) {
        BuildRouteMapTexture();
        PrepareRaceFrames();
        StartRaceHandOver();
        raceClockMinutes.store(5);
        raceClockSeconds.store(59.0f);
    }
}

void RunRaceUnloadingScreen()
{
    StampFrameAlpha(screenTextAlpha);
    glEnable(GL_BLEND);
    DrawLoadingSpinner(700.0f, 70.0f, animationClock.load(), screenFade);

    // One request per visit, and only over the idle phase: the worker's answer is never overwritten,
    // so the race is never unloaded twice. A visit starts faded out.
    if (screenFade < 0.999f) {
        unloadRequested = false;
    } else if (!unloadRequested) {
        int32_t idle = LoadPhaseIdle;
        unloadRequested = loadPhase.compare_exchange_strong(idle, LoadPhaseUnloadRace);
    }

    if (loadPhase.load() == LoadPhaseRaceUnloaded) {
        loadPhase.store(LoadPhaseIdle);
        nextMenuIndex = 0;
        requestedScreen.store(ScreenAfterRace());
        screenFade = -1.0f;
        clickLatch = 0;
    }
}

void RunFinishTableScreen()
{
    DrawMenuButton(560.0f, 140.0f - ButtonRowOffset(300.0f), 0.0f, "Continue", 4, 1);

    const float alpha = PanelAlpha();
    PushPanelTransform(250.0f);
    DrawCentredShinePanel(alpha);
    PrintTextFlat(552.0f, 453.0f, TextBlack, alpha, 1, 1.1f, false, TextAlignCentre, "Finish Table");
    switch (career.raceKind) {
    case RaceKindCircle:
        DrawFinishTable(MaxRaceCars, alpha);
        break;
    case RaceKindPursuit:
        DrawFinishTable(MaxRaceCars - 1, alpha);   // car 3 is the police car
        break;
    case RaceKindSpeed:
        DrawSpeedTable(alpha);
        break;
    default:
        break;
    }
    PopPanelTransform();
}
