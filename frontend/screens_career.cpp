// Career menu, new-career question, name entry, garage hub and race information; with the cards,
// the warning sign and the quads the other screen files draw with.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "assets/route.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "hud/routemap.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"

namespace {

// Runs the career side of the menus, one function per screen and one call per pass, drawn in
// immediate mode in the 800 x 600 menu space. Nearly all motion is derived afresh from screenFade:
// panels and the bank card use its lower half, the rating card its upper half, so the cards arrive
// one after the other and leave in reverse order. The CardMotion functions compute the values for
// both directions, and ApplyCardMotion picks one by comparing the shown screen with the requested
// one. Values from the career file are clamped or checked before they index a table.
constexpr float kPi = 3.141593f;

constexpr int kEpisodeTitlesTexture = 15;  // eight rows, episode 0 at the top
constexpr int kCardsTexture = 21;          // left half the rating card, right half the bank card
constexpr int kMedalTexture = 25;          // four cells: first, second, third place, no medal
constexpr int kWarningSignTexture = 30;

// Widens the quad in DrawRouteMap past the route's circle; with a smaller value, marks lying on
// the circle would be cut off at the quad's edge.
constexpr float kRouteMarkReach = 12.0f;  // map pixels a dot or the start mark reaches past its point
// Four races to an episode, so 28 races fill episodes 0 to 6; the title texture has one row more
// than that.
constexpr int kCareerRaceCount = 28;       // race numbers 1..28 of the episodes
constexpr int kEpisodeTitleRows = 8;

float garageSpinnerAlpha = 0.0f;    // the hub's spinner, kept between passes
float raceInfoSpinnerAlpha = 0.0f;  // the race information screen's spinner
float cardTiltAngle = 0.0f;         // degrees, recomputed every hub pass

// True while the shown screen is also the requested one. Once another screen is asked for it turns
// false, and the cards switch to their leaving motion.
bool Entering() { return currentScreen.load() == requestedScreen.load(); }

// Applies a card's entering or leaving motion: the offset along (dx, dy) and the pulse or growth.
void ApplyCardMotion(const CardMotion& m, float enterDx, float enterDy, float leaveDx, float leaveDy)
{
    // The translation comes before the scale, so the pulse works about the card's own centre and
    // doesn't stretch the distance travelled.
    if (Entering()) {
        glTranslatef(enterDx * m.enterOffset, enterDy * m.enterOffset, 0.0f);
        glScalef(m.enterPulse, m.enterPulse, 1.0f);
    } else {
        glTranslatef(leaveDx * m.leaveOffset, leaveDy * m.leaveOffset, 0.0f);
        glScalef(m.leaveScale, m.leaveScale, 1.0f);
    }
}

// Draws a 180-unit square centred on the origin, so the caller must have placed the matrix first.
// Blending stays on for the texts that follow; the screen functions turn it off after the card.
void DrawCardPicture(float alpha, float u0, float u1)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kCardsTexture);
    DrawTexturedRect(-90.0f, -90.0f, 90.0f, 90.0f, u0, 0.0f, u1, 1.0f);
}

// ---- Race information tables, by race kind ----

struct RaceKindInfo {
    // One row of fixed texts per race kind. signX is 25 less than linesX in each row, which leaves
    // 7 units between the 36-unit sign and the text.
    const char* typeName;
    const char* thirdLabel;
    const char* lines[2];  // a second line of nullptr: one line at y 75
    float linesX;
    float signX;
};
// Indexed directly by the race kind, so the rows must stay in the order of the RaceKind values.
constexpr RaceKindInfo kRaceKindInfo[kRaceKindCount] = {
    {"Circle", "Best Lap:", {"A few laps on the track laid on city streets!", nullptr}, 138.0f, 113.0f},
    {"Speed Trap", "Top Speed:", {"On the track there are several speed radars.", "The speed rate should be maximum!"},
     108.0f, 83.0f},
    {"Chase", "Best Lap:",
     {"Riders persecuted by the police. It is necessary to", "avoid arrest and to be first at the finish line!"},
     173.0f, 148.0f},
    {"Police Pursuit", "Best Time:", {"Perform in the role of police officers.", "Hold all violators!"}, 128.0f, 103.0f},
};

struct ResultText {
    const char* text;
    float scale;
};
// Indexed directly by the stored result: 0 is unrated, 1 to 3 are places, 4 is everything behind
// them.
constexpr ResultText kPlaceResults[kRaceResultCount] = {
    {"Not Rated", 0.55f}, {"1 place", 0.75f}, {"2 place", 0.75f}, {"3 place", 0.75f}, {"Outsider", 0.7f},
};

// The result's text; text nullptr for a value no table holds.
ResultText RaceResultText(int32_t kind, int32_t result)
{
    // Tested before the table because a chase is only told as complete or not: any result other
    // than RaceResultNotRated reads "Complete", whatever the place.
    if (kind == RaceKindChase)
        return result == RaceResultNotRated ? ResultText{"Not complete", 0.55f} : ResultText{"Complete", 0.75f};
    if (result >= 0 && result < kRaceResultCount)
        return kPlaceResults[result];
    // The null text makes DrawRaceInfoRows leave the value blank beside its label.
    return {nullptr, 0.75f};
}

// Expects i within the career's races and kind within kRaceKindInfo; neither is checked here,
// RunRaceInfoScreen limits both before the call.
void DrawRaceInfoRows(int32_t i, int32_t kind, float alpha)
{
    const RaceKindInfo& info = kRaceKindInfo[kind];
    const auto label = [alpha](float y, const char* text) {
        PrintText(440.0f, y, TextGrey, alpha, 1, 0.7f, true, TextAlignLeft, "%s", text);
    };
    label(400.0f, "Type:");
    PrintText(650.0f, 400.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%s", info.typeName);
    // Each step of the path counts as 7 metres, so a last index of 500 prints "3.50 km". The path
    // of this race must already be loaded.
    label(375.0f, "Length:");
    PrintText(650.0f, 375.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%1.2f km",
              double(racePathLastIndex) * 7.0 / 1000.0);
    label(350.0f, info.thirdLabel);
    // A speed trap is scored by a whole number; the other kinds by a time, where 1, 5 and 7 print
    // as " 1:05.07".
    if (kind == RaceKindSpeed)
        PrintText(650.0f, 350.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%2i", career.raceTopSpeed[i]);
    else
        PrintText(650.0f, 350.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%2i:%02i.%02i",
                  career.raceBestMinutes[i], career.raceBestSeconds[i], career.raceBestHundredths[i]);
    label(325.0f, "Result:");
    const ResultText result = RaceResultText(kind, career.raceResult[i]);
    if (result.text)
        PrintText(650.0f, 325.0f, TextLightGrey, alpha, 2, result.scale, true, TextAlignRight, "%s", result.text);
    label(300.0f, "Wins/races:");
    PrintText(650.0f, 300.0f, TextLightGrey, alpha, 2, 0.75f, true, TextAlignRight, "%2i /%2i", career.raceWins[i],
              career.raceStarts[i]);
}

// Draws the route slowly turning about its own centre, from the texture BuildRouteMapTexture has
// prepared. The negated radius test also turns away a NaN, which a plain "less than" would let
// through to the division.
void DrawRouteMap(float alpha)
{
    // A route whose points coincide (or a single point) has no extent to scale the picture by.
    if (!(routeMapRadius >= 0.001f))
        return;
    // Enlarges small routes so that each fills the same circle of radius 135: a radius of 512
    // gives k = 1 and a map 270 units wide, a radius of 256 gives k = 2 and 540 units.
    const float k = 512.0f / routeMapRadius;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBindTexture(GL_TEXTURE_2D, routeMapTexture);
    glPushMatrix();
    glTranslatef(280.0f, 300.0f, 0.0f);
    glRotatef(5.0f * animationClock.load(), 0.0f, 0.0f, 1.0f);
    // Applied to the picture before the rotation above it, this brings the route's centre to the
    // origin; in the other order the route would swing around the point instead of turning on it.
    glTranslatef(routeMapOffsetX * k, routeMapOffsetY * k, 0.0f);
    // The map spans +-135k with the texture's 0..1 on it, but outside the route's circle (its
    // dots and the start mark included) the texture is clear: only the square around the circle
    // is filled, with the same texture coordinates.
    const float half = 135.0f * k;
    // 270k / kRouteMapSize is the width of one map pixel in menu units, so the marks' reach grows
    // with the zoom like the rest of the picture.
    const float reach = 135.0f + kRouteMarkReach * (270.0f / kRouteMapSize) * k;
    const float cx = -routeMapOffsetX * k, cy = -routeMapOffsetY * k;
    // Clipped to the map's own square, which keeps the texture coordinates below within 0..1.
    const float x0 = std::max(cx - reach, -half), x1 = std::min(cx + reach, half);
    const float y0 = std::max(cy - reach, -half), y1 = std::min(cy + reach, half);
    if (x0 < x1 && y0 < y1)
        DrawTexturedRect(x0, y0, x1, y1, (x0 + half) / (2.0f * half), (y0 + half) / (2.0f * half),
                     (x1 + half) / (2.0f * half), (y1 + half) / (2.0f * half));
    glPopMatrix();
}

}  // namespace

// ---- Shared pieces ----

float PanelAlpha() { return std::sin(kPi * std::min(screenFade, 0.5f)); }

// Moves to the centre and back by hand, so callers can go on drawing at absolute menu coordinates.
void DrawCentredShinePanel(float alpha)
{
    glTranslatef(400.0f, 300.0f, 0.0f);
    DrawShinePanel(1, 0.0f, 0.0f, alpha);
    glTranslatef(-400.0f, -300.0f, 0.0f);
}

void DrawWarningSign(float x, float y, float alpha)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kWarningSignTexture);
    DrawTexturedRect(x - 18.0f, y - 18.0f, x + 18.0f, y + 18.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    PrintTextFlat(x, y - 1.0f, TextBlack, alpha, 1, 1.6f, false, TextAlignCentre, "!");
}

// The bank card's motion is finished at f = 0.5 and stays at rest above it. At f = 0 the card is
// invisible and a full enterDistance away; at 0.25, with a distance of 150, alpha is 0.71 and
// about 44 units are left.
CardMotion BankCardMotion(float f, float enterDistance)
{
    const float h = std::min(f, 0.5f);
    CardMotion m;
    m.alpha = std::sin(kPi * h);
    m.enterOffset = (1.0f - std::sin(kPi * h)) * enterDistance;
    // The factor is 4 pi, so the quarter from 0.25 to 0.5 covers half a sine wave: the card swells
    // to 1.35 at f = 0.375 and is back at 1 when it stops.
    m.enterPulse = f >= 0.25f && f <= 0.5f ? 1.0f + 0.35f * std::sin((f - 0.25f) * 12.56637f) : 1.0f;
    // Negative by convention: a leave direction of -1 turns it into +200. As the fade falls from
    // 0.5 to 0, the card travels 200 units and grows to 1.5.
    m.leaveOffset = -200.0f * std::sin((0.5f - h) * kPi);
    m.leaveScale = (0.5f - h) + 1.0f;
    return m;
}

// The bank card's curves moved to the upper half of the fade. Below f = 0.5 the card is invisible,
// so it enters only after the bank card has settled and is gone before that one starts to leave.
// At f = 0.75, alpha is 0.71 and about 73 of the 250 units are left.
CardMotion RatingCardMotion(float f)
{
    const float g = std::max(f, 0.5f);
    CardMotion m;
    m.alpha = std::sin((g - 0.5f) * kPi);
    m.enterOffset = (1.0f - std::sin((g - 0.5f) * kPi)) * 250.0f;
    m.enterPulse = f >= 0.75f && f <= 1.0f ? 1.0f + 0.35f * std::sin((f - 0.75f) * 12.56637f) : 1.0f;
    m.leaveOffset = -200.0f * std::sin((1.0f - g) * kPi);
    m.leaveScale = (1.0f - g) + 1.0f;
    return m;
}

void DrawBankCard(float alpha, const char* title)
{
    DrawCardPicture(alpha, 0.5f, 1.0f);
    // Room for any 32-bit number: eleven characters at most, and the terminator.
    char money[16];
    std::snprintf(money, sizeof money, "%2i", int(career.money));
    PrintTextFlat(-83.0f, 42.0f, TextGrey, alpha, 2, 0.6f, false, TextAlignLeft, title);
    PrintTextFlat(-70.0f, -17.0f, TextGrey, alpha, 1, 0.75f, false, TextAlignLeft, "Money");
    PrintTextFlat(-70.0f, -40.0f, TextGrey, alpha, 2, 1.0f, false, TextAlignLeft, money);
}

void DrawRatingCard(float alpha)
{
    DrawCardPicture(alpha, 0.0f, 0.5f);
    // The name comes from the career file: it is only ever an argument, never the format.
    char name[kPlayerNameSize];
    std::memcpy(name, career.playerName, sizeof name);
    // A file can fill the whole array without a terminator; cutting the last byte of the copy ends
    // the text there and leaves the career untouched.
    name[kPlayerNameSize - 1] = 0;
    char rating[16];
    std::snprintf(rating, sizeof rating, "%2i", int(career.rating));
    PrintTextFlat(-12.0f, 7.0f, TextBlack, alpha, 2, 0.7f, false, TextAlignLeft, name);
    PrintTextFlat(-14.0f, -21.0f, TextBlack, alpha, 1, 0.75f, false, TextAlignLeft, "Rating");
    PrintTextFlat(-14.0f, -39.0f, TextBlack, alpha, 1, 0.75f, false, TextAlignLeft, rating);
}

void DrawSwayingBankCard(const char* title)
{
    // One value serves as both units and degrees, so the card drifts by up to 2 units sideways
    // while it tilts by up to 2 degrees the same way in time.
    const float sway = 2.0f * std::sin(0.5f * animationClock.load());
    const CardMotion bank = BankCardMotion(screenFade, 150.0f);
    glPushMatrix();
    glTranslatef(110.0f + sway, 480.0f, 0.0f);
    glRotatef(sway, 0.0f, 0.0f, 1.0f);
    ApplyCardMotion(bank, 0.0f, 1.0f, 0.0f, -1.0f);  // it leaves upwards
    DrawBankCard(bank.alpha, title);
    glPopMatrix();
    glDisable(GL_BLEND);
}

// The buttons are drawn before the panel transform, so they follow the button row's offset and not
// the panel's slide. The lines are read only during the call, so a caller may pass a local array.
void RunQuestionScreen(const char* title, const QuestionLine* lines, int lineCount)
{
    const float offset = ButtonRowOffset(200.0f);
    DrawMenuButton(200.0f, 261.0f - offset, 3.0f, "Yes", 4, 7);
    DrawMenuButton(585.0f, 261.0f - offset, 3.0f, "No", 0, 8);
    const float alpha = PanelAlpha();
    PushPanelTransform(250.0f);
    glTranslatef(400.0f, 300.0f, 0.0f);
    DrawShineBanner(1, alpha);
    glTranslatef(-400.0f, -300.0f, 0.0f);
    PrintTextFlat(617.0f, 333.0f, TextBlack, alpha, 1, 1.1f, false, TextAlignCentre, title);
    for (int k = 0; k < lineCount; ++k)
        PrintText(400.0f, lines[k].y, TextLightGrey, alpha, 2, lines[k].scale, true, TextAlignCentre, "%s",
                  lines[k].text);
    PopPanelTransform();
}

// Applies at most one typed character to the career's name. A character that is neither a letter
// nor backspace is left pending, with typedCharFlag still set.
void TakeTypedNameChar()
{
    if (!typedCharFlag)
        return;
    const uint16_t code = typedChar;
    // ASCII letters and the codes 192 to 255; digits, spaces and punctuation don't get into a
    // name. Code 8 is backspace.
    const bool letter = (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || (code >= 192 && code <= 255);
    if (!letter && code != 8)
        return;
    typedCharFlag = 0;
    // A length from a crafted file never indexes past the name.
    int32_t& length = career.playerNameLength;
    // length is a reference, so the clamped value is also written back to the career.
    length = std::clamp(length, 0, kPlayerNameMaxLetters);
    // Backspace on a name of three letters makes the length 2 and clears byte 2. On an empty name
    // it wipes the whole array, along with any text that was there under a length of 0.
    if (code == 8) {
        if (length == 0)
            std::memset(career.playerName, 0, kPlayerNameSize);
        else
            length -= 1;
        career.playerName[length] = 0;
    } else if (length < kPlayerNameMaxLetters) {
        // The first letter replaces whatever the array held. The zeros also terminate the name,
        // since adding a letter writes no terminator of its own.
        if (length == 0)
            std::memset(career.playerName, 0, kPlayerNameSize);
        career.playerName[length] = char(uint8_t(code & 0xFF));
        length += 1;
    }
    // Reached by every accepted key, so the sound also plays for a letter refused by a full name.
    if (soundOn)
        menuSound2.Play();
}

// Results 1 to 3 give cells 0 to 2; an unrated result, "Outsider" and any value outside the table
// give cell 3, the one with no medal.
int32_t RaceInfoMedalCell(int32_t result)
{
    const int32_t c = result - 1;
    return c >= 0 && c <= 3 ? c : 3;
}

// Turns the episode list's angle, -90..90 degrees, into a sideways shift and a size. At 30 degrees
// the shift is -540 and the scale 0.67; at 45 it jumps from -810 to +810, and then runs back to 0
// at 90. At the jump the scale is 0.5, which puts the 800-unit screen wholly outside the view on
// either side, so the change of side isn't seen. Negative angles mirror this.
void GarageDrumShift(float a, float* x, float* scale)
{
    float shift = 0.0f;
    if (a > 0.0f && a < 45.0f)
        shift = -18.0f * a;
    else if (a >= 45.0f)
        shift = (90.0f - a) * 18.0f;
    else if (a < 0.0f && a > -45.0f)
        shift = -18.0f * a;
    else if (a <= -45.0f)
        shift = (-90.0f - a) * 18.0f;
    *x = shift;
    *scale = ((810.0f - std::fabs(shift)) * 0.5f) / 810.0f + 0.5f;
}

// ---- The screens ----

void RunCareerScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    DrawMenuButton(155.0f, 82.0f - ButtonRowOffset(200.0f), 0.0f, "Back", 0, 0);
    RunCarouselMenu(2, 1);
}

void RunNewCareerScreen()
{
    const QuestionLine lines[] = {{"Attention: do you wish to overwrite previously", 310.5f, 0.75f},
                                  {"saved career? Begin new career?", 291.5f, 0.75f}};
    RunQuestionScreen("New Career", lines, 2);
}

void RunNameEntryScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Taken before anything is drawn, so a new letter shows on the rating card in the same pass.
    TakeTypedNameChar();

    PrintText(308.0f, 75.0f, TextLightGrey, screenTextAlpha, 2, 0.75f, true, TextAlignLeft, "Enter your name");
    DrawWarningSign(283.0f, 75.0f, screenTextAlpha);

    const CardMotion bank = BankCardMotion(screenFade, 250.0f);
    glPushMatrix();
    glTranslatef(340.0f, 270.0f, 0.0f);
    glRotatef(-13.0f, 0.0f, 0.0f, 1.0f);
    glScalef(1.2f, 1.2f, 1.0f);
    // Inside the 1.2 scale, so the 250 units of entry cover 300 on the screen. Unlike the swaying
    // card, this one leaves downwards.
    ApplyCardMotion(bank, 0.0f, 1.0f, 0.0f, 1.0f);
    DrawBankCard(bank.alpha, "Bank Card");
    glPopMatrix();

    // "Continue" rides with the rating card's motion, drawn outside the card's own place and scale.
    const CardMotion rating = RatingCardMotion(screenFade);
    glPushMatrix();
    glTranslatef(440.0f, 310.0f, 0.0f);
    glScalef(1.2f, 1.2f, 1.0f);
    ApplyCardMotion(rating, 0.0f, 1.0f, 0.0f, 1.0f);
    // This and the next call cancel the card's scale and place, leaving only its motion: at rest
    // the button stands at exactly its own coordinates. The place and scale are then applied again
    // for the card itself.
    glScalef(1.0f / 1.2f, 1.0f / 1.2f, 1.0f);
    glTranslatef(-440.0f, -310.0f, 0.0f);
    DrawMenuButton(460.0f, 233.0f, 0.0f, "Continue", 4, 4);
    glTranslatef(440.0f, 310.0f, 0.0f);
    glScalef(1.2f, 1.2f, 1.0f);
    DrawRatingCard(rating.alpha);
    glPopMatrix();
    glDisable(GL_BLEND);
}

void RunGarageScreen()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    RunEpisodeList(7, 0);

    float shift = 0.0f, scale = 1.0f;
    // The buttons and the race drum move as one group with the episode list's turn; the two cards
    // are drawn after the matrix is restored and stay where they are.
    GarageDrumShift(episodeListAngle, &shift, &scale);
    glPushMatrix();
    glTranslatef(shift, 0.0f, 0.0f);
    glScalef(scale, scale, 1.0f);
    const float offset = ButtonRowOffset(200.0f);
    DrawMenuButton(150.0f, 23.0f - offset, 0.0f, "Back", 0, 0);
    DrawMenuButton(468.0f, 23.0f - offset, 0.0f, "Garage", 1, 1);
    DrawMenuButton(618.0f, 23.0f - offset, 0.0f, "Race", 4, 4);
    RunRaceCarousel(4, 1);
    glPopMatrix();

    cardTiltAngle = 3.0f * std::sin(0.35f * animationClock.load());
    DrawSwayingBankCard("Bank Card");

    const CardMotion rating = RatingCardMotion(screenFade);
    glPushMatrix();
    glTranslatef(170.0f, 510.0f, 0.0f);
    glRotatef(cardTiltAngle, 0.0f, 0.0f, 1.0f);
    // Adds to the sway above it, so the card's tilt runs between -16 and -10 degrees.
    glRotatef(-13.0f, 0.0f, 0.0f, 1.0f);
    // It enters from the left, and leaves to the left too: the leave offset is itself negative, so
    // a direction of +1 gives -200.
    ApplyCardMotion(rating, -1.0f, 0.0f, 1.0f, 0.0f);
    DrawRatingCard(rating.alpha);
    glPopMatrix();
    glDisable(GL_BLEND);

    if (PreviewCarSwitchWanted(career.ownedCarModel, 0.999f))
        SwitchPreviewCar(career.ownedCarModel, true, &garageSpinnerAlpha);
    UpdatePreviewSpinner(&garageSpinnerAlpha, false, 400.0f, 350.0f);
}

void RunRaceInfoScreen()
{
    // The episode and race of a crafted career never reach past the career's races.
    const int64_t race = int64_t(career.raceInEpisode) + 4 * int64_t(career.episode) - 1;
    // Race 3 of episode 2 gives 3 + 8 - 1 = 10, the eleventh race. The sum is made in 64 bits so
    // that a huge episode number can't overflow before the clamp.
    const int32_t i = int32_t(std::clamp<int64_t>(race, 0, kCareerRaceCount - 1));
    const int32_t storedKind = career.raceKinds[i];
    // An unknown kind is shown as a circle race, because the value indexes kRaceKindInfo.
    const int32_t kind = storedKind >= 0 && storedKind < kRaceKindCount ? storedKind : RaceKindCircle;
    // Race numbers start at 1 and the career's arrays at 0. The path is loaded before the map is
    // built and before the length row is printed, as both describe this race.
    LoadRacePath(i + 1);
    BuildRouteMapTexture();
    glDisable(GL_DEPTH_TEST);  // the build turns it on; the menus draw without it

    if (career.raceKind == RaceKindChase && PreviewCarSwitchWanted(chasePoliceModel, 1.0f))
        SwitchPreviewCar(chasePoliceModel, false, &raceInfoSpinnerAlpha);
    UpdatePreviewSpinner(&raceInfoSpinnerAlpha, true, 700.0f, 70.0f);

    const float offset = ButtonRowOffset(300.0f);
    DrawMenuButton(185.0f, 140.0f - offset, 0.0f, "Back", 0, 0);
    DrawMenuButton(560.0f, 140.0f - offset, 0.0f, "Start!", 4, 4);

    const float alpha = PanelAlpha();
    // Everything up to the matching pop slides with the panel; the two buttons above are outside
    // it and follow their own offset.
    PushPanelTransform(250.0f);
    DrawCentredShinePanel(alpha);

    const int32_t episode = std::clamp(career.episode, 0, kEpisodeTitleRows - 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kEpisodeTitlesTexture);
    // Texture v runs upwards, so the top row is the highest band: episode 0 takes 0.875..1,
    // episode 2 takes 0.625..0.75.
    DrawTexturedRect(512.0f, 441.0f, 608.0f, 465.0f, 0.0f, 0.875f - 0.125f * float(episode), 1.0f,
                 1.0f - 0.125f * float(episode));

    DrawRouteMap(alpha);

    // Each cell is a quarter of the texture's width: third place, cell 2, takes u from 0.5 to
    // 0.75. Blending is still on from the title.
    const float cell = float(RaceInfoMedalCell(career.raceResult[i]));
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kMedalTexture);
    DrawTexturedRect(500.0f, 190.0f, 580.0f, 270.0f, 0.25f * cell, 0.0f, 0.25f * cell + 0.25f, 1.0f);
    glDisable(GL_BLEND);

    DrawRaceInfoRows(i, kind, alpha);

    const RaceKindInfo& info = kRaceKindInfo[kind];
    // Two lines stand at 83 and 70, a single one at 75, so the sign at 75 suits both layouts.
    if (info.lines[1]) {
        PrintText(info.linesX, 83.0f, TextLightGrey, screenTextAlpha, 2, 0.5f, true, TextAlignLeft, "%s", info.lines[0]);
        PrintText(info.linesX, 70.0f, TextLightGrey, screenTextAlpha, 2, 0.5f, true, TextAlignLeft, "%s", info.lines[1]);
    } else {
        PrintText(info.linesX, 75.0f, TextLightGrey, screenTextAlpha, 2, 0.5f, true, TextAlignLeft, "%s", info.lines[0]);
    }
    DrawWarningSign(info.signX, 75.0f, screenTextAlpha);
    PopPanelTransform();
}
