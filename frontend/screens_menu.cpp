// Main menu, options, graphics, sound, controls and quit screens.
#include <epoxy/gl.h>

#include <cmath>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "hud/splash.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/drivetrain.h"

namespace {

// Must match the rows PrintGraphicsRows prints, 0 to 6, because RunOptionPanel draws one pair of
// switches for each row counted here.
constexpr int kGraphicsRowCount = 7;  // the sound screen has 3 rows, the controls screen 5
constexpr float kLabelX = 191.0f;
// Values are centred on this x, about midway between the switches that DrawOptionSwitches puts at
// 455 and 595.
constexpr float kValueX = 524.0f;

float mainMenuSpinnerAlpha = 0.0f;  // kept between passes

// The English text, or its Windows-1251 Russian alternative while uiLanguage is 0.
const char* Tr(const char* english, const char* russian) { return uiLanguage == 0 ? russian : english; }

// Rows go down by 40 units from 417, so row 6 stands at 177. Text and switches both take their
// height from here, which keeps them level.
float RowY(int row) { return 417.0f - 40.0f * float(row); }

void PrintTitle(const char* title, float alpha)
{
    PrintTextFlat(552.0f, 453.0f, TextBlack, alpha, 1, 1.1f, false, TextAlignCentre, title);
}

// One option row's label and value; a null value prints nothing.
void PrintOptionRow(int row, const char* label, const char* value, float alpha)
{
    // The text goes through "%s", so a percent sign in a label or value is printed and not read as
    // a format.
    PrintText(kLabelX, RowY(row) + 1.0f, TextLightGrey, alpha, 1, 1.0f, true, TextAlignLeft, "%s", label);
    if (value)
        PrintText(kValueX, RowY(row), TextLightGrey, alpha, 2, 0.65f, true, TextAlignCentre, "%s", value);
}

// A value of a small table by index, null outside it.
template <int N>
const char* Pick(const char* const (&table)[N], int32_t index)
{
    // N comes from the table itself, so the range follows its length: index 3 into three names
    // gives null, and PrintOptionRow then leaves the value blank.
    return index >= 0 && index < N ? table[index] : nullptr;
}

// The pulsing notice that some changes need the game started again, with its warning sign.
void DrawRestartNotice(float panelAlpha)
{
    if (!settingsChanged)
        return;
    // The sum swings between 0 and 2, so the alpha runs from 0 to twice panelAlpha. One pulse
    // takes 2 pi / 6.5, about 0.97 units of animationClock.
    const float a = (std::sin(6.5f * animationClock.load()) + 1.0f) * panelAlpha;
    // The text has its own slide of up to 350 units at screenSlide 1, on top of the panel
    // transform; the sign below moves with the panel alone.
    PrintText(420.0f + 350.0f * screenSlide, 50.0f, TextLightGrey, a, 2, 0.75f, true, TextAlignCentre, "%s",
              Tr("Changes will be applied after reload the game!",
                 "\xC8\xE7\xEC\xE5\xED\xE5\xED\xE8\xFF \xE2\xF1\xF2\xF3\xEF\xFF\xF2 \xE2 \xF1\xE8\xEB\xF3 \xEF\xEE\xF1"
                 "\xEB\xE5 \xEF\xE5\xF0\xE5\xE7\xE0\xEF\xF3\xF1\xEA\xE0 \xE8\xE3\xF0\xFB!"));
    DrawWarningSign(90.0f, 50.0f, a);
}

void DrawOptionSwitches(int rows)
{
    // Row r uses the numbers 5 + 2r and 6 + 2r, so no two switches share one: row 0 has 5 and 6,
    // row 6 has 17 and 18.
    for (int r = 0; r < rows; ++r) {
        DrawOptionSwitch(455.0f, RowY(r), 5 + 2 * r, false);
        DrawOptionSwitch(595.0f, RowY(r), 6 + 2 * r, true);
    }
}

void PrintGraphicsRows(float alpha)
{
    static const char* const kResolutions[] = {"1024x768",  "1280x768",  "1280x960",  "1280x1024", "1600x900",
                                               "1600x1000", "1600x1200", "1680x1050", "1920x1080", "1920x1200"};
    // Stops the build if a display mode is added or removed without its name here.
    static_assert(sizeof kResolutions / sizeof kResolutions[0] == kDisplayModeCount);
    const char* off = Tr("Off", "\xCD\xE5\xF2");
    const char* on = Tr("On", "\xC4\xE0");
    const char* normal = Tr("Normal", "\xCD\xEE\xF0\xEC\xE0");
    const char* max = Tr("Max", "\xCC\xE0\xEA\xF1\xE8\xEC\xF3\xEC");
    // These tables are rebuilt on every call, unlike kResolutions, because Tr picks their words by
    // the current uiLanguage; static ones would keep the language of the first call.
    const char* const reflections[] = {Tr("Min", "\xCC\xE8\xED\xE8\xEC\xF3\xEC"), normal, max};
    const char* const traffic[] = {off, normal, max};
    const char* const onOff[] = {off, on};

    // The setting holds a sample count and not an index, so it is matched by value. A count other
    // than 0, 4 or 8 leaves aa null and the row without a value.
    const char* aa = nullptr;
    switch (pendingAntiAliasSamples) {
    case 0: aa = off; break;
    case 4: aa = "4xAA"; break;
    case 8: aa = "8xAA"; break;
    default: break;
    }

    PrintOptionRow(0, Tr("Display Resolution:", "\xD0\xE0\xE7\xF0\xE5\xF8\xE5\xED\xE8\xE5 \xE4\xE8\xF1\xEF\xEB\xE5\xFF:"),
                   Pick(kResolutions, resolutionEditIndex), alpha);
    PrintOptionRow(1, Tr("Anti Aliasing:", "\xD1\xE3\xEB\xE0\xE6\xE8\xE2\xE0\xED\xE8\xE5:"), aa, alpha);
    PrintOptionRow(2, Tr("Car reflection:", "\xCE\xF2\xF0\xE0\xE6\xE5\xED\xE8\xFF \xED\xE0 \xE0\xE2\xF2\xEE:"),
                   Pick(reflections, carReflection), alpha);
    PrintOptionRow(3, Tr("City traffic:", "\xC3\xEE\xF0\xEE\xE4\xF1\xEA\xEE\xE9 \xF2\xF0\xE0\xF4\xE8\xEA:"),
                   Pick(traffic, cityTraffic), alpha);
    // Motion blur is looked up by index, so a value other than 0 or 1 prints nothing, while the
    // two rows below treat any nonzero value as on.
    PrintOptionRow(4,
                   Tr("Motion blur:", "\xD0\xE0\xE7\xEC\xFB\xF2\xE8\xE5 \xE2 \xE4\xE2\xE8\xE6\xE5\xED\xE8\xE8:"),
                   Pick(onOff, motionBlur), alpha);
    PrintOptionRow(5, Tr("Compression textures:", "\xCA\xEE\xEC\xEF\xF0\xE5\xF1\xF1\xE8\xFF \xF2\xE5\xEA\xF1\xF2\xF3\xF0:"),
                   textureCompression ? on : off, alpha);
    PrintOptionRow(6, Tr("Blur Smoke:", "\xCC\xFF\xE3\xEA\xE8\xE9 \xE4\xFB\xEC:"),
                   blurSmoke ? Tr("Yes", "\xC4\xE0") : Tr("No", "\xCD\xE5\xF2"), alpha);
}

// The options screens' panel, cursor, notice, title, switches and rows, under the panel transform.
template <typename Rows>
void RunOptionPanel(const char* title, int switchRows, Rows printRows)
{
    // Read once and handed to every part, so the whole panel fades together.
    const float alpha = PanelAlpha();
    PushPanelTransform(250.0f);
    // The panel goes first because the cursor, text and switches are drawn over it.
    DrawCentredShinePanel(alpha);
    DrawOptionCursor(alpha);
    DrawRestartNotice(alpha);
    PrintTitle(title, alpha);
    DrawOptionSwitches(switchRows);
    // The callback runs before PopPanelTransform, so its rows move with the panel.
    printRows(alpha);
    listTextColour = 0;
    PopPanelTransform();
}

// The emblem of the main menu: two glows pulsing in opposite phase, the title and its moving shine.
void DrawEmblem()
{
    // One reading of the clock serves the glows and the shine. The shine's offset stays within
    // -0.5 to 0.5 and repeats every pi units of it.
    const float t = animationClock.load();
    glPushMatrix();
    glTranslatef(30.0f, 470.0f, 0.0f);

    glEnable(GL_BLEND);
    // The glows stand at (195, 530) and (280, 520) on the screen.
    DrawTitleGlows(std::sin(7.0f * t), std::cos(7.0f * t));

    // Colour and blending are set again here so that the strip does not depend on what
    // DrawTitleGlows leaves behind.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(kTitleStripTexture);
    // The title is the half of the texture with v from 0.5 to 1; the shine below uses the other
    // half, over the same rectangle.
    DrawTexturedRect(0.0f, 0.0f, 400.0f, 100.0f, 0.0f, 0.5f, 1.0f, 1.0f);

    // The shine band of the sheen texture sweeping over the strip's lower half.
    DrawShineQuad(kTitleStripTexture, 0.0f, 0.0f, 400.0f, 100.0f, 0.0f, 0.0f, 1.0f, 0.5f,
                  0.5f * std::sin(2.0f * t - 2.356194f), 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPopMatrix();
}

}  // namespace

const char* KeyBindingName(int32_t vk)
{
    static const char* const kLetters[26] = {"A ", "B ", "C ", "D ", "E ", "F ", "G ", "H ", "I ",
                                             "J ", "K ", "L ", "M ", "N ", "O ", "P ", "Q ", "R ",
                                             "S ", "T ", "U ", "V ", "W ", "X ", "Y ", "Z "};
    // Letter keys have their ASCII capital codes, so 87 gives index 22, "W ".
    if (vk >= 65 && vk <= 90)
        return kLetters[vk - 65];
    switch (vk) {
    case 16: return "shift";
    case 17: return "ctrl";
    case 32: return "space";
    // The punctuation codes from here to 222 are Windows virtual keys, named as on a US keyboard.
    case 186: return ";";
    case 188: return ",";
    case 190: return ".";
    case 191: return "/";
    case 219: return "[";
    case 221: return "]";
    case 222: return "'";
    case 37: return "left";
    case 38: return "up";
    case 39: return "right";
    case 40: return "down";
    // An unlisted key gives an empty string, never null: RunControlsScreen reads the first
    // character without a null check.
    default: return "";
    }
}

void RunMainMenuScreen()
{
    // The ratings are shared with the market and quick race screens, which set them from the shown
    // car; here they are put back to full on every pass.
    enginePower = 1.0f;
    speedRating = 1.0f;
    handlingRating = 1.0f;

    const float offset = ButtonRowOffset(200.0f);
    DrawMenuButton(155.0f, 82.0f - offset, 0.0f, "Quit", 0, 0);
    DrawMenuButton(305.0f, 82.0f - offset, 0.0f, "Options", 1, 1);
    RunCarouselMenu(3, 1);
    DrawEmblem();

    // The stock car of the owned model, once the drum rests.
    if (std::fabs(carouselAngle) < 1.0f && PreviewCarSwitchWanted(career.ownedCarModel, 0.999f))
        SwitchPreviewCar(career.ownedCarModel, false, &mainMenuSpinnerAlpha);
    // Runs on every pass, not just after a switch, with the same alpha that SwitchPreviewCar was
    // given.
    UpdatePreviewSpinner(&mainMenuSpinnerAlpha, false, 400.0f, 350.0f);
}

void RunOptionsScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawMenuButton(155.0f, 82.0f - ButtonRowOffset(200.0f), 0.0f, Tr("Back", "\xCD\xE0\xE7\xE0\xE4"), 0, 0);
    RunCarouselMenu(3, 1);
}

void RunGraphicsScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float offset = ButtonRowOffset(300.0f);
    DrawMenuButton(185.0f, 140.0f - offset, 0.0f, "Back", 0, 0);
    DrawMenuButton(560.0f, 140.0f - offset, 0.0f, "Accept", 4, 1);
    RunOptionPanel("Graphics", kGraphicsRowCount, PrintGraphicsRows);
}

void RunSoundScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawMenuButton(185.0f, 140.0f - ButtonRowOffset(300.0f), 0.0f, "Back", 0, 0);
    // The count 3 must match the rows printed by the lambda. It captures nothing and reads the
    // flags on each pass, so a change shows at once.
    RunOptionPanel("Sound", 3, [](float alpha) {
        PrintOptionRow(0, "Sound:", soundOn ? "Yes" : "No", alpha);
        PrintOptionRow(1, "Music:", musicOn ? "Yes" : "No", alpha);
        PrintOptionRow(2, "EAX-effects:", eaxOn ? "Yes" : "No", alpha);
    });
}

void RunControlsScreen()
{
    // The labels follow the order of liveKeyBindings, as both are read with the same row number. A
    // key added to kDrivingKeyCount without a label would leave a null pointer here.
    static const char* const kLabels[kDrivingKeyCount] = {"Steer Left:", "Steer Right:", "Accel:", "Brake:", "Nitro:"};
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const float offset = ButtonRowOffset(300.0f);
    DrawMenuButton(185.0f, 140.0f - offset, 0.0f, "Back", 0, 0);
    DrawMenuButton(560.0f, 140.0f - offset, 0.0f, "Change", 4, 1);

    // The panel is built here and not through RunOptionPanel, as this screen has neither switches
    // nor the restart notice.
    const float alpha = PanelAlpha();
    PushPanelTransform(250.0f);
    DrawCentredShinePanel(alpha);
    DrawOptionCursor(alpha);
    PrintTitle("Controls", alpha);
    for (int r = 0; r < kDrivingKeyCount; ++r) {
        // While a key is being captured, the chosen row shows "Press" in place of its binding; the
        // other rows keep their names.
        const char* value = keyCaptureActive && optionRow == r ? "Press" : KeyBindingName(liveKeyBindings[r]);
        // An empty name becomes null, so a binding to an unlisted key, such as 112, shows its
        // label alone.
        PrintOptionRow(r, kLabels[r], *value ? value : nullptr, alpha);
    }
    PopPanelTransform();
}

void RunQuitScreen()
{
    const QuestionLine line = {"Quit the game?", 297.0f, 1.0f};
    RunQuestionScreen("Quit", &line, 1);
}
