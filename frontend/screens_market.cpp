// The car market: the bank card, the shown car's rating bars and the drum of the cars for sale.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "shell/shell.h"
#include "sim/drivetrain.h"

namespace {

float previewLoadingAlpha = 0.0f;  // the market's spinner, kept between passes

void DrawBarAt(float x, float y, float target, int32_t bar)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    DrawStatBar(target, bar);
    glPopMatrix();
}

}  // namespace

void RunCarMarketScreen()
{
    // The drum holds the cars for sale only: a selection outside them (a police car shown when the
    // market was opened) starts at the owned car instead.
    if (menuIndex < 0 || menuIndex >= kCarsForSale)
        menuIndex = std::clamp(career.ownedCarModel, 0, kCarsForSale - 1);

    DrawSwayingBankCard("Bank card");

    const float offset = ButtonRowOffset(200.0f);
    DrawMenuButton(155.0f, 82.0f - offset, 0.0f, "Back", 0, 0);
    DrawMenuButton(305.0f, 82.0f - offset, 0.0f, "Buy", 4, 4);

    // The bars follow the car shown, not the drum.
    enginePower = ShownRating(previewCar.acceleration, previewCar.package);
    speedRating = ShownRating(previewCar.topSpeed, previewCar.package);
    handlingRating = ShownRating(previewCar.handling, previewCar.package);
    DrawBarAt(590.0f, 490.0f, enginePower, 0);
    DrawBarAt(590.0f, 460.0f, speedRating, 1);
    DrawBarAt(590.0f, 430.0f, handlingRating, 2);
    PrintText(590.0f, 504.0f, TextLightGrey, screenTextAlpha, 2, 0.55f, true, TextAlignLeft, "Acceleration");
    PrintText(590.0f, 474.0f, TextLightGrey, screenTextAlpha, 2, 0.55f, true, TextAlignLeft, "Speed");
    PrintText(590.0f, 444.0f, TextLightGrey, screenTextAlpha, 2, 0.55f, true, TextAlignLeft, "Handling");

    RunCarouselMenu(kCarsForSale, 1);

    if (std::fabs(carouselAngle) < 1.0f && menuIndex >= 0 && menuIndex < kCarsForSale &&
        PreviewCarSwitchWanted(menuIndex, 0.999f))
        SwitchPreviewCar(menuIndex, false, &previewLoadingAlpha);
    UpdatePreviewSpinner(&previewLoadingAlpha, false, 400.0f, 350.0f);
}
