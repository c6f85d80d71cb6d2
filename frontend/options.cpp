// The option rows: the focus bar of the graphics, sound and controls screens, and the switches that
// change the settings of the graphics and sound screens.
#include <epoxy/gl.h>

#include <cmath>

#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "render/garage.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"

uint8_t resolutionEdited = 0;
int32_t resolutionEditIndex = 0;

namespace {

constexpr int kFocusBarTexture = 35;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr float kPi = 3.14159265f;
constexpr int32_t kFirstSwitchWidget = 5;  // row r: left switch 5 + 2r, right switch 6 + 2r

void PlayMenuSound(SoundSource& sound)
{
    if (soundOn) sound.Play();
}

// A row's pointer box (menu units, y from the top, strict bounds) and the screens that have it.
struct RowBox {
    float x0, x1, y0, y1;
    bool graphics, sound, controls;
};
constexpr RowBox kRowBoxes[] = {
    {144, 658, 164, 202, true, true, true},  {144, 658, 204, 242, true, true, true},
    {144, 658, 244, 282, true, true, true},  {144, 656, 282, 322, true, false, true},
    {144, 656, 322, 362, true, false, true}, {144, 656, 362, 402, true, false, false},
    {144, 656, 402, 442, true, false, false},
};

bool RowOnScreen(const RowBox& box, int32_t screen)
{
    return (screen == ScreenGraphics && box.graphics) || (screen == ScreenSound && box.sound) ||
           (screen == ScreenControls && box.controls);
}

int32_t LastRow(int32_t screen) { return screen == ScreenSound ? 2 : (screen == ScreenControls ? 4 : 6); }

// The first row whose box holds the moved pointer takes the focus.
void FocusRowUnderPointer(int32_t screen)
{
    if (!mouseMoved) return;
    if (screen != ScreenGraphics && screen != ScreenSound && screen != ScreenControls) return;
    const float mx = float(menuCursorX), my = float(menuCursorY);
    for (int32_t row = 0; row < int32_t(sizeof kRowBoxes / sizeof kRowBoxes[0]); ++row) {
        const RowBox& b = kRowBoxes[row];
        if (!RowOnScreen(b, screen)) continue;
        if (mx > b.x0 && mx < b.x1 && my > b.y0 && my < b.y1) {
            optionRow = row;
            mouseMoved = 0;
            return;
        }
    }
}

// ---- The row changes ------------------------------------------------------------------------

// The next index from `from` in steps of `direction` (wrapping over 0..9) that the display offers;
// from itself as the last try, and unchanged when the display offers none.
int32_t NextAvailableResolution(int32_t from, int32_t direction)
{
    from = ((from % kDisplayModeCount) + kDisplayModeCount) % kDisplayModeCount;
    for (int32_t k = 1; k <= kDisplayModeCount; ++k) {
        const int32_t index = ((from + direction * k) % kDisplayModeCount + kDisplayModeCount) % kDisplayModeCount;
        if (IsDisplayModeAvailable(displayModes[index].width, displayModes[index].height)) return index;
    }
    return -1;
}

void StepResolution(int32_t direction)
{
    resolutionEdited = 1;
    const int32_t index = NextAvailableResolution(resolutionEditIndex, direction);
    if (index < 0) return;
    resolutionEditIndex = index;
    screenWidth = displayModes[index].width;
    screenHeight = displayModes[index].height;
}

// 0, 4 and 8 samples in a ring; a value off the ring counts as 0.
int32_t StepAntiAliasing(int32_t samples, int32_t direction)
{
    if (direction > 0) return samples == 0 ? 4 : (samples == 4 ? 8 : 0);
    return samples == 8 ? 4 : (samples == 4 ? 0 : 8);
}

// One step over 0..2 with a wrap at both ends; a value off the range starts over at the far end.
int32_t StepThreeWay(int32_t value, int32_t direction)
{
    if (direction > 0) return value >= 0 && value < 2 ? value + 1 : 0;
    return value > 0 && value <= 2 ? value - 1 : 2;
}

template <typename T>
void Toggle(T& flag)
{
    flag = flag == 0 ? 1 : 0;
}

void ChangeGraphicsRow(int32_t row, int32_t direction)
{
    switch (row) {
    case 0: StepResolution(direction); break;
    case 1:
        pendingAntiAliasSamples = StepAntiAliasing(pendingAntiAliasSamples, direction);
        settingsChanged = 1;
        break;
    case 2: carReflection = StepThreeWay(carReflection, direction); break;
    case 3:
        cityTraffic = StepThreeWay(cityTraffic, direction);
        trafficCarCount = cityTraffic;  // one car per step here; the start-up gives two
        break;
    case 4: Toggle(motionBlur); break;
    case 5:
        Toggle(textureCompression);
        settingsChanged = 1;
        break;
    case 6: Toggle(blurSmoke); break;
    default: break;
    }
}

void ChangeSoundRow(int32_t row)
{
    switch (row) {
    case 0: Toggle(soundOn); break;
    case 1:
        Toggle(musicOn);
        if (musicOn)
            musicSource.Play();
        else
            musicSource.Stop();
        break;
    case 2:
        Toggle(eaxOn);
        settingsChanged = 1;
        break;
    default: break;
    }
}

}  // namespace

void DrawOptionCursor(float /*alpha*/)
{
    const int32_t screen = currentScreen.load();
    FocusRowUnderPointer(screen);

    // Up and Down, each with the input gate; at either end the focus stays and the sound still plays.
    auto keyOpen = [screen] {
        return screenFade >= 0.95f && screen == requestedScreen.load() && !inputLatch && !keyCaptureActive;
    };
    if (keyOpen() && IsKeyHeld(kKeyUp)) {
        inputLatch = 1;
        if (optionRow > 0) optionRow -= 1;
        PlayMenuSound(menuSound3);
    }
    if (keyOpen() && IsKeyHeld(kKeyDown)) {
        inputLatch = 1;
        if (optionRow < LastRow(screen)) optionRow += 1;
        PlayMenuSound(menuSound3);
    }

    // The pulsing bar on the focused row.
    const float clock = animationClock.load();
    const float pulse = 1.0f + 0.01f * std::sin(4.0f * clock);
    const float grey = 0.7f + 0.3f * std::sin(4.0f * clock);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kFocusBarTexture);
    glPushMatrix();
    glTranslatef(397.0f, 417.0f - 40.0f * float(optionRow), 0.0f);
    glScalef(pulse, pulse, 1.0f);
    glColor4f(grey, grey, grey, screenTextAlpha);
    DrawTexturedRect(-256.0f, -16.0f, 256.0f, 16.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    glPopMatrix();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void DrawOptionSwitch(float x, float y, int32_t widget, bool right)
{
    if (widget < 0 || widget >= kWidgetSlotCount) return;
    const float mx = float(menuCursorX), my = float(menuCursorY);
    const bool hovered = x - 16.0f < mx && mx < x + 16.0f && 600.0f - (y + 17.0f) < my && my < 600.0f - (y - 15.0f);
    if (hovered) {
        if (!menuHoverFlags[widget]) PlayMenuSound(menuSound2);
        menuHoverFlags[widget] = 1;
        garageDragAllowed = 0;
    } else {
        menuHoverFlags[widget] = 0;
    }

    // Every switch of the pressed side takes the press; only the focused row's changes its setting.
    const bool held = IsKeyHeld(right ? kKeyRight : kKeyLeft) || (leftButtonDown && hovered);
    if (held && !inputLatch) {
        PlayMenuSound(menuSound1);
        const int32_t screen = currentScreen.load();
        const int32_t row = (widget - kFirstSwitchWidget) / 2;
        if ((screen == ScreenGraphics || screen == ScreenSound) && screen == requestedScreen.load() &&
            widget >= kFirstSwitchWidget && row == optionRow) {
            inputLatch = 1;
            leftButtonDown = 0;
            if (screen == ScreenGraphics)
                ChangeGraphicsRow(row, right ? +1 : -1);
            else
                ChangeSoundRow(row);
        }
    }

    // The zoom; a value left by a button of the same slot is brought into the zoom's range first.
    float& zoom = widgetAnim[widget];
    const float dt = dt100.load();
    zoom = zoom < 1.0f ? 1.0f : (zoom > 1.12f ? 1.12f : zoom);
    zoom = hovered ? std::fmin(1.12f, zoom + 0.015f * dt) : std::fmax(1.0f, zoom - 0.007f * dt);

    ArrowLook look;
    look.mirrored = right;
    look.arrowAlpha = 1.0f - screenSlide;
    look.shineAlpha = 1.0f;
    look.shineShift = 0.5f * std::sin(2.5f * animationClock.load() - (right ? 0.25f : 0.75f) * kPi);
    look.reflectionAlpha = 0.5f * (1.0f - screenSlide);
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glScalef(zoom, zoom, 1.0f);
    DrawArrowPicture(look);
    glPopMatrix();
}
