// Quick race and police chase screens: the drawn race with its turning map, car, ratings and record;
// the chase episodes on their drum with the police car.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/route.h"
#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "hud/routemap.h"
#include "render/renderer.h"
#include "shell/shell.h"
#include "sim/drivetrain.h"

namespace {

constexpr float kMinMapRadius = 0.001f;   // a route without extent draws no map

float quickRaceSpinnerAlpha = 0.0f;    // kept between passes
float policeChaseSpinnerAlpha = 0.0f;

const char* const kQuickRaceKindNames[] = {"Circle", "Speed", "Chase"};

// The screen's line of explanation with the warning sign before it.
void DrawWarningLine(const char* text)
{
    PrintText(150.0f, 515.0f, TextLightGrey, screenTextAlpha, 2, 0.75f, true, TextAlignLeft, "%s", text);
    DrawWarningSign(125.0f, 515.0f, screenTextAlpha);
}

// The route now in racePath as its map picture, turning about the route's centre; the origin is the
// panel's centre.
void DrawTurningRouteMap(float alpha)
{
    if (!(routeMapRadius >= kMinMapRadius)) return;
    const float k = 512.0f / routeMapRadius;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBindTexture(GL_TEXTURE_2D, routeMapTexture);
    glPushMatrix();
    glTranslatef(225.0f, -115.0f, 0.0f);
    glScalef(0.5f, 0.5f, 1.0f);
    glRotatef(5.0f * animationClock.load(), 0.0f, 0.0f, 1.0f);
    glTranslatef(routeMapOffsetX * k, routeMapOffsetY * k, 0.0f);
    DrawTexturedRect(-135.0f * k, -135.0f * k, 135.0f * k, 135.0f * k, 0.0f, 0.0f, 1.0f, 1.0f);
    glPopMatrix();
    glDisable(GL_BLEND);
}

// The shown car's ratings with its package, as the market shows them; enginePower reaches the race.
void ComputeShownRatings()
{
    enginePower = ShownRating(previewCar.acceleration, previewCar.package);
    speedRating = ShownRating(previewCar.topSpeed, previewCar.package);
    handlingRating = ShownRating(previewCar.handling, previewCar.package);
}

void DrawStatBarAt(float x, float y, float target, int32_t bar)
{
    glTranslatef(x, y, 0.0f);
    DrawStatBar(target, bar);
    glTranslatef(-x, -y, 0.0f);
}

// Race kind, length and record of the drawn race (race number i + 1).
void PrintRaceFacts(int i, float alpha)
{
    const int32_t kind = career.raceKinds[i];
    if (kind < RaceKindCircle || kind > RaceKindPursuit) return;
    PrintText(330.0f, 240.0f, TextGrey, alpha, 1, 0.7f, true, TextAlignLeft, "Race type:");
    PrintText(330.0f, 215.0f, TextGrey, alpha, 1, 0.7f, true, TextAlignLeft, "Length:");
    PrintText(330.0f, 190.0f, TextGrey, alpha, 1, 0.7f, true, TextAlignLeft, "Record:");
    PrintText(540.0f, 240.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%s", kQuickRaceKindNames[kind]);
    PrintText(540.0f, 215.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%1.2f km",
              racePathLastIndex * 7.0f / 1000.0f);
    if (kind == RaceKindSpeed)
        PrintText(540.0f, 190.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%2i", career.raceTopSpeed[i]);
    else
        PrintText(540.0f, 190.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%2i:%02i.%02i",
                  career.raceBestMinutes[i], career.raceBestSeconds[i], career.raceBestHundredths[i]);
}

void DrawQuickRacePanel(int i)
{
    const float alpha = PanelAlpha();
    PushPanelTransform(250.0f);
    glTranslatef(400.0f, 300.0f, 0.0f);

    glTranslatef(0.0f, -117.0f, 0.0f);
    DrawWideShinePanel(1, alpha);
    glTranslatef(0.0f, 117.0f, 0.0f);

    DrawTurningRouteMap(alpha);

    ComputeShownRatings();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawStatBarAt(-300.0f, -120.0f, enginePower, 0);
    DrawStatBarAt(-300.0f, -150.0f, speedRating, 1);
    DrawStatBarAt(-300.0f, -180.0f, handlingRating, 2);

    glTranslatef(-400.0f, -300.0f, 0.0f);
    PrintTextFlat(600.0f, 275.0f, TextBlack, alpha, 1, 1.1f, false, TextAlignCentre, "Single Race");
    if (career.quickRaceCar >= 0 && career.quickRaceCar < kCarsForSale)
        PrintText(100.0f, 240.0f, TextLightGrey, alpha, 2, 1.1f, true, TextAlignLeft, "%s",
                  carModelNames[career.quickRaceCar]);
    PrintText(100.0f, 200.0f, TextLightGrey, alpha, 2, 0.55f, true, TextAlignLeft, "Acceleration");
    PrintText(100.0f, 170.0f, TextLightGrey, alpha, 2, 0.55f, true, TextAlignLeft, "Speed");
    PrintText(100.0f, 140.0f, TextLightGrey, alpha, 2, 0.55f, true, TextAlignLeft, "Handling");
    if (i >= 0 && i < kRaceNumberCount) PrintRaceFacts(i, alpha);
    PopPanelTransform();
}

}  // namespace

void RunQuickRaceScreen()
{
    const int i = career.quickRaceNumber - 1;
    LoadRacePath(career.quickRaceNumber);
    BuildRouteMapTexture();
    glDisable(GL_DEPTH_TEST);   // the build turns it on; the menus draw without it

    const float row = 82.0f - ButtonRowOffset(200.0f);
    DrawMenuButton(155.0f, row, 0.0f, "Back", 0, 0);
    DrawMenuButton(305.0f, row, 0.0f, "Change", 1, 1);
    DrawMenuButton(455.0f, row, 0.0f, "Start!", 4, 4);

    DrawWarningLine("Single race on random track.");
    DrawQuickRacePanel(i);

    if (PreviewCarSwitchWanted(career.quickRaceCar, 0.999f))
        SwitchPreviewCar(career.quickRaceCar, false, &quickRaceSpinnerAlpha);
    UpdatePreviewSpinner(&quickRaceSpinnerAlpha, false, 400.0f, 350.0f);
}

void RunPoliceChaseScreen()
{
    // The chase's map is built for the race HUD; this screen does not show it.
    LoadRacePath(career.chaseEpisode);
    BuildRouteMapTexture();
    glDisable(GL_DEPTH_TEST);

    const float row = 23.0f - ButtonRowOffset(200.0f);
    DrawMenuButton(150.0f, row, 0.0f, "Back", 0, 0);
    DrawMenuButton(618.0f, row, 0.0f, "Start!", 4, 4);

    DrawWarningLine("Chase and hold all violators!");
    RunChaseCarousel(10, 1);

    // The drum rewrites chaseCarModel every pass; a switch waits until it has (nearly) come to rest.
    if (carouselAngle < 0.1f && PreviewCarSwitchWanted(career.chaseCarModel, 0.999f))
        SwitchPreviewCar(career.chaseCarModel, false, &policeChaseSpinnerAlpha);
    UpdatePreviewSpinner(&policeChaseSpinnerAlpha, false, 400.0f, 350.0f);
}
