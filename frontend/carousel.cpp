// The drums: the text drum, the race and chase icon drums and the episode list, one model with a
// table of how they differ; their select actions, their arrows and the arrow picture that the
// option switches share.
#include <epoxy/gl.h>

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

float carouselAngle = 0.0f;
float carouselWobble = 0.0f;
int32_t episodeIndex = 0;
float episodeListAngle = 0.0f;
float episodeListWobble = 0.0f;
float carouselArrowFade[2] = {1.0f, 1.0f};
float listArrowFade[2] = {1.0f, 1.0f};
float carouselArrowZoom[2] = {1.0f, 1.0f};
float listArrowZoom[2] = {1.0f, 1.0f};
float carouselHoldTimer = 0.0f;
float raceCarouselHoldTimer = 0.0f;
float chaseCarouselHoldTimer = 0.0f;
float episodeListHoldTimer = 0.0f;

namespace {

constexpr float kPi = 3.14159265f;

// textureTable entries of the drums.
constexpr int kArrowSheetTexture = 12;
constexpr int kEpisodeTitleTexture = 15;
constexpr int kRaceKindIconTexture = 16;
constexpr int kIconBandBackTexture = 32;
constexpr int kIconBandFrontTexture = 23;
constexpr int kTextBandBackTexture = 28;
constexpr int kTextBandFrontTexture = 27;
constexpr int kShineTexture = 42;
constexpr int kLockTexture = 55;

constexpr int kKeyEnter = 0x0D;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;

void PlayMenuSound(SoundSource& sound)
{
    if (soundOn) sound.Play();
}

void PlaySelectSounds()
{
    PlayMenuSound(menuSound1);
    PlayMenuSound(menuSound6);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A pointer box in menu units, y from the top; every bound is strict.
struct Box {
    float x0, x1, y0, y1;
    bool HoldsPointer() const
    {
        return float(menuCursorX) > x0 && float(menuCursorX) < x1 && float(menuCursorY) > y0 &&
               float(menuCursorY) < y1;
    }
};

bool Settled() { return screenFade >= 0.95f && currentScreen.load() == requestedScreen.load(); }

// ---- How the four widgets differ ----------------------------------------------------------------

struct DrumInputStyle {
    int lowerKey, raiseKey;  // the keys that step the selection down and up
    Box lowerBox, raiseBox;  // the arrows' pointer boxes
    bool selectBox;          // the text drum's select box (x 300..500, y 457..510) takes a click
    bool enterSelects;       // Enter selects (the list has no select)
    float repeatAfter;       // seconds held before the first repeat
    float repeatRestart;     // the hold timer's value after a repeat
};

constexpr Box kSelectBox{300, 500, 457, 510};

constexpr DrumInputStyle kTextDrumInput{kKeyLeft, kKeyRight, {65, 125, 457, 510}, {675, 735, 457, 510},
                                        true, true, 0.35f, 0.26f};
constexpr DrumInputStyle kIconDrumInput{kKeyLeft, kKeyRight, {72, 125, 457, 507}, {675, 728, 457, 507},
                                        false, true, 0.35f, 0.26f};
constexpr DrumInputStyle kEpisodeListInput{kKeyDown, kKeyUp, {725, 772, 185, 235}, {725, 772, 25, 70},
                                           false, false, 0.5f, 0.25f};

// The eased turn: factor x |angle| held within easeMin..easeMax degrees per hundredth.
struct DrumEase {
    float factor, easeMin, easeMax;
};
constexpr DrumEase kTextDrumEase{0.1f, 0.05f, 3.5f};
constexpr DrumEase kIconDrumEase{0.25f, 0.05f, 5.5f};
constexpr DrumEase kEpisodeListEase{0.125f, 0.05f, 1.5f};
constexpr DrumEase kWobbleEase{0.25f, 0.002f, 22.5f};

// Where an item stands: offset x = gain x sign(a) x |a|^power; visibility 1 up to |x| = clear, then
// falling by fall per unit; scale scaleGain x v + (1 - scaleGain), times scaleFactor.
struct DrumItemStyle {
    float gain, power, clear, fall, scaleGain, scaleFactor;
};
constexpr DrumItemStyle kTextDrumItems{2.2f, 1.0f, 100.0f, 0.005f, 0.6f, 1.1f};
constexpr DrumItemStyle kRaceDrumItems{3.0f, 0.84f, 25.0f, 0.0018f, 0.6f, 1.0f};
constexpr DrumItemStyle kChaseDrumItems{1.2f, 0.8f, 25.0f, 0.0135f, 0.7f, 1.0f};
constexpr DrumItemStyle kEpisodeListItems{0.5f, 1.0f, 20.0f, 0.022f, 0.65f, 1.0f};

struct DrumItem {
    float x;      // offset from the centre along the drum
    float v;      // visibility 0..1
    float scale;
};

DrumItem PlaceItem(const DrumItemStyle& s, float angle)
{
    DrumItem item;
    const float magnitude = s.gain * std::pow(std::fabs(angle), s.power);
    item.x = angle < 0.0f ? -magnitude : magnitude;
    const float over = std::fabs(item.x) - s.clear;
    item.v = over <= 0.0f ? 1.0f : Clamp(1.0f - over * s.fall, 0.0f, 1.0f);
    item.scale = (s.scaleGain * item.v + (1.0f - s.scaleGain)) * s.scaleFactor;
    return item;
}

// One drum's state: the selection, its turn, its bounce and its hold timer.
struct DrumState {
    int32_t* index;
    float* angle;
    float* wobble;
    float* holdTimer;
};

DrumState HorizontalDrum(float* holdTimer) { return {&menuIndex, &carouselAngle, &carouselWobble, holdTimer}; }
DrumState EpisodeListDrum() { return {&episodeIndex, &episodeListAngle, &episodeListWobble, &episodeListHoldTimer}; }

void StepDrum(const DrumState& d, int32_t direction, int32_t lastIndex)
{
    inputLatch = 1;
    float& wobble = *d.wobble;
    const bool canMove = direction < 0 ? *d.index > 0 : *d.index < lastIndex;
    if (canMove) {
        *d.index += direction;
        *d.angle += 90.0f * float(direction);
        wobble = Clamp(wobble + 90.0f * float(direction), -90.0f, 90.0f);
        PlayMenuSound(menuSound3);
    } else if (std::fabs(*d.angle) < 1.0f) {  // an end, once the drum rests: a bump
        PlayMenuSound(menuSound2);
        wobble = Clamp(wobble + 90.0f * float(direction), -90.0f, 90.0f);
    }
}

// The drum's input of one pass: pointer boxes, steps, auto-repeat and select. True when the select
// fired (the latch set, the hover flags cleared and the select sounds played).
bool RunDrumInput(const DrumInputStyle& s, const DrumState& d, int32_t lastIndex)
{
    const bool inLower = s.lowerBox.HoldsPointer();
    const bool inRaise = s.raiseBox.HoldsPointer();
    const bool inSelect = s.selectBox && kSelectBox.HoldsPointer();
    if (inLower || inRaise || inSelect) garageDragAllowed = 0;

    const bool settled = Settled();
    const bool lowerHeld = IsKeyHeld(s.lowerKey) || (leftButtonDown && inLower);
    const bool raiseHeld = IsKeyHeld(s.raiseKey) || (leftButtonDown && inRaise);
    if (settled && !inputLatch && lowerHeld) StepDrum(d, -1, lastIndex);
    if (settled && !inputLatch && raiseHeld) StepDrum(d, +1, lastIndex);

    float& timer = *d.holdTimer;
    if (!lowerHeld && !raiseHeld) {
        timer = 0.0f;
    } else if (settled) {
        timer += 0.01f * dt100.load();
        if (timer > s.repeatAfter) {
            timer = s.repeatRestart;
            inputLatch = 0;
        }
    }

    const bool selectHeld = (s.enterSelects && IsKeyHeld(kKeyEnter)) || (leftButtonDown && inSelect);
    if (!settled || inputLatch || !selectHeld) return false;
    inputLatch = 1;
    ClearMenuHoverFlags();
    PlaySelectSounds();
    return true;
}

// Moves value towards 0 by |factor x value| held within the limits, times dt100; stops at 0.
void EaseTowardsZero(float& value, const DrumEase& e)
{
    const float step = Clamp(std::fabs(e.factor * value), e.easeMin, e.easeMax) * dt100.load();
    if (value > 0.0f)
        value = value - step < 0.0f ? 0.0f : value - step;
    else if (value < 0.0f)
        value = value + step > 0.0f ? 0.0f : value + step;
}

void EaseDrum(const DrumState& d, const DrumEase& angleEase)
{
    EaseTowardsZero(*d.angle, angleEase);
    EaseTowardsZero(*d.wobble, kWobbleEase);
}

// ---- Drawing ------------------------------------------------------------------------------------

// The entry motion of the horizontal drums about (cx, cy): entering, it comes from 250 units away
// (enterSign +1 above, -1 below) with a pulse; leaving, it sinks by up to 200 units and grows.
void PushDrumMotion(float cx, float cy, float enterSign)
{
    const float f = screenFade;
    float offset, scale = 1.0f;
    if (requestedScreen.load() == currentScreen.load()) {
        offset = enterSign * (1.0f - screenTextAlpha) * 250.0f;
        if (f >= 0.25f && f <= 0.5f) scale = 1.0f + 0.35f * std::sin(4.0f * kPi * (f - 0.25f));
    } else {
        offset = 200.0f * std::sin(0.5f * kPi * f) - 200.0f;
        scale = 2.0f - f;
    }
    glPushMatrix();
    glTranslatef(cx, cy, 0.0f);
    glTranslatef(0.0f, offset, 0.0f);
    glScalef(scale, scale, 1.0f);
    glTranslatef(-cx, -cy, 0.0f);
}

// The episode list's text alpha: it shows during the second half of the fade.
float EpisodeListAlpha() { return std::sin(kPi * (std::fmax(screenFade, 0.5f) - 0.5f)); }

// The episode list's motion about (650, 470): slid in from the right late in the fade-in, moved up
// and grown while leaving.
void PushEpisodeListMotion()
{
    const float f = screenFade;
    float dx = 0.0f, dy = 0.0f, scale = 1.0f;
    if (requestedScreen.load() == currentScreen.load()) {
        dx = (1.0f - EpisodeListAlpha()) * 250.0f;
        if (f >= 0.75f && f <= 1.0f) scale = 1.0f + 0.35f * std::sin(4.0f * kPi * (f - 0.75f));
    } else {
        dy = 200.0f - 200.0f * std::sin(0.5f * kPi * f);
        scale = 2.0f - f;
    }
    glPushMatrix();
    glTranslatef(650.0f, 470.0f, 0.0f);
    glTranslatef(dx, dy, 0.0f);
    glScalef(scale, scale, 1.0f);
    glTranslatef(-650.0f, -470.0f, 0.0f);
}

// Unit 1 adds the moving shine (texture 42) to unit 0, for quads with an alpha gradient; ShineOff
// puts unit 1 back.
void ShineOn()
{
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(kShineTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void ShineOff()
{
    glActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
}

// A quad from (x0, y0) to (x1, y1): unit 0 shows s0..s1 and t0 (at y0) to t1 (at y1); the vertex
// alpha is alpha0 along y0 and alpha1 along y1. With shine, unit 1 shows rows shineT0..shineT1.
struct SheetQuad {
    float x0, y0, x1, y1;
    float s0, s1, t0, t1;
    float alpha0, alpha1;
    bool shine = false;
    float shineT0 = 0.0f, shineT1 = 0.0f;
};

void DrawSheetQuad(const SheetQuad& q)
{
    const float xs[4] = {q.x0, q.x1, q.x1, q.x0};
    const float ys[4] = {q.y0, q.y0, q.y1, q.y1};
    const float ss[4] = {q.s0, q.s1, q.s1, q.s0};
    const float ts[4] = {q.t0, q.t0, q.t1, q.t1};
    const float as[4] = {q.alpha0, q.alpha0, q.alpha1, q.alpha1};
    const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float vs[4] = {q.shineT0, q.shineT0, q.shineT1, q.shineT1};
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; ++c) {
        glColor4f(1.0f, 1.0f, 1.0f, as[c]);
        glMultiTexCoord2f(GL_TEXTURE0, ss[c], ts[c]);
        if (q.shine) glMultiTexCoord2f(GL_TEXTURE1, us[c], vs[c]);
        glVertex2f(xs[c], ys[c]);
    }
    glEnd();
}

// The band behind a drum: the back layer with the panels' scrolling shine, then the front layer,
// both at alpha t.
void DrawDrumBand(int back, int front, float cx, float cy, float width, float height, float t)
{
    const float x0 = cx - 0.5f * width, y0 = cy - 0.5f * height, x1 = cx + 0.5f * width, y1 = cy + 0.5f * height;
    DrawShineQuad(back, x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f, PanelShineScroll(), t);
    glColor4f(1.0f, 1.0f, 1.0f, t);
    BindTableTexture(front);
    DrawTexturedRect(x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f);
}

void PrintTitle(float x, float y, float alpha, const char* title)
{
    if (!title) return;
    textReflectionEnabled = 0;
    PrintText(x, y, TextBlack, alpha, 1, 1.1f, false, TextAlignCentre, "%s", title);
    textReflectionEnabled = 1;
}

// ---- Labels and titles by screen ----------------------------------------------------------------

struct ScreenLabels {
    int32_t screen;
    const char* const* labels;
    int32_t labelCount;
    const char* title;          // English
    const char* russianTitle;   // shown instead while uiLanguage is 0; null for none
};

const char* const kMainMenuLabels[] = {"Career", "Quick Race", "Police Chase"};
const char* const kCareerLabels[] = {"Continue", "New Career"};
const char* const kOptionsLabels[] = {"Graphics", "Sound", "Controls"};
const char* const kPauseLabels[] = {"Continue", "Restart", "Exit"};
const char* const kGarageLabels[] = {"Race", "Tuning", "Statistics", "Car Market"};

const ScreenLabels kScreenLabels[] = {
    {ScreenMainMenu, kMainMenuLabels, 3, "Main Menu", "\xC3\xEB\xE0\xE2\xED\xEE\xE5 \xCC\xE5\xED\xFE"},  // Главное Меню
    {ScreenCareer, kCareerLabels, 2, "Career", nullptr},
    {ScreenOptions, kOptionsLabels, 3, "Options", "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8"},  // Настройки
    {ScreenPause, kPauseLabels, 3, "Pause", "\xCF\xE0\xF3\xE7\xE0"},  // Пауза
    {ScreenGarage, kGarageLabels, 4, "Garage", nullptr},
    {ScreenCarMarket, nullptr, 0, "Garage", nullptr},  // the car names and prices
};

// The tuning screens' labels (Windows-1251). A numbered label is one format for every item,
// printed with the item number plus labelBase; a listed screen labels only the items it lists.
struct TuningLabel {
    const char* text;
    float x0;
};
struct TuningLabels {
    int32_t screen;
    const TuningLabel* labels;
    int32_t labelCount;
    bool numbered;
    const char* title;
};

const TuningLabel kExteriorLabels[] = {
    {"       \xCE\xE1\xE2\xE5\xF1", 307.0f},                              // Обвес
    {"  \xC0\xED\xF2\xE8\xEA\xF0\xFB\xEB\xEE", 312.0f},                 // Антикрыло
    {"  \xCA\xEE\xEC\xEF\xF0\xE5\xF1\xF1\xEE\xF0", 307.0f},             // Компрессор
    {"\xCF\xE5\xF0\xE5\xE4\xED\xE8\xE5 \xC4\xE8\xF1\xEA\xE8", 298.0f},  // Передние Диски
    {"\xC7\xE0\xE4\xED\xE8\xE5 \xC4\xE8\xF1\xEA\xE8", 310.0f},          // Задние Диски
    {"    \xCE\xEF\xF2\xE8\xEA\xE0", 319.0f},                           // Оптика
};
const TuningLabel kVisualLabels[] = {
    {"   \xCF\xEE\xEA\xF0\xE0\xF1\xEA\xE0", 314.0f},           // Покраска
    {"  \xCD\xE0\xEA\xEB\xE5\xE9\xEA\xE8 1", 310.0f},         // Наклейки 1
    {"  \xCD\xE0\xEA\xEB\xE5\xE9\xEA\xE8 2", 310.0f},         // Наклейки 2
};
const TuningLabel kPackageLabels[] = {
    {"  \xC1\xE5\xE7 \xF2\xFE\xED\xE8\xED\xE3\xE0", 305.0f},  // Без тюнинга
    {"\xD2\xFE\xED\xE8\xED\xE3-\xEF\xE0\xEA\xE5\xF2 1", 298.5f},  // Тюнинг-пакет 1 .. 5
    {"\xD2\xFE\xED\xE8\xED\xE3-\xEF\xE0\xEA\xE5\xF2 2", 298.5f},
    {"\xD2\xFE\xED\xE8\xED\xE3-\xEF\xE0\xEA\xE5\xF2 3", 298.5f},
    {"\xD2\xFE\xED\xE8\xED\xE3-\xEF\xE0\xEA\xE5\xF2 4", 298.5f},
    {"\xD2\xFE\xED\xE8\xED\xE3-\xEF\xE0\xEA\xE5\xF2 5", 298.5f},
};
const TuningLabel kBodyKitLabel[] = {{"    \xCE\xE1\xE2\xE5\xF1 %2i", 318.0f}};                  // Обвес %2i
const TuningLabel kWheelLabel[] = {{"    \xC4\xE8\xF1\xEA %2i", 321.0f}};                      // Диск %2i
const TuningLabel kLightsLabel[] = {{"   \xCE\xEF\xF2\xE8\xEA\xE0 %2i", 310.0f}};              // Оптика %2i
const TuningLabel kSpoilerLabel[] = {{"\xC0\xED\xF2\xE8\xEA\xF0\xFB\xEB\xEE %2i", 315.0f}};     // Антикрыло %2i
const TuningLabel kCompressorLabel[] = {{"\xCA\xEE\xEC\xEF\xF0\xE5\xF1\xF1\xEE\xF0 %2i", 309.0f}};  // Компрессор %2i
const TuningLabel kVinylLabel[] = {{"    \xC2\xE8\xED\xE8\xEB %2i", 310.0f}};                  // Винил %2i
const TuningLabel kNeonLabel[] = {{"    \xCD\xE5\xEE\xED %2i", 310.0f}};                       // Неон %2i

const TuningLabels kTuningLabels[] = {
    {ScreenExteriorTuning, kExteriorLabels, 6, false,
     "\xC2\xED\xE5\xF8\xED\xE8\xE9 \xD2\xFE\xED\xE8\xED\xE3"},  // Внешний Тюнинг
    {ScreenVisualTuning, kVisualLabels, 3, false,
     "\xC2\xE8\xE7\xF3\xE0\xEB\xFC\xED\xFB\xE9 \xD2\xFE\xED\xE8\xED\xE3"},  // Визуальный Тюнинг
    {ScreenPerformance, kPackageLabels, 6, false,
     "\xD2\xE5\xF5\xED\xE8\xF7\xE5\xF1\xEA\xE8\xE9 \xD2\xFE\xED\xE8\xED\xE3"},  // Технический Тюнинг
    {ScreenBodyKit, kBodyKitLabel, 1, true, "\xCE\xE1\xE2\xE5\xF1"},  // Обвес
    {ScreenFrontWheels, kWheelLabel, 1, true, "\xCF\xE5\xF0\xE5\xE4\xED\xE8\xE5 \xC4\xE8\xF1\xEA\xE8"},  // Передние Диски
    {ScreenRearWheels, kWheelLabel, 1, true, "\xC7\xE0\xE4\xED\xE8\xE5 \xC4\xE8\xF1\xEA\xE8"},  // Задние Диски
    {ScreenLights, kLightsLabel, 1, true, "\xCE\xEF\xF2\xE8\xEA\xE0"},  // Оптика
    {ScreenSpoiler, kSpoilerLabel, 1, true, "\xC0\xED\xF2\xE8\xEA\xF0\xFB\xEB\xEE"},  // Антикрыло
    {ScreenScoop, kCompressorLabel, 1, true, "1-\xE9 \xCA\xEE\xE2\xF8"},  // 1-й Ковш
    {ScreenCompressor, kCompressorLabel, 1, true, "\xCA\xEE\xEC\xEF\xF0\xE5\xF1\xF1\xEE\xF0"},  // Компрессор
    {ScreenDecals1, kVinylLabel, 1, true, "\xCD\xE0\xEA\xEB\xE5\xE9\xEA\xE8 1"},  // Наклейки 1
    {ScreenDecals2, kVinylLabel, 1, true, "\xCD\xE0\xEA\xEB\xE5\xE9\xEA\xE8 2"},  // Наклейки 2
    {ScreenNeon, kNeonLabel, 1, true, "\xCD\xE5\xEE\xED"},  // Неон
};

template <typename T, size_t N>
const T* FindScreen(const T (&table)[N], int32_t screen)
{
    for (const T& entry : table)
        if (entry.screen == screen) return &entry;
    return nullptr;
}

// The text drum's items: labels centred at (400 + x, 119), or the tuning labels through the list
// printer at (x0 + x, 526 + 50 screenSlide).
void DrawTextDrumItems(int32_t count, int32_t labelBase, float t)
{
    const int32_t screen = currentScreen.load();
    const ScreenLabels* plain = FindScreen(kScreenLabels, screen);
    const TuningLabels* tuning = FindScreen(kTuningLabels, screen);
    for (int32_t i = 0; i < count; ++i) {
        const DrumItem item = PlaceItem(kTextDrumItems, 90.0f * float(i - menuIndex) + carouselAngle);
        if (item.v <= 0.0f) continue;
        listTextColour = 2;
        listTextAlpha = item.v * t;
        if (tuning) {
            const int32_t label = tuning->numbered ? 0 : i;
            if (label >= tuning->labelCount) continue;
            const TuningLabel& l = tuning->labels[label];
            PrintListTextFont2(l.x0 + item.x, 526.0f + 50.0f * screenSlide, l.text, i + labelBase);
        } else if (screen == ScreenCarMarket) {
            if (i >= kCarsForSale) continue;
            PrintText(400.0f + item.x, 119.0f, TextLightGrey, listTextAlpha, 2, item.scale, true, TextAlignCentre,
                      "%s", carModelNames[i]);
            PrintText(400.0f + item.x, 105.0f, TextLightGrey, listTextAlpha, 2, 0.45f * item.scale, true,
                      TextAlignCentre, "Cost %2i", carPrices[i]);
        } else if (plain && i < plain->labelCount) {
            if (screen == ScreenMainMenu && uiLanguage != 1) continue;  // no Russian labels here
            PrintText(400.0f + item.x, 119.0f, TextLightGrey, listTextAlpha, 2, item.scale, true, TextAlignCentre,
                      "%s", plain->labels[i]);
        }
    }
}

void DrawTextDrumTitle(float t)
{
    const int32_t screen = currentScreen.load();
    if (const TuningLabels* tuning = FindScreen(kTuningLabels, screen)) {
        listTextAlpha = t;
        PrintListTextFont2(105.0f, 555.0f + 50.0f * screenSlide, "%s", tuning->title);
        return;
    }
    const ScreenLabels* plain = FindScreen(kScreenLabels, screen);
    if (!plain) return;
    const char* title = uiLanguage == 0 && plain->russianTitle ? plain->russianTitle : plain->title;
    PrintTitle(620.0f, 152.0f, t, title);
}

// The race-kind icon of an icon drum at the modelview origin: 124 x 124, kind column k, with its
// reflection strip below; alpha a.
void DrawKindIcon(int32_t kind, float a)
{
    const float s0 = 0.25f * float(kind), s1 = s0 + 0.25f;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kRaceKindIconTexture);
    DrawSheetQuad({-62.0f, -62.0f, 62.0f, 62.0f, s0, s1, 0.0f, 1.0f, a, a});
    // The lowest quarter turned upside down, fading out downwards.
    DrawSheetQuad({-62.0f, -93.0f, 62.0f, -62.0f, s0, s1, 0.25f, 0.0f, 0.0f, 0.35f * a});
}

void DrawLock(float x, float y, float size, float a)
{
    const float h = 0.5f * size;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kLockTexture);
    DrawSheetQuad({x - h, y - h, x + h, y + h, 0.0f, 1.0f, 0.0f, 1.0f, a, a});
}

enum class IconDrum { Race, Chase };

void DrawIconDrumItems(IconDrum drum, int32_t count, float t)
{
    const DrumItemStyle& style = drum == IconDrum::Race ? kRaceDrumItems : kChaseDrumItems;
    for (int32_t i = 0; i < count; ++i) {
        const DrumItem item = PlaceItem(style, 90.0f * float(i - menuIndex) + carouselAngle);
        listTextAlpha = (1.0f - screenSlide) * item.v;
        const float a = listTextAlpha * t;
        int32_t kind = RaceKindChase;
        float x = 400.0f + 3.0f * item.x;
        if (drum == IconDrum::Race) {
            const int32_t race = 4 * career.episode + i;
            kind = race >= 0 && race < kRaceNumberCount ? career.raceKinds[race] : RaceKindCircle;
            if (kind < 0 || kind >= kRaceKindCount) kind = RaceKindCircle;
            x = 205.0f + 130.0f * float(i) + 0.15f * item.x;
        }
        glPushMatrix();
        glTranslatef(x, 127.0f, 0.0f);
        glScalef(item.scale, item.scale, 1.0f);
        DrawKindIcon(kind, a);
        if (drum == IconDrum::Race) {
            static const char* const kKindLabels[kRaceKindCount] = {"Circle", "Speed", "Pursuit", "Chase"};
            const float scale = kind == RaceKindChase ? 0.47f : 0.6f;
            PrintText(0.0f, -38.0f, TextGrey, a, 2, scale, false, TextAlignCentre, "%s", kKindLabels[kind]);
        } else {
            PrintText(0.0f, -32.0f, TextGrey, a, 2, 0.47f, false, TextAlignCentre, "Chase");
            PrintText(0.0f, -48.0f, TextGrey, a, 2, 0.47f, false, TextAlignCentre, "Episode%2i", i + 1);
            if (i >= career.chaseEpisodesUnlocked) DrawLock(60.0f, 60.0f, 40.0f, item.v * t);
        }
        glPopMatrix();
    }
}

// The episode list's titles: a 240 x 60 strip of texture 15 per episode, the lock above topEpisode.
void DrawEpisodeItems(int32_t count, float tl)
{
    for (int32_t i = 0; i < count; ++i) {
        const DrumItem item = PlaceItem(kEpisodeListItems, 90.0f * float(i - episodeIndex) + episodeListAngle);
        const float a = item.v * tl;
        glPushMatrix();
        glTranslatef(670.0f, 470.0f + item.x, 0.0f);
        glScalef(item.scale, item.scale, 1.0f);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        BindTableTexture(kEpisodeTitleTexture);
        const float t0 = 1.0f - 0.125f * float(i + 1), t1 = 1.0f - 0.125f * float(i);
        DrawSheetQuad({-120.0f, -30.0f, 120.0f, 30.0f, 0.0f, 1.0f, t0, t1, a, a});
        if (i > career.topEpisode) DrawLock(123.0f - 1.25f * episodeListWobble, 0.0f, 44.0f, a);
        glPopMatrix();
    }
}

// The two arrows of a horizontal drum at (100, 120) and (700, 120); hovered by their own boxes.
void DrawHorizontalArrows(const DrumInputStyle& s, int32_t count)
{
    glPushMatrix();
    glTranslatef(100.0f, 120.0f, 0.0f);
    DrawCarouselArrows(s.lowerBox.HoldsPointer(), 0, count);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(700.0f, 120.0f, 0.0f);
    DrawCarouselArrows(s.raiseBox.HoldsPointer(), 1, count);
    glPopMatrix();
}

// The race and chase drums: Enter only takes the sounds; the band of icons rises from below.
void RunIconDrum(IconDrum drum, int32_t count, int32_t lastIndex, float* holdTimer)
{
    const DrumState state = HorizontalDrum(holdTimer);
    RunDrumInput(kIconDrumInput, state, lastIndex);

    const float t = screenTextAlpha;
    PushDrumMotion(400.0f, 122.0f, -1.0f);
    DrawDrumBand(kIconBandBackTexture, kIconBandFrontTexture, 400.0f, 122.0f, 1024.0f, 256.0f, t);
    DrawHorizontalArrows(kIconDrumInput, count);
    EaseDrum(state, kIconDrumEase);
    DrawIconDrumItems(drum, count, t);
    if (drum == IconDrum::Chase)
        PrintTitle(602.0f, 214.0f, t, "Police Chase");
    else if (currentScreen.load() == ScreenGarage)
        PrintTitle(602.0f, 214.0f, t, "Select Race");
    glPopMatrix();
}

// ---- Select actions ------------------------------------------------------------------------------

void Request(int32_t screen) { requestedScreen.store(screen); }

void SelectMainMenu(int32_t item)
{
    if (item == 0) {
        career.gameMode = GameModeCareer;
        if (career.askName) {
            career.askName = 0;
            Request(ScreenNameEntry);
        } else {
            Request(ScreenCareer);
        }
        nextMenuIndex = 0;
    } else if (item == 1) {
        // A career that calls every quick race a chase has none to offer: the press is used up.
        if (!DrawQuickRace()) return;
        Request(ScreenQuickRace);
        career.gameMode = GameModeQuickRace;
    } else if (item == 2) {
        Request(ScreenPoliceChase);
        career.gameMode = GameModePoliceChase;
        nextMenuIndex = career.chaseEpisodesUnlocked - 1;
        career.chaseCarModel = 15 + GameRand() % 2;
    }
}

void SelectOptions(int32_t item)
{
    if (item == 0) {
        Request(ScreenGraphics);
        optionRow = 0;
        resolutionEdited = 0;
        resolutionEditIndex = resolutionIndex;
        pendingAntiAliasSamples = antiAliasSamples;
    } else if (item == 1) {
        Request(ScreenSound);
        optionRow = 0;
    } else if (item == 2) {
        Request(ScreenControls);
        optionRow = 0;
        for (int k = 0; k < kDrivingKeyCount; ++k) liveKeyBindings[k] = keyBindings[k];
    }
}

void SelectPause(int32_t item)
{
    if (item < 0 || item > 2 || loadPhase.load() != LoadPhaseIdle) return;
    if (item == 0) {
        if (soundOn) ResumeRaceSounds();
        Request(ScreenRace);
        clickLatch = 0;
        if (musicOn) musicSource.Play();
        PlaySelectSounds();
    } else {
        Request(item == 1 ? ScreenRestartRace : ScreenExitRace);
        clickLatch = 0;
    }
    nextMenuIndex = 0;
}

// The garage's text-drum rows: no path shows this drum on the garage screen.
void SelectGarage(int32_t item)
{
    if (item == 0) {
        if (loadPhase.load() != LoadPhaseIdle || !IsRaceCarShown()) return;
        Request(ScreenRaceLoading);
        loadPhase.store(LoadPhaseLoadRace);
        nextMenuIndex = 0;
        PlaySelectSounds();
    } else if (item == 1 || item == 2) {
        Request(ScreenPerformance);
        nextMenuIndex = previewCar.package;
    } else if (item == 3) {
        OpenCarMarket();
    }
}

// The tuning menus' rows: the part screens, each opening at the shown car's part.
void SelectExteriorTuning(int32_t item)
{
    struct Row {
        int32_t screen;
        int32_t CarRecord::*part;
    };
    static const Row kRows[] = {
        {ScreenBodyKit, &CarRecord::bodyKit}, {ScreenSpoiler, &CarRecord::spoiler},
        {ScreenCompressor, &CarRecord::compressor}, {ScreenFrontWheels, &CarRecord::wheels},
        {ScreenRearWheels, &CarRecord::wheels}, {ScreenLights, &CarRecord::lights},
    };
    if (item < 0 || item >= int32_t(sizeof kRows / sizeof kRows[0])) return;
    Request(kRows[item].screen);
    nextMenuIndex = previewCar.*kRows[item].part;
}

void SelectVisualTuning(int32_t item)
{
    if (item == 0) {
        Request(ScreenPaint);
    } else if (item == 1) {
        Request(ScreenDecals1);
        nextMenuIndex = previewCar.decals1;
    } else if (item == 2) {
        Request(ScreenDecals2);
        nextMenuIndex = previewCar.decals2;
    } else if (item == 3) {
        Request(ScreenNeon);
        nextMenuIndex = previewCar.neon;
    }
}

// The text drum's select: the action of the current screen for the centre item. The market, the
// performance and the part screens only take the sounds.
void SelectCentreItem()
{
    switch (currentScreen.load()) {
    case ScreenMainMenu: SelectMainMenu(menuIndex); break;
    case ScreenCareer:
        if (menuIndex == 0) {
            Request(ScreenGarage);
            nextMenuIndex = 0;
        } else if (menuIndex == 1) {
            Request(ScreenNewCareer);
        }
        break;
    case ScreenOptions: SelectOptions(menuIndex); break;
    case ScreenPause: SelectPause(menuIndex); break;
    case ScreenGarage: SelectGarage(menuIndex); break;
    case ScreenExteriorTuning: SelectExteriorTuning(menuIndex); break;
    case ScreenVisualTuning: SelectVisualTuning(menuIndex); break;
    default: break;
    }
}

// The end fade of an arrow: towards 0.2 at its end of the drum, back to 1 elsewhere.
void UpdateArrowFade(float& fade, bool atEnd)
{
    const float step = 0.015f * dt100.load();
    if (atEnd) {
        if (fade > 0.2f) fade = fade - step < 0.0f ? 0.0f : fade - step;
    } else {
        fade = fade + step > 1.0f ? 1.0f : fade + step;
    }
}

// One drum arrow at the modelview origin: zoom, bounce, end fade and the picture.
void DrawDrumArrow(bool hovered, int32_t side, bool atEnd, float wobble, float& zoom, float& fade, float shineAlpha)
{
    const float dt = dt100.load();
    zoom = Clamp(zoom, 1.0f, 1.08f);
    zoom = hovered ? Clamp(zoom + 0.01f * dt, 1.0f, 1.08f) : Clamp(zoom - 0.003f * dt, 1.0f, 1.08f);

    const float g = std::sin(2.0f * kPi * std::fabs(wobble) / 180.0f);
    float move = 0.0f, glow = 0.0f;
    if (side == 0 && wobble < 0.0f) {
        move = -15.0f * g;
        glow = g;
    } else if (side == 1 && wobble > 0.0f) {
        move = 15.0f * g;
        glow = g;
    }
    UpdateArrowFade(fade, atEnd);

    const float shown = 1.0f - screenSlide;
    ArrowLook look;
    look.mirrored = side == 1;
    look.glowAlpha = glow * fade * shown;
    look.arrowAlpha = fade * shown;
    look.shineAlpha = shineAlpha;
    look.shineShift = 0.5f * std::sin(2.5f * animationClock.load() - (side == 0 ? 0.75f : 0.25f) * kPi);
    look.reflectionAlpha = 0.5f * fade * shown;
    look.glowReflectionAlpha = look.reflectionAlpha * glow;
    glPushMatrix();
    glTranslatef(move, 0.0f, 0.0f);
    glScalef(zoom, zoom, 1.0f);
    DrawArrowPicture(look);
    glPopMatrix();
}

}  // namespace

// ---- The arrow picture ---------------------------------------------------------------------------

void DrawArrowPicture(const ArrowLook& look)
{
    // Quarters of the sheet: upper left the arrow, upper right its glow, lower left the shine mask.
    const float flip = look.mirrored ? 1.0f : 0.0f;
    auto s = [flip](float left, float right, bool first) {
        const float a = flip != 0.0f ? right : left, b = flip != 0.0f ? left : right;
        return first ? a : b;
    };
    struct Quarter {
        float left, right, bottom, top;
    };
    const Quarter arrow{0.0f, 0.5f, 0.5f, 1.0f}, glow{0.5f, 1.0f, 0.5f, 1.0f}, mask{0.0f, 0.5f, 0.0f, 0.5f};
    const float q = look.shineShift;

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kArrowSheetTexture);
    auto image = [&](const Quarter& part, float alpha) {
        DrawSheetQuad({-12.0f, -12.0f, 12.0f, 12.0f, s(part.left, part.right, true), s(part.left, part.right, false),
                       part.bottom, part.top, alpha, alpha});
    };
    // The reflection: 24 x 12 from 20 units below the origin up, the image's lowest quarter flipped.
    auto reflection = [&](const Quarter& part, float alpha, bool shine) {
        const float rise = 0.25f * (part.top - part.bottom);
        SheetQuad quad{-12.0f, -20.0f, 12.0f, -8.0f, s(part.left, part.right, true), s(part.left, part.right, false),
                       part.bottom + rise, part.bottom, 0.0f, alpha, shine, -q + 0.03125f, -q};
        DrawSheetQuad(quad);
    };
    if (look.glowAlpha > 0.0f) image(glow, look.glowAlpha);
    image(arrow, look.arrowAlpha);
    DrawShineQuad(kArrowSheetTexture, -12.0f, -12.0f, 12.0f, 12.0f, s(mask.left, mask.right, true), mask.bottom,
                  s(mask.left, mask.right, false), mask.top, q, look.shineAlpha);
    BindTableTexture(kArrowSheetTexture);
    if (look.glowReflectionAlpha > 0.0f) reflection(glow, look.glowReflectionAlpha, false);
    reflection(arrow, look.reflectionAlpha, false);
    ShineOn();
    BindTableTexture(kArrowSheetTexture);
    reflection(mask, look.reflectionAlpha, true);
    ShineOff();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- The widgets ---------------------------------------------------------------------------------

void RunCarouselMenu(int32_t count, int32_t labelBase)
{
    const DrumState drum = HorizontalDrum(&carouselHoldTimer);
    const bool selected = RunDrumInput(kTextDrumInput, drum, count - 1);
    if (selected) SelectCentreItem();

    const float t = screenTextAlpha;
    PushDrumMotion(400.0f, 120.0f, +1.0f);
    DrawDrumBand(kTextBandBackTexture, kTextBandFrontTexture, 400.0f, 120.0f, 1024.0f, 170.0f, t);
    DrawHorizontalArrows(kTextDrumInput, count);
    EaseDrum(drum, kTextDrumEase);
    DrawTextDrumItems(count, labelBase, t);
    DrawTextDrumTitle(t);
    glPopMatrix();
}

void RunRaceCarousel(int32_t count, int32_t /*labelBase*/)
{
    RunIconDrum(IconDrum::Race, count, count - 1, &raceCarouselHoldTimer);
    career.raceInEpisode = menuIndex + 1;
}

void RunChaseCarousel(int32_t count, int32_t /*labelBase*/)
{
    // The right step stops at the last open episode; the drum shows all of them.
    const int32_t open = career.chaseEpisodesUnlocked < count ? career.chaseEpisodesUnlocked : count;
    RunIconDrum(IconDrum::Chase, count, open - 1, &chaseCarouselHoldTimer);
    career.chaseEpisode = menuIndex + 1;
    career.chaseCarModel = menuIndex % 2 == 0 ? 15 : 16;
}

void RunEpisodeList(int32_t count, int32_t /*labelBase*/)
{
    // An episode reached before a new career is not open any more.
    const int32_t top = career.topEpisode < count - 1 ? career.topEpisode : count - 1;
    if (episodeIndex > top) episodeIndex = top;
    if (episodeIndex < 0) episodeIndex = 0;

    const DrumState drum = EpisodeListDrum();
    RunDrumInput(kEpisodeListInput, drum, top);

    const float tl = EpisodeListAlpha();
    PushEpisodeListMotion();
    glPushMatrix();
    glTranslatef(750.0f, 390.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    DrawListArrows(kEpisodeListInput.lowerBox.HoldsPointer(), 0, count);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(750.0f, 550.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    DrawListArrows(kEpisodeListInput.raiseBox.HoldsPointer(), 1, count);
    glPopMatrix();
    EaseDrum(drum, kEpisodeListEase);
    DrawEpisodeItems(count, tl);
    PrintText(570.0f, 550.0f, TextLightGrey, tl, 2, 0.65f, true, TextAlignLeft, "Select Episode");
    glPopMatrix();

    career.episode = episodeIndex;
}

void DrawCarouselArrows(bool hovered, int32_t side, int32_t count)
{
    if (side != 0 && side != 1) return;
    const bool atEnd = side == 0 ? menuIndex <= 0 : menuIndex >= count - 1;
    DrawDrumArrow(hovered, side, atEnd, carouselWobble, carouselArrowZoom[side], carouselArrowFade[side],
                  1.0f - screenSlide);
}

void DrawListArrows(bool hovered, int32_t side, int32_t count)
{
    if (side != 0 && side != 1) return;
    const bool atEnd = side == 0 ? episodeIndex <= 0 : episodeIndex >= count - 1;
    DrawDrumArrow(hovered, side, atEnd, episodeListWobble, listArrowZoom[side], listArrowFade[side], 1.0f);
}
