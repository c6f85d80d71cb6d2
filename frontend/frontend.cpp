// The front end's machine: fade and switch, the eases, the garage scene under the menus, the
// frozen picture of a car switch, the screen blocks in their order and the pointer.
#include "frontend/frontend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/scene.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "frontend/spinner.h"
#include "hud/font.h"
#include "net/net.h"
#include "render/garage.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/rules.h"
#include "sim/simstep.h"

std::atomic<int32_t> requestedScreen{ScreenRace};
std::atomic<int32_t> currentScreen{ScreenRace};
float screenFade = 0.0f;
int32_t menuCursorX = 0;
int32_t menuCursorY = 0;

int32_t nextMenuIndex = 0;
int32_t menuIndex = 0;
uint8_t screenArrivalSound = 0;
uint8_t firstMenuFrame = 1;
int32_t requestedSubScreen = 0;
int32_t currentSubScreen = 0;
float subScreenFade = 0.0f;
float screenSlide = 0.0f;
float screenTextAlpha = 0.0f;
float buttonHide = 1.0f;
uint8_t carSwitchBusy = 0;
float speedRating = 1.0f;
float handlingRating = 1.0f;
int32_t chasePoliceModel = 15;
void (*garageSceneCallee)() = RenderGarageScene;

namespace {

constexpr float kFadeRate = 0.015f;        // per hundredth of a second: one fade takes about 0.67 s
constexpr float kCarSwitchFadeRate = 0.01f;
constexpr float kSpinnerGrowRate = 0.02f;
constexpr float kRaceClockOnSwitch = 21.0f;
constexpr int kPointerTexture = 29;
constexpr float kPointerSize = 20.0f;
constexpr int32_t kNetStateSyncOne = 5, kNetStateSyncTwo = 6;
constexpr int32_t kNetStartPort = 2000;

// The pointer's factors from window pixels to menu units, by resolutionIndex.
constexpr float kPointerFactors[kDisplayModeCount][2] = {
    {0.782f, 0.782f}, {0.625f, 0.781f}, {0.625f, 0.625f}, {0.625f, 0.586f}, {0.5f, 0.667f},
    {0.5f, 0.6f},     {0.5f, 0.5f},     {0.476f, 0.571f}, {0.416f, 0.555f}, {0.416f, 0.5f},
};

// The screen blocks in the order the pass tests them.
struct ScreenBlock {
    int32_t screen;
    void (*run)();
};
constexpr ScreenBlock kScreenBlocks[] = {
    {ScreenMainMenu, RunMainMenuScreen},         {ScreenPoliceChase, RunPoliceChaseScreen},
    {ScreenQuickRace, RunQuickRaceScreen},       {ScreenCareer, RunCareerScreen},
    {ScreenNewCareer, RunNewCareerScreen},       {ScreenNameEntry, RunNameEntryScreen},
    {ScreenGarage, RunGarageScreen},             {ScreenRaceInfo, RunRaceInfoScreen},
    {ScreenRaceLoading, RunRaceLoadingScreen},   {ScreenRaceUnloading, RunRaceUnloadingScreen},
    {ScreenFinishTable, RunFinishTableScreen},   {ScreenPause, RunPauseScreen},
    {ScreenRestartRace, RunRestartRaceScreen},   {ScreenExitRace, RunExitRaceScreen},
    {ScreenPerformance, RunPerformanceScreen},   {ScreenCarMarket, RunCarMarketScreen},
    {ScreenBodyKit, RunPartScreen},              {ScreenFrontWheels, RunPartScreen},
    {ScreenLights, RunPartScreen},               {ScreenSpoiler, RunPartScreen},
    {ScreenScoop, RunPartScreen},                {ScreenCompressor, RunPartScreen},
    {ScreenPaint, RunPaintScreen},               {ScreenDecals1, RunPartScreen},
    {ScreenDecals2, RunPartScreen},              {ScreenNeon, RunPartScreen},
    {ScreenQuit, RunQuitScreen},                 {ScreenOptions, RunOptionsScreen},
    {ScreenGraphics, RunGraphicsScreen},         {ScreenSound, RunSoundScreen},
    {ScreenControls, RunControlsScreen},         {ScreenTitle, RunTitleScreen},
};

bool Settled()
{
    return currentScreen.load() == requestedScreen.load();
}

// The window size of the display mode of resolutionIndex (the screen size outside the table).
DisplayMode WindowMode()
{
    if (const DisplayMode* mode = DisplayModeByIndex(resolutionIndex)) return *mode;
    return {screenWidth, screenHeight};
}

// What a completed switch does on entering its new screen.
void EnterScreen(int32_t screen)
{
    switch (screen) {
    case ScreenRestartRace: loadPhase.store(LoadPhaseLoadRace); break;
    case ScreenExitRace: loadPhase.store(LoadPhaseUnloadRace); break;
    case ScreenRaceLoading:
        if (soundOn) menuSound8.Play();
        break;
    case ScreenNetSyncOne:
    case ScreenNetSyncTwo: {
        const int32_t state = screen == ScreenNetSyncOne ? kNetStateSyncOne : kNetStateSyncTwo;
        if (netRole.load() == NetRoleHost) netHostState.store(state);
        else if (netRole.load() == NetRoleClient) netClientState.store(state);
        break;
    }
    default: break;
    }
}

// Step 1: the fade towards the requested screen and the switch once it has faded out.
void FadeAndSwitch(float step)
{
    if (Settled()) {
        screenFade = std::min(screenFade + step, 1.0f);
        return;
    }
    screenFade -= step;
    screenArrivalSound = 0;
    if (screenFade > 0.0f) return;

    screenFade = 0.0f;
    const int32_t screen = requestedScreen.load();
    currentScreen.store(screen);
    menuIndex = nextMenuIndex;
    carouselAngle = 0.0f;
    optionRow = 0;
    ClearMenuHoverFlags();
    screenArrivalSound = screen != ScreenRace;
    raceClockSeconds.store(kRaceClockOnSwitch);
    EnterScreen(screen);
    if (netStartRequested) {
        netStartRequested = 0;
        StartNetwork(kNetStartPort);
    }
}

// Step 2: the second pair, by the same rule.
void FadeSubScreen(float step)
{
    if (currentSubScreen == requestedSubScreen) {
        subScreenFade = std::min(subScreenFade + step, 1.0f);
        return;
    }
    subScreenFade -= step;
    if (subScreenFade <= 0.0f) {
        subScreenFade = 0.0f;
        currentSubScreen = requestedSubScreen;
    }
}

// Step 3.
void ComputeEases()
{
    const float f = screenFade;
    screenTextAlpha = std::sin(3.1415f * std::min(f, 0.5f));
    screenSlide = 1.0f - screenTextAlpha;
    buttonHide = 1.0f - std::sin(3.1415f * std::max(f, 0.5f) - 1.5707f);
    listTextAlpha = screenTextAlpha;
}

// Step 9: the last garage frame and its bloom over the whole view.
void DrawComposite(const DisplayMode& window)
{
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, compositeTexture);
    DrawScreenQuad(float(window.width), float(window.height));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureA);
    DrawScreenQuad(float(glowTextureSize[0]), float(glowTextureSize[1]));
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

// Step 11: keeps the picture without menus while no switch runs; shows it over the new car.
void FreezeFrame(const DisplayMode& window)
{
    glBindTexture(GL_TEXTURE_2D, freezeFrameTexture);
    if (!carSwitchBusy) {
        // The texture was made at the size the window opened with (the graphics options may have
        // edited screenWidth since); never copy past it.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(window.width, openedWindowMode.width),
                            std::min(window.height, openedWindowMode.height));
    }
    if (carSwitchFade > 0.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, carSwitchFade);
        DrawScreenQuad(1.0f, 1.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDisable(GL_BLEND);
    }
}

// Step 14: the frozen picture fades out only once the new car is there.
void FadeCarSwitch()
{
    if (carSwitchFade <= 0.0f) return;
    if (loadPhase.load() == LoadPhaseIdle) carSwitchFade -= kCarSwitchFadeRate * dt100.load();
    if (carSwitchFade <= 0.0f) {
        carSwitchFade = 0.0f;
        carSwitchBusy = 0;
    }
}

void DrawPointer()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    BindTableTexture(kPointerTexture);
    const float x = float(menuCursorX), y = 600.0f - float(menuCursorY);
    DrawTexturedRect(x, y - kPointerSize, x + kPointerSize, y, 0.0f, 0.0f, 1.0f, 1.0f);
}

}  // namespace

ScreenPoint MenuPointFor(int32_t resolution, ScreenPoint cursor)
{
    const int index = std::clamp(resolution, 0, kDisplayModeCount - 1);
    return {static_cast<int32_t>(float(cursor.x) * kPointerFactors[index][0]),
            static_cast<int32_t>(float(cursor.y) * kPointerFactors[index][1])};
}

float ButtonRowOffset(float leaveDistance)
{
    const float f = screenFade;
    if (!Settled()) return leaveDistance - std::sin(1.570796f * f) * leaveDistance;
    const float g = std::max(f, 0.5f);
    if (g < 0.75f) return (g - 0.5f) * 80.0f - 20.0f;
    return 10.0f * std::sin((g - 0.75f) * 12.56637f);
}

void PushPanelTransform(float enterDistance)
{
    const float f = screenFade;
    float offset, scale;
    if (Settled()) {
        offset = (1.0f - std::sin(3.141593f * std::min(f, 0.5f))) * enterDistance;
        scale = f >= 0.25f && f <= 0.5f ? 1.0f + 0.35f * std::sin((f - 0.25f) * 12.56637f) : 1.0f;
    } else {
        offset = std::sin(1.570796f * f) * 200.0f - 200.0f;
        scale = (1.0f - f) + 1.0f;
    }
    glPushMatrix();
    glTranslatef(400.0f, 300.0f, 0.0f);
    glTranslatef(0.0f, offset, 0.0f);
    glScalef(scale, scale, 1.0f);
    glTranslatef(-400.0f, -300.0f, 0.0f);
}

void PopPanelTransform()
{
    glPopMatrix();
}

bool PreviewCarSwitchWanted(int32_t wantedModel, float minFade)
{
    return screenFade >= minFade && Settled() && !carSwitchBusy && loadPhase.load() == LoadPhaseIdle &&
           previewCar.model != wantedModel;
}

void SwitchPreviewCar(int32_t model, bool owned, float* spinnerAlpha)
{
    if (owned) RestoreOwnedCar();
    else LoadCatalogueCar(model);
    // previewCar is complete before the worker sees the request.
    loadPhase.store(LoadPhaseReloadPreviewCar, std::memory_order_release);
    carSwitchFade = 1.0f;
    carSwitchBusy = 1;
    if (spinnerAlpha) *spinnerAlpha = 0.0f;
}

void UpdatePreviewSpinner(float* spinnerAlpha, bool onlyWhileCarLoads, float x, float y)
{
    const int32_t phase = loadPhase.load();
    float alpha = *spinnerAlpha;
    if (phase == LoadPhaseIdle) alpha = 0.0f;
    else if (!onlyWhileCarLoads || phase == LoadPhaseReloadPreviewCar) alpha += kSpinnerGrowRate * dt100.load();
    *spinnerAlpha = std::clamp(alpha, 0.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLoadingSpinner(x, y, animationClock.load(), *spinnerAlpha);
    glDisable(GL_BLEND);
}

void ServeRepaintRequest()
{
    const int32_t slot = repaintRequest - 100;
    if (slot < 0 || slot >= 8) return;
    // Only the first slots have paint textures; a request for the others is dropped.
    if (slot < kCarPaintSlots)
        frameCallees.repaintCarTextures(slot, repaintColour[0], repaintColour[1], repaintColour[2]);
    repaintRequest = 0;
}

void RunFrontEndFrame()
{
    const float step = kFadeRate * dt100.load();
    FadeAndSwitch(step);
    FadeSubScreen(step);
    ComputeEases();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ServeRepaintRequest();

    // Arrival sound, once the new screen is settled and no race is left in memory.
    if (screenArrivalSound && Settled() && raceSceneLoaded.load() == 0) {
        screenArrivalSound = 0;
        if (soundOn) menuSound7.Play();
    }

    const int32_t shown = currentScreen.load();
    if (shown != ScreenTitle && shown != ScreenPause && shown != ScreenRace && shown != ScreenRaceUnloading &&
        loadPhase.load() == LoadPhaseIdle && garageSceneCallee)
        garageSceneCallee();

    // The menu view.
    PushScreenView();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    const DisplayMode window = WindowMode();
    if (firstMenuFrame) firstMenuFrame = 0;
    else DrawComposite(window);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    FreezeFrame(window);
    glDisable(GL_DEPTH_TEST);

    // Each block is tested against the screen as the blocks before it left it.
    for (const ScreenBlock& block : kScreenBlocks)
        if (currentScreen.load() == block.screen) block.run();

    FadeCarSwitch();
    listTextAlpha = 1.0f;

    const ScreenPoint menu = MenuPointFor(resolutionIndex, cursorPos);
    menuCursorX = menu.x;
    menuCursorY = menu.y;
    DrawPointer();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    PopScreenView();
    glLoadIdentity();
}
