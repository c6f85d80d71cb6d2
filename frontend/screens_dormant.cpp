// The screens no path of the game reaches: the performance packages, the part screens, the paint
// grid and the title picture. They run when a test (or a future menu) puts the machine on them.
#include <epoxy/gl.h>

#include <cmath>

#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "render/garage.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "sim/drivetrain.h"

namespace {

constexpr int kSignTexture = 17;  // a 16 x 2 grid of signs; the paint screen shows cell 2 of the first row
constexpr int kTitlePicture = 1;  // menuBmpTextures: "tex41.bmp"
constexpr int kKeyEnter = 0x0D;

bool Settled() { return screenFade >= 0.95f && currentScreen.load() == requestedScreen.load(); }

// The list texts of these screens: colour 1 at the screen's text alpha, back to 0 and 1 after.
struct ListTexts {
    ListTexts()
    {
        listTextColour = 1;
        listTextAlpha = screenTextAlpha;
    }
    ~ListTexts()
    {
        listTextColour = 0;
        listTextAlpha = 1.0f;
    }
};

void DrawPanelAt(void (*panel)(bool), bool layer, float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    panel(layer);
    glPopMatrix();
}

void DrawStatBarAt(float x, float y, float target, int32_t bar)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    DrawStatBar(target, bar);
    glPopMatrix();
}

// "Back" and "Buy" over their highlight bars, sliding in from the left as buttonHide falls.
void DrawTuningButtons()
{
    const float backX = 20.0f - 2400.0f * buttonHide, buyX = 165.0f - 300.0f * buttonHide;
    DrawHighlightBar(backX, 39.0f);
    DrawHighlightBar(buyX, 39.0f);
    DrawMenuButton(backX, 39.0f, 22.0f, "Back", 0, 0);
    DrawMenuButton(buyX, 39.0f, 28.0f, "Buy", 4, 1);
}

// The price of an item of a price row; 0 for an index past the row (a damaged part field).
int32_t RowPrice(int32_t row, int32_t item)
{
    if (row < 0 || row >= kPriceRowCount || item < 0 || item >= kPriceItemCount) return 0;
    return partPrices[row][item];
}

// The drum's item becomes the shown car's choice once the drum rests on the settled screen; an
// index outside the drum (a damaged part field) is no item and changes nothing.
void TakeRestingItem(int32_t count, int32_t CarRecord::*field)
{
    if (std::fabs(carouselAngle) < 1.0f && Settled() && menuIndex >= 0 && menuIndex < count)
        previewCar.*field = menuIndex;
}

// ---- The part screens ------------------------------------------------------------------------------

struct PartScreen {
    int32_t screen;
    int32_t count, labelBase;
    int32_t CarRecord::*field;
    int32_t priceRow;    // a row of partPrices by the drum's item, or -1 for the fixed price
    int32_t fixedPrice;
    const char* title;
};

constexpr PartScreen kPartScreens[] = {
    {ScreenBodyKit, 4, 1, &CarRecord::bodyKit, PriceRowBodyKit, 0, "  Parts Tuning"},
    {ScreenFrontWheels, 10, 1, &CarRecord::wheels, PriceRowWheels, 0, "  Parts Tuning"},
    {ScreenLights, 8, 1, &CarRecord::lights, PriceRowLights, 0, "  Parts Tuning"},
    {ScreenSpoiler, 6, 0, &CarRecord::spoiler, PriceRowSpoiler, 0, "  Parts Tuning"},
    {ScreenScoop, 6, 0, &CarRecord::scoop, PriceRowScoop, 0, "  Parts Tuning"},
    {ScreenCompressor, 6, 0, &CarRecord::compressor, PriceRowCompressor, 0, "  Parts Tuning"},
    {ScreenDecals1, 121, 0, &CarRecord::decals1, -1, 500, "  Visual"},
    {ScreenDecals2, 121, 0, &CarRecord::decals2, -1, 500, "  Visual"},
    {ScreenNeon, 21, 0, &CarRecord::neon, -1, 750, "  Visual"},
};

const PartScreen* FindPartScreen(int32_t screen)
{
    for (const PartScreen& p : kPartScreens)
        if (p.screen == screen) return &p;
    return nullptr;
}

// The cash and the price, as list texts at (x, cashY) and (x, costY).
void PrintCashAndCost(float x, float cashY, float costY, int32_t price)
{
    PrintListTextFont1(x, cashY, "Cash: $%2i", static_cast<int32_t>(career.money));
    PrintListTextFont1(x, costY, "Cost: $%2i", price);
}

// ---- The paint grid ------------------------------------------------------------------------------

constexpr int kPaintColumns = 23;
constexpr int kPaintRows = 5;
constexpr float kPaintPitch = 14.0f;
constexpr float kPaintCell = 11.0f;
constexpr int32_t kPaintPrice = 1500;

}  // namespace

PaintHue PaintGridHue(int32_t column)
{
    constexpr float t = 0.333f;
    const float c = static_cast<float>(column);
    if (column <= 2) return {1.0f, c * t, 0.0f};
    if (column <= 5) return {1.0f - (c - 3.0f) * t, 1.0f, 0.0f};
    if (column <= 8) return {0.0f, 1.0f, (c - 5.0f) * t};
    if (column <= 11) return {0.0f, 1.0f - (c - 8.0f) * t, 1.0f};
    if (column <= 14) return {(c - 11.0f) * t, 0.0f, 1.0f};
    if (column <= 17) return {1.0f, 0.0f, 1.0f - (c - 14.0f) * t};
    static const float kGreys[] = {0.2f, 0.4f, 0.6f, 0.8f, 0.999f};
    const float g = kGreys[column >= 22 ? 4 : column - 18];
    return {g, g, g};
}

float PaintGridBrightness(int32_t row) { return 0.2f * static_cast<float>(row) + 0.2f; }

namespace {

// The cell under the pointer while it is strictly inside the grid's box on the settled screen, or
// false; the box also keeps the left button from zooming the garage camera.
bool PointerPaintCell(int32_t* column, int32_t* row)
{
    if (!Settled()) return false;
    if (!(menuCursorX > 344 && menuCursorX < 666 && menuCursorY > 504 && menuCursorY < 574)) return false;
    garageDragAllowed = 0;
    *column = (menuCursorX - 344) / 14;
    *row = (600 - menuCursorY - 26) / 14;
    return true;
}

void DrawPaintGrid(float s)
{
    int32_t pointerColumn = -1, pointerRow = -1;
    const bool overGrid = PointerPaintCell(&pointerColumn, &pointerRow);
    const bool choosing = overGrid && leftButtonDown;

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(344.0f, 26.0f - 300.0f * s, 0.0f);
    for (int32_t c = 0; c < kPaintColumns; ++c) {
        const PaintHue hue = PaintGridHue(c);
        for (int32_t r = 0; r < kPaintRows; ++r) {
            const float b = PaintGridBrightness(r);
            glColor4f(b * hue.red, b * hue.green, b * hue.blue, screenTextAlpha);
            const float x = kPaintPitch * static_cast<float>(c), y = kPaintPitch * static_cast<float>(r);
            glBegin(GL_QUADS);
            glVertex2f(x, y);
            glVertex2f(x + kPaintCell, y);
            glVertex2f(x + kPaintCell, y + kPaintCell);
            glVertex2f(x, y + kPaintCell);
            glEnd();
            if (choosing && c == pointerColumn && r == pointerRow) {
                previewCar.paintRed = 0.93f * b * hue.red;
                previewCar.paintGreen = 0.93f * b * hue.green;
                previewCar.paintBlue = 0.93f * b * hue.blue;
                if (soundOn) menuSound3.Play();
            }
        }
    }
    glPopMatrix();
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// The blinking sign beside the grid.
void DrawPaintSign(float s)
{
    const float clock = animationClock.load();
    const float a = 0.5f * std::sin(4.0f * clock);
    const float alpha = (std::sin(6.5f * clock) * a + 0.5f) * screenTextAlpha *
                        (1.0f - std::cos(1.5707f * subScreenFade));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.82f, 1.0f, 0.0f, alpha);
    BindTableTexture(kSignTexture);
    DrawTexturedRect(705.0f, 20.0f - 300.0f * s, 777.0f, 92.0f - 300.0f * s, 0.125f, 0.0f, 0.1875f, 0.5f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

void RunPerformanceScreen()
{
    const float s = screenSlide;
    const float panelY = 465.0f + 300.0f * s;
    DrawPanelAt(DrawPerformancePanel, false, 10.0f, panelY);
    DrawTuningButtons();
    RunCarouselMenu(kPackageCount, 1);
    TakeRestingItem(kPackageCount, &CarRecord::package);
    DrawPanelAt(DrawPerformancePanel, true, 10.0f, panelY);

    {
        ListTexts texts;
        PrintListTextFont2(24.0f, 561.0f + 300.0f * s, "  Performance");
        PrintCashAndCost(325.0f, 519.0f + 300.0f * s, 494.0f + 300.0f * s, RowPrice(PriceRowPackage, menuIndex));
        PrintListTextFont1(24.0f, 544.0f + 300.0f * s, "Top Speed");
        PrintListTextFont1(24.0f, 519.0f + 300.0f * s, "Acceleration");
        PrintListTextFont1(24.0f, 494.0f + 300.0f * s, "Handling");
    }

    enginePower = ShownRating(previewCar.acceleration, previewCar.package);
    speedRating = ShownRating(previewCar.topSpeed, previewCar.package);
    handlingRating = ShownRating(previewCar.handling, previewCar.package);
    DrawStatBarAt(33.0f, 534.0f + 300.0f * s, enginePower, 0);
    DrawStatBarAt(33.0f, 509.0f + 300.0f * s, speedRating, 1);
    DrawStatBarAt(33.0f, 484.0f + 300.0f * s, handlingRating, 2);
}

void RunPartScreen()
{
    const PartScreen* part = FindPartScreen(currentScreen.load());
    if (!part) return;
    const float s = screenSlide;
    const float panelY = 465.0f + 300.0f * s;
    DrawPanelAt(DrawPartsPanel, false, 10.0f, panelY);
    DrawTuningButtons();
    RunCarouselMenu(part->count, part->labelBase);
    TakeRestingItem(part->count, part->field);
    DrawPanelAt(DrawPartsPanel, true, 10.0f, panelY);

    ListTexts texts;
    const int32_t price = part->priceRow >= 0 ? RowPrice(part->priceRow, menuIndex) : part->fixedPrice;
    PrintListTextFont2(24.0f, 561.0f + 300.0f * s, "%s", part->title);
    PrintCashAndCost(24.0f, 535.0f + 300.0f * s, 510.0f + 300.0f * s, price);
}

void RunPaintScreen()
{
    const float s = screenSlide;
    const float panelY = 465.0f + 300.0f * s, lowerY = 8.0f - 300.0f * s;
    DrawPanelAt(DrawPartsPanel, false, 10.0f, panelY);
    DrawPanelAt(DrawPerformancePanel, false, 295.0f, lowerY);
    DrawTuningButtons();
    DrawPanelAt(DrawPartsPanel, true, 10.0f, panelY);
    DrawPanelAt(DrawPerformancePanel, true, 295.0f, lowerY);

    {
        ListTexts texts;
        PrintListTextFont2(24.0f, 561.0f + 300.0f * s, "  Paint");
        PrintCashAndCost(24.0f, 535.0f + 300.0f * s, 510.0f + 300.0f * s, kPaintPrice);
        PrintListTextFont2(309.0f, 104.0f - 300.0f * s, "  Select Color");
    }
    DrawPaintSign(s);
    DrawPaintGrid(s);
}

void RunTitleScreen()
{
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, menuBmpTextures[kTitlePicture]);
    DrawTexturedRect(0.0f, 0.0f, 800.0f, 600.0f, 0.0f, 0.0f, 1.0f, 1.0f);

    glEnable(GL_BLEND);
    listTextColour = 1;
    if (requestedScreen.load() == ScreenTitle) {
        listTextAlpha = 1.0f - 2.0f * screenFade;
        PrintListTextFont2(335.0f, 20.0f, " Loading...");
    }
    if (currentScreen.load() == ScreenTitle) {
        listTextAlpha = std::sin(6.5f * animationClock.load()) * screenFade;
        PrintListTextFont2(300.0f, 20.0f, "  Press Enter");
    }
    listTextAlpha = 1.0f;
    listTextColour = 0;
    glDisable(GL_BLEND);

    // Enter opens the main menu at once: it fades in with no fade-out of the title.
    if (Settled() && IsKeyHeld(kKeyEnter) && !inputLatch) {
        inputLatch = 1;
        requestedScreen.store(ScreenMainMenu);
        currentScreen.store(ScreenMainMenu);
        screenFade = 0.0f;
        ClearMenuHoverFlags();
        if (soundOn) menuSound3.Play();
        screenArrivalSound = 1;
    }
}
