// What only the front end uses: the machine's eases and transforms, the preview-car switch, the
// widgets and the screen blocks that the pass calls in its fixed order. Main thread only.
// The screens call the widgets and the machine's helpers, never the other way round.
#pragma once

#include <cstdint>

#include "hud/draw2d.h"
#include "shell/shell.h"

// ---- The machine (frontend.cpp) --------------------------------------------------------------

// The pointer in menu units (800 x 600, y from the top) for a cursor in window pixels, by the
// pointer factors of a resolution index (held to the table).
ScreenPoint MenuPointFor(int32_t resolution, ScreenPoint cursor);

// The bottom button row's offset: entering the drop and bounce, leaving the sink by leaveDistance
// (200 on most screens, 300 on some).
float ButtonRowOffset(float leaveDistance);
// The central panel's transform: pushes the modelview matrix and applies the entering fall
// (from enterDistance above, 250 or 150, with the pop) or the leaving sink and growth.
void PushPanelTransform(float enterDistance);
void PopPanelTransform();  // undoes PushPanelTransform
// The common condition of a car switch: the fade at least minFade (0.999, race information 1.0),
// settled, no switch running, loadPhase 1 and previewCar.model different from wantedModel.
bool PreviewCarSwitchWanted(int32_t wantedModel, float minFade);
// Starts a switch: previewCar from the catalogue (owned false) or the owned car (owned true),
// then the release store of loadPhase 0, carSwitchFade 1, carSwitchBusy 1, *spinnerAlpha 0.
void SwitchPreviewCar(int32_t model, bool owned, float* spinnerAlpha);
// A screen's spinner alpha after a pass: 0 while loadPhase is 1, else growing by 0.02 dt100 (only
// while loadPhase is 0 when onlyWhileCarLoads), held to 0..1; then the spinner drawn at (x, y).
void UpdatePreviewSpinner(float* spinnerAlpha, bool onlyWhileCarLoads, float x, float y);

// ---- The widgets ------------------------------------------------------------------------------

// buttons.cpp
void DrawMenuButton(float x, float y, float textOffsetX, const char* text, int32_t kind, int32_t slot);
void ClearMenuHoverFlags();            // all hover flags and clickLatch
void DrawHighlightBar(float x, float y);
// A new quick race: quickRaceNumber, quickRaceCar and raceKind drawn again until the race is no
// chase; false, with nothing changed, when the career calls every race 1..15 a chase.
bool DrawQuickRace();
bool IsRaceCarShown();                 // previewCar.model is the car the screen's race starts with
// The garage's way to the market: previewCar reset to the stock record of its model (decals, neon
// and package 0) and the market requested at that model (one of the cars for sale).
void OpenCarMarket();

// carousel.cpp: the drums. Once per pass each; a select performs the current screen's action.
void RunCarouselMenu(int32_t count, int32_t labelBase);   // the text drum (menuIndex)
void RunRaceCarousel(int32_t count, int32_t labelBase);   // the episode's races (menuIndex)
void RunChaseCarousel(int32_t count, int32_t labelBase);  // the chase episodes (menuIndex)
void RunEpisodeList(int32_t count, int32_t labelBase);    // the career episodes (episodeIndex)
// One arrow of the horizontal drums or of the episode list at the modelview origin; side 0 lowers
// the selection, side 1 raises it. The arrows are hovered by their own pointer boxes, so their zoom
// is kept beside their end fades rather than in a button slot's widgetAnim.
void DrawCarouselArrows(bool hovered, int32_t side, int32_t count);
void DrawListArrows(bool hovered, int32_t side, int32_t count);
extern float episodeListWobble;        // degrees -90..90, the episode list's bounce
extern float carouselArrowFade[2];     // end fades of the horizontal drums' arrows, left and right
extern float listArrowFade[2];         // the episode list's, lower and upper
extern float carouselArrowZoom[2];     // 1..1.08
extern float listArrowZoom[2];
extern float carouselHoldTimer;        // seconds a step trigger has been held, one per widget
extern float raceCarouselHoldTimer;
extern float chaseCarouselHoldTimer;
extern float episodeListHoldTimer;

// The arrow picture of the arrow sheet, 24 x 24 at the modelview origin, pointing left (right when
// mirrored): its glow, the arrow, the moving shine (shifted by shineShift) and their reflection
// 20 units lower, whose upper edge has reflectionAlpha (glowReflectionAlpha for the glow).
struct ArrowLook {
    bool mirrored = false;
    float glowAlpha = 0.0f;
    float arrowAlpha = 1.0f;
    float shineAlpha = 1.0f;
    float shineShift = 0.0f;
    float reflectionAlpha = 0.5f;
    float glowReflectionAlpha = 0.0f;
};
void DrawArrowPicture(const ArrowLook& look);

// options.cpp
void DrawOptionCursor(float alpha);
void DrawOptionSwitch(float x, float y, int32_t widget, bool right);

// panels.cpp
// The shine layer: texture on unit 0 (texture coordinates (u0, v0) at (x0, y0), (u1, v1) at
// (x1, y1)) with the moving shine added on unit 1, its rows running from -shineScroll at the
// bottom edge to 0.125 - shineScroll at the top; white at alpha, blended. Leaves unit 1 off, both
// units modulating, unit 0 active and blending on.
void DrawShineQuad(int32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   float shineScroll, float alpha);
float PanelShineScroll();  // 0.5 + 0.5 sin(1.2 animationClock): the panels' and bands' sweep
// A rating bar's shown value after a pass: moved towards target by |target - v| 0.05 dt100 while
// moving, then held within 0.5..1.
float StatBarStep(float shown, float target, bool moving);
void DrawShinePanel(int32_t style, float dx, float dy, float alpha);
void DrawShineBanner(int32_t style, float alpha);
void DrawWideShinePanel(int32_t style, float alpha);
void DrawPerformancePanel(bool layer);
void DrawPartsPanel(bool layer);
void DrawStatBar(float target, int32_t bar);

// ---- The screen blocks, one call per pass while the screen is current ---------------------------

// screens_menu.cpp
void RunMainMenuScreen();      // 1
void RunOptionsScreen();       // 3
void RunGraphicsScreen();      // 5
void RunSoundScreen();         // 6
void RunControlsScreen();      // 7
void RunQuitScreen();          // 44
// screens_career.cpp
void RunCareerScreen();        // 8
void RunNewCareerScreen();     // 9
void RunNameEntryScreen();     // 67
void RunGarageScreen();        // 10
void RunRaceInfoScreen();      // 31
// screens_market.cpp
void RunCarMarketScreen();     // 15
// screens_quick.cpp
void RunQuickRaceScreen();     // 50
void RunPoliceChaseScreen();   // 60
// screens_race.cpp
void RunRaceLoadingScreen();   // 32
void RunRaceUnloadingScreen(); // 33
void RunFinishTableScreen();   // 34
// screens_pause.cpp
void RunPauseScreen();         // 101
void RunRestartRaceScreen();   // 102
void RunExitRaceScreen();      // 103

// ---- What the race screens share (screens_race.cpp, screens_pause.cpp) ----------------------------

// PrintText of a fixed text with the reflection off for this call only.
void PrintTextFlat(float x, float y, int32_t colour, float alpha, int32_t font, float scale, bool shadow,
                   int32_t align, const char* text);
// The race start's hand-over, in this order: loadPhase 1, simStepToggle made equal to
// renderStepToggle, then both screens 0. The toggles are equal before the worker can see screen 0,
// so the first frame waits for a step of this race.
void StartRaceHandOver();
// The menu screen a game mode returns to: 10, 50 or 60; -1 (no request) for any other value.
int32_t MenuScreenOfGameMode(int32_t gameMode);
// screens_dormant.cpp
void RunPerformanceScreen();   // 14
void RunPartScreen();          // 16 to 21, 23 to 25, by currentScreen
void RunPaintScreen();         // 22
void RunTitleScreen();         // 100
// The paint grid's colours: the hue of a column 0..22 (columns 18..22 greys) and the brightness of
// a row 0..4. A cell shows brightness x hue; the paint it gives is 0.93 x that.
struct PaintHue {
    float red, green, blue;
};
PaintHue PaintGridHue(int32_t column);
float PaintGridBrightness(int32_t row);

// ---- Pieces the screen files share (screens_career.cpp) ---------------------------------------

// The central panel's alpha, sin(pi min(screenFade, 0.5)).
float PanelAlpha();
// The shine panel around the centre of the screen.
void DrawCentredShinePanel(float alpha);
// The 36 x 36 warning sign centred on (x, y) with its "!" one unit lower, blended.
void DrawWarningSign(float x, float y, float alpha);

// A yes-or-no question: "Yes" and "No" over the banner with its title and lines of text.
struct QuestionLine {
    const char* text;
    float y;
    float scale;
};
void RunQuestionScreen(const char* title, const QuestionLine* lines, int lineCount);

// The bank card and the rating card animate one after the other over a screen's fade: the bank
// card in the first half (entering from enterDistance away), the rating card in the second.
struct CardMotion {
    float alpha;
    float enterOffset;  // distance still to travel while entering
    float enterPulse;   // scale of the short pop at the end of the entry
    float leaveOffset;  // 0 down to -200 while leaving
    float leaveScale;   // 1 up to 1.5 while leaving
};
CardMotion BankCardMotion(float fade, float enterDistance);
CardMotion RatingCardMotion(float fade);
// A card with its texts around the current origin: the bank card with its title ("Bank Card" on
// the career screens, "Bank card" on the market) and the money, the rating card with the name.
void DrawBankCard(float alpha, const char* title);
void DrawRatingCard(float alpha);
// The bank card of the garage hub and the market at its swaying place, with its motion.
void DrawSwayingBankCard(const char* title);

// The name entry's typed-character step: takes typedChar into career.playerName when the flag is
// set and the code is a letter (65..90, 97..122, 192..255) or backspace (8).
void TakeTypedNameChar();
// The medal strip's cell for a race result: 0..2 for the places, 3 for no medal.
int32_t RaceInfoMedalCell(int32_t result);
// The garage hub's race-drum shift and scale for the episode list's turn (degrees).
void GarageDrumShift(float listAngle, float* x, float* scale);

// screens_menu.cpp: the controls screen's name of a driving-key code, "" for a code without one.
const char* KeyBindingName(int32_t vk);
