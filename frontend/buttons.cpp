// Menu buttons and their actions by screen and kind, the hover flags, the highlight bar and the
// quick-race draw.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "render/garage.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivetrain.h"

uint8_t menuHoverFlags[kWidgetSlotCount] = {};
float widgetAnim[kWidgetSlotCount] = {};

namespace {

constexpr int kButtonFrameTexture = 22;   // upper half the back layer, lower half the front layer
constexpr int kKeyIconTexture = 24;       // five 39-pixel key icons, one per kind
constexpr int kHighlightBarTexture = 15;
constexpr int kButtonKindCount = 5;
constexpr int kButtonKeys[kButtonKindCount] = {0x1B, 0x31, 0x32, 0x33, 0x0D};  // Esc, 1, 2, 3, Enter
constexpr float kMaxPressDepth = 3.0f;
constexpr int kQuickRaceRaces = 15;         // quick races are career races 1..15
constexpr int kMaxQuickRaceDraws = 1000;  // far more than a career with one open race ever needs
constexpr float kStartRating = 0.75f;

enum ButtonKind : int32_t { Back = 0, Second = 1, Confirm = 4 };

bool WidgetsActive()
{
    return screenFade >= 0.95f && currentScreen.load() == requestedScreen.load();
}

void PlaySound(SoundSource& sound)
{
    if (soundOn) sound.Play();
}

// Menu sounds 1 and 6: a screen change.
void PlayTransitionSounds()
{
    PlaySound(menuSound1);
    PlaySound(menuSound6);
}

void Request(int32_t screen, int32_t menuIndexThere)
{
    requestedScreen.store(screen);
    nextMenuIndex = menuIndexThere;
}

void Go(int32_t screen, int32_t menuIndexThere)
{
    Request(screen, menuIndexThere);
    PlayTransitionSounds();
}

// A race may start from a screen's "Start!" only when nothing loads and the picture has settled.
bool ReadyToStart()
{
    return screenFade >= 1.0f && !carSwitchBusy && loadPhase.load() == LoadPhaseIdle && IsRaceCarShown();
}

void StartRaceLoad()
{
    Request(ScreenRaceLoading, 0);
    loadPhase.store(LoadPhaseLoadRace);
    PlayTransitionSounds();
}

// Buys at price p when the money reaches it (compared as floating point); sound 5 otherwise.
bool Pay(int32_t price)
{
    if (career.money < static_cast<float>(price)) {
        PlaySound(menuSound5);
        return false;
    }
    career.money -= static_cast<float>(price);
    career.rating += 100.0f;
    return true;
}

void PlayPurchaseSounds()
{
    PlaySound(menuSound4);
    PlaySound(menuSound6);
}

}  // namespace

// The market opens on the shown car, reset to its catalogue parts and paint without extras.
void OpenCarMarket()
{
    const int32_t model = std::clamp(previewCar.model, 0, kCarModelCount - 1);
    const CarRecord& stock = carCatalogue[model];
    previewCar.acceleration = stock.acceleration;
    previewCar.topSpeed = stock.topSpeed;
    previewCar.handling = stock.handling;
    previewCar.scoop = stock.scoop;
    previewCar.compressor = stock.compressor;
    previewCar.spoiler = stock.spoiler;
    previewCar.bodyKit = stock.bodyKit;
    previewCar.lights = stock.lights;
    previewCar.wheels = stock.wheels;
    previewCar.paintRed = stock.paintRed;
    previewCar.paintGreen = stock.paintGreen;
    previewCar.paintBlue = stock.paintBlue;
    previewCar.decals1 = previewCar.decals2 = previewCar.neon = 0;
    previewCar.package = 0;
    // The market's drum holds the cars for sale only.
    Go(ScreenCarMarket, std::clamp(previewCar.model, 0, kCarsForSale - 1));
}

namespace {

// The career race of the garage hub: its kind, and a police car for a chase.
void OpenRaceInformation()
{
    const int32_t race = career.raceInEpisode + 4 * career.episode;
    career.raceKind = career.raceKinds[std::clamp(race, 1, kRaceNumberCount) - 1];
    if (career.raceKind == RaceKindChase) chasePoliceModel = 15 + GameRand() % 2;
    Go(ScreenRaceInfo, 0);
}

void BuyShownCar()
{
    // Only the car the drum rests on, once it is loaded, is for sale at its price.
    if (menuIndex < 0 || menuIndex >= kCarsForSale || previewCar.model != menuIndex ||
        loadPhase.load() != LoadPhaseIdle) {
        PlaySound(menuSound5);
        return;
    }
    if (!Pay(carPrices[menuIndex])) return;
    CommitPreviewCar();
    Request(ScreenGarage, 0);
    PlayPurchaseSounds();
}

void BuyPackage()
{
    // Only the package the drum rests on, once the shown car wears it, is for sale at its price.
    if (menuIndex < 0 || menuIndex >= kPriceItemCount || std::fabs(carouselAngle) >= 1.0f ||
        previewCar.package != menuIndex) {
        PlaySound(menuSound5);
        return;
    }
    if (!Pay(partPrices[PriceRowPackage][menuIndex])) return;
    career.ownedCar.package = previewCar.package;
    Request(ScreenGarage, 3);
    PlayPurchaseSounds();
}

// What a fired button does on the current screen; any pair without a row only uses up the press.
void RunButtonAction(int32_t screen, int32_t kind)
{
    switch (screen * 8 + kind) {
    case ScreenMainMenu * 8 + Back: Go(ScreenQuit, nextMenuIndex); break;
    case ScreenMainMenu * 8 + Second: Go(ScreenOptions, nextMenuIndex); break;

    case ScreenQuickRace * 8 + Back: Go(ScreenMainMenu, 1); break;
    case ScreenQuickRace * 8 + Second: DrawQuickRace(); break;
    case ScreenQuickRace * 8 + Confirm:
        if (ReadyToStart()) StartRaceLoad();
        break;

    case ScreenPoliceChase * 8 + Back: Go(ScreenMainMenu, 2); break;
    case ScreenPoliceChase * 8 + Confirm:
        if (ReadyToStart()) {
            career.raceKind = RaceKindChase;
            StartRaceLoad();
        }
        break;

    case ScreenCareer * 8 + Back: Go(ScreenMainMenu, 0); break;
    case ScreenNewCareer * 8 + Back: Go(ScreenCareer, 0); break;
    case ScreenNewCareer * 8 + Confirm:
        Request(ScreenNameEntry, 0);
        StartNewCareer();
        PlayTransitionSounds();
        break;
    case ScreenNameEntry * 8 + Confirm: Go(ScreenGarage, 0); break;

    case ScreenGarage * 8 + Back: Go(ScreenMainMenu, 0); break;
    case ScreenGarage * 8 + Second:
        if (IsRaceCarShown()) OpenCarMarket();
        break;
    case ScreenGarage * 8 + Confirm:
        if (loadPhase.load() == LoadPhaseIdle && IsRaceCarShown()) OpenRaceInformation();
        break;

    case ScreenRaceInfo * 8 + Back: Go(ScreenGarage, career.raceInEpisode - 1); break;
    case ScreenRaceInfo * 8 + Confirm:
        if (loadPhase.load() == LoadPhaseIdle && screenFade >= 1.0f && IsRaceCarShown()) {
            enginePower = speedRating = handlingRating = kStartRating;
            StartRaceLoad();
        }
        break;

    case ScreenFinishTable * 8 + Confirm: {
        const int32_t next = MenuScreenOfGameMode(career.gameMode);
        if (next >= 0) requestedScreen.store(next);
        nextMenuIndex = 0;
        PlayTransitionSounds();
        break;
    }

    case ScreenPerformance * 8 + Back: Go(ScreenGarage, 3); break;
    case ScreenPerformance * 8 + Confirm: BuyPackage(); break;

    case ScreenCarMarket * 8 + Back: Go(ScreenGarage, 0); break;
    case ScreenCarMarket * 8 + Confirm: BuyShownCar(); break;

    case ScreenOptions * 8 + Back: Go(ScreenMainMenu, 0); break;
    case ScreenGraphics * 8 + Back: Go(ScreenOptions, 0); break;
    case ScreenGraphics * 8 + Confirm:
        if (resolutionEdited) settingsChanged = 1;
        PlaySound(menuSound1);
        break;
    case ScreenSound * 8 + Back: Go(ScreenOptions, 1); break;
    case ScreenControls * 8 + Back:
        keyCaptureActive = 0;
        Go(ScreenOptions, 2);
        break;
    case ScreenControls * 8 + Confirm:
        keyCaptureActive = 1;
        PlaySound(menuSound1);
        break;

    case ScreenQuit * 8 + Back: Go(ScreenMainMenu, 0); break;
    case ScreenQuit * 8 + Confirm: quitRequested = 1; break;
    default: break;
    }
}

}  // namespace

void DrawMenuButton(float x, float y, float textOffsetX, const char* text, int32_t kind, int32_t slot)
{
    if (slot < 0 || slot >= kWidgetSlotCount) return;
    const bool active = WidgetsActive();

    // 1. Hover: a strict box around the button.
    const bool over = active && x - 79.0f < float(menuCursorX) && float(menuCursorX) < x + 77.0f &&
                      600.0f - (y + 15.0f) < float(menuCursorY) && float(menuCursorY) < 600.0f - (y - 15.0f);
    if (over) {
        if (!menuHoverFlags[slot]) PlaySound(menuSound2);
        menuHoverFlags[slot] = 1;
        garageDragAllowed = 0;
    } else {
        menuHoverFlags[slot] = 0;
    }

    // 2. Trigger: the latch is taken before the action tests its own conditions.
    const bool keyHeld = kind >= 0 && kind < kButtonKindCount && IsKeyHeld(kButtonKeys[kind]);
    if (active && !inputLatch && (keyHeld || (leftButtonDown && over))) {
        inputLatch = 1;
        RunButtonAction(currentScreen.load(), kind);
    }

    // 3. Press depth.
    const float step = dt100.load();
    float& depth = widgetAnim[slot];
    depth = menuHoverFlags[slot] ? std::min(depth + 0.4f * step, kMaxPressDepth) : std::max(depth - 0.2f * step, 0.0f);
    const float d = depth;

    // 4. The frame's back half, the key icon, the label, the frame's front half.
    const float a = 1.0f - buttonHide;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, a);
    BindTableTexture(kButtonFrameTexture);
    DrawTexturedRect(x - 70.0f, y - d - 35.0f, x + 70.0f, y - d + 35.0f, 0.0f, 0.5f, 1.0f, 1.0f);

    const float column = 0.2f * float(std::clamp(kind, 0, kButtonKindCount - 1));
    glColor4f(0.9f, 0.9f, 0.9f, 0.65f * a);
    BindTableTexture(kKeyIconTexture);
    DrawTexturedRect(x - 74.0f, y - d - 22.0f, x - 35.0f, y - d + 17.0f, column, 0.0f, column + 0.2f, 1.0f);

    textReflectionEnabled = 0;
    PrintText(x - 32.0f + textOffsetX, y - 2.5f - d, TextGrey, 0.65f * a, 1, 0.85f, false, TextAlignLeft, "%s",
              text ? text : "");
    textReflectionEnabled = 1;

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, a);
    BindTableTexture(kButtonFrameTexture);
    DrawTexturedRect(x - 70.0f, y - d - 35.0f, x + 70.0f, y - d + 35.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

void ClearMenuHoverFlags()
{
    for (uint8_t& flag : menuHoverFlags) flag = 0;
    clickLatch = 0;
}

void DrawHighlightBar(float x, float y)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kHighlightBarTexture);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.075f * screenTextAlpha);
    DrawTexturedRect(x, y, x + 128.0f, y + 32.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, screenTextAlpha);
    DrawTexturedRect(x, y, x + 128.0f, y + 32.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

bool DrawQuickRace()
{
    // A career file may call every quick race a chase: then there is nothing to draw.
    const auto& kinds = career.raceKinds;
    const auto first = std::find_if(kinds, kinds + kQuickRaceRaces, [](int32_t k) { return k != RaceKindChase; });
    if (first == kinds + kQuickRaceRaces) return false;

    for (int draw = 0; draw < kMaxQuickRaceDraws; draw++) {
        const int32_t number = GameRand() % kQuickRaceRaces + 1;
        const int32_t car = GameRand() % kCarsForSale;
        career.quickRaceNumber = number;
        career.quickRaceCar = car;
        career.raceKind = kinds[number - 1];
        if (career.raceKind != RaceKindChase) return true;
    }
    // Never reached by the game's generator; keeps the draw bounded whatever it returns.
    career.quickRaceNumber = int32_t(first - kinds) + 1;
    career.raceKind = *first;
    return true;
}

bool IsRaceCarShown()
{
    switch (currentScreen.load()) {
    case ScreenGarage: return previewCar.model == career.ownedCarModel;
    case ScreenRaceInfo:
        return previewCar.model == (career.raceKind == RaceKindChase ? chasePoliceModel : career.ownedCarModel);
    case ScreenQuickRace: return previewCar.model == career.quickRaceCar;
    case ScreenPoliceChase: return previewCar.model == career.chaseCarModel;
    default: return true;
    }
}
