// The race HUD: the frame on screen, rev counter, nitro dial, recovery notice, the race kind's rows,
// the radar, and the countdown or finish banners.
#include "hud/racehud.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "assets/texture.h"
#include "frontend/career.h"
#include "hud/banners.h"
#include "hud/font.h"
#include "hud/routemap.h"
#include "render/camera.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/racecar.h"
#include "sim/rules.h"

// Draws the race HUD in an 800 x 600 view: DrawHud shows the finished frame with its bloom, then
// the dials, the recovery notice, the race kind's texts and gauges, the radar, and last the
// countdown or the result. The race kind's part has two steps: BuildRaceKindBlock fills a HudBlock
// without touching GL, and DrawBlock prints it. Both dials go through DrawDial, which fills only
// the parts of the face that can show and caches them per texture and filter reach. The angle
// below is carried from one frame to the next, so DrawHudDials should run once a frame.
float tachoNeedleAngle = 0.0f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kTexTachoFace = 34;
constexpr int kTexTachoSweep = 36;
constexpr int kTexTachoArcs = 39;
constexpr int kTexNeedle = 38;
constexpr int kTexNitroFace = 37;
constexpr int kTexNitroSweep = 45;
constexpr int kTexNitroArcs = 43;
constexpr int kTexNitroLamp = 40;
constexpr int kTexBarGauge = 26;
constexpr float kNitroLampLevel = 66.6f;
constexpr float kRankRowTop = 520.0f;
constexpr float kRankRowPitch = 20.0f;
constexpr float kRankRowX = 753.0f;

// Slot 0 is the player, whose name is passed in separately; RivalName turns that index into an
// empty string, so the null never reaches a "%s".
const char* const kRivalNames[MaxRaceCars] = {nullptr, "BlackJack", "Digger", "Micky"};

const char* RivalName(int32_t index) { return index >= 1 && index < MaxRaceCars ? kRivalNames[index] : ""; }

// Formats at once into the block, so the arguments need not outlive the call. A full block drops
// further texts silently, and a text too long for its buffer is cut.
__attribute__((format(printf, 8, 9))) void AddText(HudBlock& block, float x, float y, int32_t font, float scale,
                                                  int32_t colour, int32_t align, const char* format, ...)
{
    if (block.textCount >= kMaxHudTexts) return;
    HudText& t = block.texts[block.textCount++];
    va_list args;
    va_start(args, format);
    std::vsnprintf(t.text, sizeof t.text, format, args);
    va_end(args);
    t.x = x;
    t.y = y;
    t.font = font;
    t.scale = scale;
    t.colour = colour;
    t.align = align;
}

void AddGauge(HudBlock& block, float x, float y, float fraction)
{
    if (block.gaugeCount >= kMaxHudGauges) return;
    // The current text count places the gauge in the drawing order: it is drawn before the next
    // text added. In a pursuit six texts come first, so the gauge lands ahead of the seventh,
    // "Record".
    block.gauges[block.gaugeCount++] = {x, y, fraction, block.textCount};
}

void AddLabel(HudBlock& block, float y, const char* label) { AddText(block, 45.0f, y, 1, 0.7f, TextGrey, TextAlignLeft, "%s", label); }

void AddValue(HudBlock& block, float x, float y, const char* value)
{
    AddText(block, x, y, 2, 0.5f, TextLightGrey, TextAlignLeft, "%s", value);
}

void AddTime(HudBlock& block, float y, const RaceTime& time)
{
    char text[kHudTextSize];
    FormatHudTime(time, text, sizeof text);
    AddValue(block, 95.0f, y, text);
}

void AddPlaceCounter(HudBlock& block, int32_t value, int32_t of)
{
    AddText(block, kRankRowX, 542.0f, 2, 1.1f, TextLightGrey, TextAlignRight, "%2i /%2i", value, of);
}

// The car's index travels with its key, so a sorted row still knows which car it shows.
struct RankEntry {
    int32_t index;
    float key;
};

// Exchange sort, largest key first; equal keys keep their order only where no swap reaches them.
void RankEntries(RankEntry* entries, int count)
{
    // Keys 5, 5, 9 for cars 0, 1, 2 come out as cars 2, 1, 0: the swap that brings 9 to the front
    // sends car 0 behind its equal.
    for (int i = 0; i + 1 < count; i++)
        for (int j = i + 1; j < count; j++)
            if (entries[i].key < entries[j].key) std::swap(entries[i], entries[j]);
}

// Rows 0 to 3 lie at y 520, 500, 480 and 460.
float RankRowY(int row) { return kRankRowTop - kRankRowPitch * float(row); }

// The progress ranking of the first `cars` cars, as the circuit and the pursuit show it.
void AddProgressRanking(HudBlock& block, const RaceCarStatus status[MaxRaceCars], const char* playerName, int cars)
{
    // `cars` may be at most MaxRaceCars, the size of this array.
    RankEntry entries[MaxRaceCars];
    for (int i = 0; i < cars; i++) entries[i] = {i, status[i].progress};
    RankEntries(entries, cars);
    for (int r = 0; r < cars; r++) {
        const int32_t index = entries[r].index;
        // Car 0 is the player: brighter, and with the name cut to nine characters so that a long
        // one does not run far to the left of the right-aligned row.
        if (index == 0)
            AddText(block, kRankRowX, RankRowY(r), 2, 0.65f, TextLightGrey, TextAlignRight, "%.9s%2i", playerName, r + 1);
        else
            AddText(block, kRankRowX, RankRowY(r), 2, 0.65f, TextGrey, TextAlignRight, "%s%2i", RivalName(index), r + 1);
    }
}

// The big counter shows the place stored in the status, while the rows are ranked here from
// progress, so the two come from separate sources.
void BuildCircle(HudBlock& block, const RaceCarStatus status[MaxRaceCars], const char* playerName)
{
    const RaceCarStatus& player = status[0];
    AddPlaceCounter(block, player.place, 4);
    AddProgressRanking(block, status, playerName, MaxRaceCars);
    AddLabel(block, 520.0f, "Race");
    AddTime(block, 519.0f, player.raceTime);
    AddLabel(block, 503.0f, "Lap");
    AddTime(block, 502.0f, player.lapTime);
    AddLabel(block, 486.0f, "Record");
    AddTime(block, 485.0f, player.bestLap);
}

// Ranks by average trap speed. The player's place is therefore the row found by the sort, not
// status[0].place, and it is handed back through playerPlace.
void BuildSpeed(HudBlock& block, const RaceCarStatus status[MaxRaceCars], const char* playerName, int32_t* playerPlace)
{
    RankEntry entries[MaxRaceCars];
    for (int i = 0; i < MaxRaceCars; i++) entries[i] = {i, float(status[i].trapAverage)};
    RankEntries(entries, MaxRaceCars);
    for (int r = 0; r < MaxRaceCars; r++) {
        const int32_t index = entries[r].index;
        const int32_t average = status[index].trapAverage;
        if (index == 0) {
            AddText(block, kRankRowX, RankRowY(r), 2, 0.65f, TextLightGrey, TextAlignRight, "%.9s %2i km/h", playerName,
                    average);
            AddPlaceCounter(block, r + 1, 4);
            // The pointer may be null when the caller has no use for the place.
            if (playerPlace) *playerPlace = r + 1;
        } else {
            AddText(block, kRankRowX, RankRowY(r), 2, 0.65f, TextGrey, TextAlignRight, "%s %2i km/h", RivalName(index),
                    average);
        }
    }
    char text[kHudTextSize];
    AddLabel(block, 520.0f, "Average");
    AddLabel(block, 503.0f, "Speed");
    std::snprintf(text, sizeof text, "%2i km/h", status[0].trapAverage);
    AddValue(block, 105.0f, 502.0f, text);
    AddLabel(block, 486.0f, "Record");
    std::snprintf(text, sizeof text, "%2i km/h", status[0].trapBest);
    AddValue(block, 105.0f, 485.0f, text);
}

// Only cars 0 to 2 take part, so the ranking and the counter stop at 3. The arrest meter is a
// percentage: 45.8 fills the gauge to 0.458 and prints as 45, because the cast drops the fraction.
void BuildPursuit(HudBlock& block, const RaceCarStatus status[MaxRaceCars], const char* playerName)
{
    const RaceCarStatus& player = status[0];
    AddPlaceCounter(block, player.place, 3);
    AddProgressRanking(block, status, playerName, 3);
    AddGauge(block, 117.0f, 485.0f, player.arrestMeter * 0.01f);
    AddLabel(block, 520.0f, "Record");
    AddTime(block, 519.0f, player.bestLap);
    AddLabel(block, 503.0f, "Risk Of Arrest");
    AddText(block, 110.0f, 484.0f, 2, 0.5f, TextLightGrey, TextAlignCentre, "%2i", int32_t(player.arrestMeter));
}

// The counter shows arrests here, not a place. Each rival's gauge, name and value are added
// together, 40 units below the previous rival's, so the gauges lie at y 505, 465 and so on.
void BuildChase(HudBlock& block, const RaceCarStatus status[MaxRaceCars])
{
    AddPlaceCounter(block, status[0].arrestedCount, 3);
    for (int i = 1; i < MaxRaceCars; i++) {
        const float meter = status[i].arrestMeter;
        const float dy = 40.0f * float(i - 1);
        // A rival turns to the darker grey once its meter reaches kArrestFull.
        const int32_t colour = meter < kArrestFull ? TextLightGrey : TextGrey;
        AddGauge(block, 684.0f, 505.0f - dy, meter * 0.01f);
        AddText(block, kRankRowX, 520.0f - dy, 2, 0.65f, colour, TextAlignRight, "%s", RivalName(i));
        AddText(block, 680.0f, 504.0f - dy, 2, 0.65f, colour, TextAlignCentre, "%2i", int32_t(meter));
    }
    AddLabel(block, 520.0f, "Time");
    AddTime(block, 519.0f, status[0].raceTime);
}

// The scene or bloom quad over the whole view, rectangle-texture coordinates up to (w, h).
void ScreenQuad(float w, float h)
{
    glBegin(GL_QUADS);
    // Rectangle textures are addressed in texels, so the far corner is the texture's size and not
    // 1.
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(w, 0.0f);
    glVertex2f(800.0f, 0.0f);
    glTexCoord2f(w, h);
    glVertex2f(800.0f, 600.0f);
    glTexCoord2f(0.0f, h);
    glVertex2f(0.0f, 600.0f);
    glEnd();
}

// A turning additive layer of a dial on texture unit `unit`.
void DialLayer(int unit, int entry, float angle)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(entry);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // The texture's colour is added to the result of the unit before it, so the layers pile up on
    // the face from unit 0 upward.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // GL applies these last to first: the centre of the texture goes to the origin, turns, and
    // goes back. Without the shifts the layer would swing around its corner. The matrix mode stays
    // GL_TEXTURE, which DrawDial has to put right.
    glTranslatef(0.5f, 0.5f, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
}

// Undoes DialLayer. A unit left enabled would keep adding its dial texture to everything textured
// that is drawn later.
void ResetLayer(int unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
}

// Where a dial face can change the picture. The dial's layers only add colour, and its alpha is the
// face's: where the filtered face alpha is 0 the blend leaves the screen as it is. So each half of the
// face is drawn as bands of texel rows, each only as wide as the texels of alpha above 0 that filtering
// can reach from it; the rest of the square (a sixth to a quarter for a round face) is never filled.

// The reach of the face's filtering in texels when 2 * half HUD units show `texels` of it, with a texel
// to spare: bilinear reaches a texel and a half, level L of the mipmaps 1.5 * 2^L texels.
int FilterMargin(float half, int texels)
{
    GLint viewport[4] = {0, 0, 800, 600};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The smaller scale is the axis that shrinks the face more; using it gives the larger margin,
    // which is enough for both axes.
    const float pixels = 2.0f * half * std::min(viewport[2] / 800.0f, viewport[3] / 600.0f);
    // An empty viewport would divide by zero; 16 is cut to level 12 below, the widest reach used.
    const float lod = pixels > 0.0f ? std::log2(float(texels) / pixels) : 16.0f;
    if (!(lod > 0.0f)) return 2;
    const int level = std::min(int(std::ceil(lod)), 12);
    // At 800 x 600 a half of 99 covers 198 pixels. With 512 texels the lod is about 1.37, so level
    // 2 and a margin of 7.
    return 3 * (1 << (level - 1)) + 1;
}

// Reads the bound face back once per texture and reach; false when it cannot be read (draw it whole).
bool TakeDialSpans(DialSpans& spans, GLuint texture, int margin)
{
    // The viewport's size is part of the margin, so resizing the window can cause a new read. The
    // key is stored before the checks below, so a texture that failed them is not tried again
    // every frame.
    if (spans.texture == texture && spans.margin == margin) return spans.width > 0;
    spans = DialSpans();
    spans.texture = texture;
    spans.margin = margin;
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    // Each half needs at least one column and each band at least one row; the upper limits bound
    // the memory taken for the copy.
    if (texture == 0 || w < 2 || h < kDialBands || w > kMaxImageSide || h > kMaxImageSide) return false;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This reads whatever is bound to the active unit, so the caller must have bound the face on
    // unit 0 first.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Back to 4, GL's default, for other code that reads pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    FindDialSpans(rgba.data(), w, h, margin, spans);
    return true;
}

// The square from (-h, -h) to (h, h), or its bands where the face can show: unit 0 takes u over the
// face's half `side` (u from side / 2 to side / 2 + 0.5), the layers 0..1 over the whole square.
void DialQuad(float h, int side, bool layers, const DialSpans* spans)
{
    // fx and fy run 0 to 1 across the square. For side 1, fx = 0.5 gives u = 0.75 at x = 0. The
    // vertex comes last, because glVertex takes the texture coordinates set before it.
    const auto corner = [&](float fx, float fy) {
        glMultiTexCoord2f(GL_TEXTURE0, 0.5f * float(side) + 0.5f * fx, fy);
        if (layers)
            for (int unit = 1; unit <= 3; unit++) glMultiTexCoord2f(GL_TEXTURE0 + unit, fx, fy);
        glVertex2f(-h + 2.0f * h * fx, -h + 2.0f * h * fy);
    };
    const auto rect = [&](float fx0, float fy0, float fx1, float fy1) {
        corner(fx0, fy0);
        corner(fx1, fy0);
        corner(fx1, fy1);
        corner(fx0, fy1);
    };
    glBegin(GL_QUADS);
    if (!spans) {
        rect(0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        // Runs are stored in columns of the whole sheet, so the first column of this half is taken
        // off. With width 512 and side 1, a run from 300 to 400 becomes fx 0.172 to 0.5625.
        const float columns = float(spans->width / 2), c0 = float(side * (spans->width / 2));
        for (int b = 0; b < kDialBands; b++) {
            // The band edges use the same integer division as FindDialSpans. Neighbouring bands
            // share an edge exactly, so no row is left out or blended twice.
            const float fy0 = float(b * spans->height / kDialBands) / float(spans->height);
            const float fy1 = float((b + 1) * spans->height / kDialBands) / float(spans->height);
            for (int r = 0; r < spans->runs[side][b]; r++)
                rect((float(spans->lo[side][b][r]) - c0) / columns, fy0, (float(spans->hi[side][b][r]) - c0) / columns, fy1);
        }
    }
    glEnd();
}

// A dial at the modelview origin: three turning layers over the face's left half, then its overlay.
void DrawDial(float half, int face, int arcs, float angle3, float angle2, int sweep, float angle1, float alpha)
{
    // One cache slot per texture table entry, kept between frames, so the slow read back from GL
    // is not repeated for each dial drawn.
    static DialSpans faceSpans[kTextureTableSize];
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    // Units are set up from 3 down to 1, then unit 0 takes the face. Units 3 and 2 show the same
    // arcs texture at two angles.
    DialLayer(3, arcs, angle3);
    DialLayer(2, arcs, angle2);
    DialLayer(1, sweep, angle1);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(face);
    const int entry = std::clamp(face, 0, kTextureTableSize - 1);
    const int name = textureTable[entry].glName;
    // The sheet holds the face and its overlay side by side, so the square shows only half of the
    // width.
    const int margin = FilterMargin(half, std::max(textureTable[entry].width / 2, textureTable[entry].height));
    const DialSpans* spans =
        TakeDialSpans(faceSpans[entry], name > 0 ? GLuint(name) : 0u, margin) ? &faceSpans[entry] : nullptr;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // DialLayer left the texture matrix selected; the callers' later translations and rotations
    // must reach the modelview matrix.
    glMatrixMode(GL_MODELVIEW);
    DialQuad(half, 0, true, spans);
    // The layers must be off before the overlay is drawn, or they would be added a second time.
    // The loop ends on unit 1, so unit 0 is selected again after it.
    for (int unit = 3; unit >= 1; unit--) ResetLayer(unit);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_MODELVIEW);
    DialQuad(half, 1, false, spans);
}

void TexturedQuad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glEnd();
}

void DrawRevCounter(const RaceCarStatus& player, float target, float a)
{
    glLoadIdentity();
    glTranslatef(680.0f, 110.0f, 0.0f);
    // The arcs stop turning at 65 and 170 degrees while the sweep follows the whole angle. At 100
    // the three layers stand at -172, -137 and -138 degrees.
    DrawDial(99.0f, kTexTachoFace, kTexTachoArcs, std::min(tachoNeedleAngle, 65.0f) - 237.0f,
             std::min(tachoNeedleAngle, 170.0f) - 237.0f, kTexTachoSweep, tachoNeedleAngle - 238.0f, a);
    // PrintText goes through the modelview matrix, so the dial's shift is taken off before the
    // texts are placed in view coordinates.
    glTranslatef(-680.0f, -110.0f, 0.0f);

    char gear[8];
    FormatGear(player.gear, gear, sizeof gear);
    PrintText(674.0f, 145.0f, TextLightGrey, a, 2, 0.95f, true, TextAlignCentre, "%s", gear);
    PrintText(680.0f, 108.0f, TextLightGrey, a, 2, 0.3f, true, TextAlignCentre, "rpm x 1000");
    const neV3 v = raceCars[0].velocityDraw;
    const float speed = std::sqrt(v.X() * v.X() + v.Y() * v.Y() + v.Z() * v.Z());
    PrintText(709.0f, 69.0f, TextLightGrey, a, 2, 0.65f, true, TextAlignLeft, "%2i", ShownSpeed(speed));
    PrintText(709.0f, 51.0f, TextLightGrey, a, 2, 0.65f, true, TextAlignLeft, "km/h");

    glTranslatef(680.0f, 110.0f, 0.0f);
    // The needle follows the unsmoothed target, while the layers above use tachoNeedleAngle and
    // trail behind when the revs fall. At 3000 rpm the target is 76, which turns the needle to 74
    // degrees.
    glRotatef(150.0f - target, 0.0f, 0.0f, 1.0f);
    // Shifted along its own turned axis, the 90-unit quad reaches from 13 units behind the hub to
    // 77 in front of it.
    glTranslatef(0.0f, 32.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, a);
    BindTableTexture(kTexNeedle);
    TexturedQuad(-22.5f, -45.0f, 22.5f, 45.0f);
    glDisable(GL_BLEND);
    // The steps are undone in reverse order. DrawNitroDial does not reset the matrix and relies on
    // finding the plain HUD view here.
    glTranslatef(0.0f, -32.0f, 0.0f);
    glRotatef(target - 150.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(-680.0f, -110.0f, 0.0f);
}

void DrawNitroDial(const RaceCarStatus& player, float a)
{
    // A nitro of 100 gives 210 degrees, so the needle below turns from -150 when empty to 60 when
    // full, the opposite way to the rev counter's.
    const float n = player.nitro * 2.1f;
    glTranslatef(90.0f, 90.0f, 0.0f);
    DrawDial(88.0f, kTexNitroFace, kTexNitroArcs, -(std::min(n, 115.0f) - 55.0f), -(std::min(n, 145.0f) - 55.0f),
             kTexNitroSweep, -(n - 57.0f), a);

    glRotatef(n - 150.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 22.0f, 0.0f);
    // Blending is still on from DrawDial; the needle and the lamp both depend on it.
    glColor4f(1.0f, 1.0f, 1.0f, a);
    BindTableTexture(kTexNeedle);
    TexturedQuad(-17.5f, -35.0f, 17.5f, 35.0f);
    glTranslatef(0.0f, -22.0f, 0.0f);
    glRotatef(150.0f - n, 0.0f, 0.0f, 1.0f);

    // Exhaustion is tested first and wins over the level. The red swings between 0 and 1, one
    // pulse about every 0.63 units of the animation clock.
    if (player.nitroExhausted)
        glColor4f(0.5f + 0.5f * std::sin(10.0f * animationClock.load()), 0.0f, 0.0f, a);
    else if (player.nitro < kNitroLampLevel)
        glColor4f(0.4f, 0.4f, 0.4f, a);
    else
        glColor4f(1.0f, 0.8f, 0.0f, a);
    BindTableTexture(kTexNitroLamp);
    TexturedQuad(-16.0f, -16.0f, 16.0f, 16.0f);
    glTranslatef(-90.0f, -90.0f, 0.0f);

    const int32_t colour = player.nitroExhausted ? TextRed : TextGreen;
    if (uiLanguage == 0) {
        PrintText(33.0f, 50.0f, colour, a, 2, 0.55f, true, TextAlignLeft, "%s", "\xCD\xC8\xD2\xD0\xCE");
    } else {
        PrintText(33.0f, 57.0f, colour, a, 1, 0.85f, true, TextAlignLeft, "NITRO");
        PrintText(33.0f, 44.0f, colour, a, 2, 0.6f, true, TextAlignLeft, "boost");
    }
}

void DrawRecoveryNotice(float a)
{
    const float c = raceCars[0].respawnCooldownDraw;
    if (!(c > 0.0f)) return;
    // For a cooldown from 1 down to 0 the notice fades in, is strongest at 0.5 and fades out
    // again.
    const float alpha = std::sin(kPi * c) * a;
    if (uiLanguage == 0)
        PrintText(400.0f, 390.0f, TextRed, alpha, 2, 0.85f, true, TextAlignCentre, "%s",
                  "\xC2\xEE\xE7\xE2\xF0\xE0\xF9\xE5\xED\xE8\xE5 \xED\xE0 \xF2\xF0\xE0\xF1\xF1\xF3");
    else
        PrintText(400.0f, 390.0f, TextRed, alpha, 2, 0.85f, true, TextAlignCentre, "Recovery on track");
}

// Texts and gauges in the order they were added: a chase draws racer by racer, gauge, name, value.
void DrawBlock(const HudBlock& block, float a)
{
    int g = 0;
    // The loop goes one step past the last text, so that gauges added after it are still drawn;
    // the break below keeps that step from reading a text.
    for (int i = 0; i <= block.textCount; i++) {
        // g is not reset between texts, so each gauge is drawn once and in the order added.
        for (; g < block.gaugeCount && (block.gauges[g].beforeText <= i || i == block.textCount); g++) {
            const HudGauge& gauge = block.gauges[g];
            // DrawBarGauge draws around the origin, so the gauge is moved there and back.
            glTranslatef(gauge.x, gauge.y, 0.0f);
            DrawBarGauge(gauge.fraction, a);
            glTranslatef(-gauge.x, -gauge.y, 0.0f);
        }
        if (i == block.textCount) break;
        const HudText& t = block.texts[i];
        // The stored text goes through "%s", so a percent sign in a player's name is printed and
        // not read as a format.
        PrintText(t.x, t.y, t.colour, a, t.font, t.scale, true, t.align, "%s", t.text);
    }
}

}  // namespace

// For each half of the sheet and each band of rows, marks the columns that a texel with alpha
// above 0 can influence within `margin`, then stores each marked stretch as a run from lo up to,
// but not including, hi.
void FindDialSpans(const uint8_t* rgba, int w, int h, int margin, DialSpans& spans)
{
    spans.width = w;
    spans.height = h;
    spans.margin = margin;
    for (auto& side : spans.runs)
        for (int& n : side) n = 0;
    for (int k = 0; k < 2; k++) {
        const int c0 = k * w / 2, c1 = (k + 1) * w / 2;
        for (int b = 0; b < kDialBands; b++) {
            const int r0 = b * h / kDialBands, r1 = (b + 1) * h / kDialBands;
            std::vector<uint8_t> hit(size_t(c1 - c0), 0);
            for (int y = 0; y < h; y++) {
                // Rows and columns wrap: the face repeats.
                const int below = ((r0 - y) % h + h) % h, above = ((y - r1 + 1) % h + h) % h;
                // Rows outside the band count when they lie within the margin, also around the
                // edge. With h = 256, a band of rows 0 to 15 and margin 7, row 250 is 6 rows away
                // and counts.
                if (!(y >= r0 && y < r1) && std::min(below, above) > margin) continue;
                for (int x = 0; x < w; x++) {
                    if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] == 0) continue;
                    // The copies one width to each side handle the wrap. With w = 512 and margin
                    // 7, texel 510 also stands at -2 and marks columns 0 to 5. Texels of one half
                    // may mark columns of the other, since filtering reads across the middle.
                    for (const int xr : {x - w, x, x + w})
                        for (int c = std::max(xr - margin, c0); c < std::min(xr + margin + 1, c1); c++) hit[size_t(c - c0)] = 1;
                }
            }
            int& n = spans.runs[k][b];
            for (int c = c0; c < c1; c++) {
                if (!hit[size_t(c - c0)]) continue;
                int e = c;
                while (e < c1 && hit[size_t(e - c0)]) e++;
                if (n < kDialRuns) {
                    spans.lo[k][b][n] = c;
                    spans.hi[k][b][n++] = e;
                } else {
                    // When the runs are used up, the last one is stretched over the gap: some
                    // empty columns are filled, but nothing visible is lost.
                    spans.hi[k][b][kDialRuns - 1] = e;
                }
                c = e;
            }
        }
    }
}

// Expects the modelview matrix to be selected, because the first reset acts on the current mode.
// Only the projection is saved, so the modelview matrix is lost, and each call needs its
// PopHudView.
void PushHudView()
{
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
}

void PopHudView()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void FormatHudTime(const RaceTime& time, char* out, int size)
{
    // One minute, 5 seconds and 7 hundredths give " 1:05.07"; the minutes are padded with a space,
    // the rest with zeros.
    std::snprintf(out, size_t(size), "%2i:%02i.%02i", time.minutes, time.seconds, int32_t(time.hundredths));
}

void FormatGear(int32_t gear, char* out, int size)
{
    if (gear == 0)
        std::snprintf(out, size_t(size), " N");
    else if (gear == -1)
        std::snprintf(out, size_t(size), " R");
    else
        std::snprintf(out, size_t(size), "%2i", gear);
}

// The square term makes the number climb faster at high speed. A speed of 10 gives 60 + 6.5, shown
// as 66 because the cast drops the fraction.
int32_t ShownSpeed(float v) { return int32_t(6.0f * v + 0.065f * v * v); }

// Once the race is over, the HUD fades out over one unit of the timer: 0.25 leaves 0.75, and from
// 1 on it is 0.
float HudAlpha(bool raceIsOver, float phaseTimer) { return raceIsOver ? std::max(1.0f - phaseTimer, 0.0f) : 1.0f; }

// 1000 rpm and below rest at 0 degrees, each further 1000 adds 38, and the end of the scale is
// kTachoMaxAngle.
float TachoTarget(float rpm) { return std::clamp((rpm - 1000.0f) * 0.038f, 0.0f, kTachoMaxAngle); }

// Rises at once but falls by 1.2 percent of the gap per unit of frameStep: from 100 towards 50
// with a step of 1 gives 99.4. A fall that overshoots is put right by the next call, which jumps
// up to the target.
float SmoothTachoAngle(float angle, float target, float frameStep)
{
    if (angle < target) return target;
    if (angle > target) return angle - std::fabs(angle - target) * 0.012f * frameStep;
    return angle;
}

void BuildRaceKindBlock(int32_t raceKind, const RaceCarStatus status[MaxRaceCars], const char* playerName,
                        int32_t laps, HudBlock& out, int32_t* playerPlace)
{
    // Resetting the counts is what empties the block, so the caller may pass one that was never
    // filled or reuse an old one.
    out.textCount = 0;
    out.gaugeCount = 0;
    AddText(out, 47.0f, 540.0f, 2, 0.65f, TextLightGrey, TextAlignLeft, "Lap");
    // A lap of 0 is shown as 1.
    AddText(out, 85.0f, 542.0f, 2, 1.1f, TextLightGrey, TextAlignLeft, "%2i/%2i", std::max(status[0].lap, 1), laps);
    switch (raceKind) {
    case RaceKindCircle: BuildCircle(out, status, playerName); break;
    // Only this kind writes playerPlace, so the caller has to set it beforehand.
    case RaceKindSpeed: BuildSpeed(out, status, playerName, playerPlace); break;
    case RaceKindPursuit: BuildPursuit(out, status, playerName); break;
    case RaceKindChase: BuildChase(out, status); break;
    default: break;
    }
}

void DrawBarGauge(float fraction, float alpha)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kTexBarGauge);
    glScalef(1.045f, 1.045f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.5f);
    glVertex2f(-70.0f, -35.0f);
    glTexCoord2f(1.0f, 0.5f);
    glVertex2f(70.0f, -35.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(70.0f, 35.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-70.0f, 35.0f);
    glEnd();
    glScalef(1.0f / 1.045f, 1.0f / 1.045f, 1.0f);
    // The bar's right edge and its texture coordinate end at the same fraction, so the picture is
    // uncovered, not squeezed. At 0.45 the edge lies at -7. The fraction is not clamped here and
    // should be 0 to 1.
    const float right = 140.0f * fraction - 70.0f;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-70.0f, -35.0f);
    glTexCoord2f(fraction, 0.0f);
    glVertex2f(right, -35.0f);
    glTexCoord2f(fraction, 0.5f);
    glVertex2f(right, 35.0f);
    glTexCoord2f(0.0f, 0.5f);
    glVertex2f(-70.0f, 35.0f);
    glEnd();
    glDisable(GL_BLEND);
}

void DrawHudDials(const RaceCarStatus& player, float alpha)
{
    const float target = TachoTarget(player.rpm);
    // The smoothing comes before the drawing, so that the dial's layers show this frame's angle.
    tachoNeedleAngle = SmoothTachoAngle(tachoNeedleAngle, target, renderFrameStep);
    DrawRevCounter(player, target, alpha);
    DrawNitroDial(player, alpha);
}

void DrawHud()
{
    PushHudView();

    // The finished frame, then the bloom added over it.
    ShowScreenTexture(sceneTexture);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1.0f, 1.0f, 1.0f, 0.15f);
    glEnable(GL_BLEND);
    // With both factors at one, the texture's colour is added to the frame, and black texels leave
    // it unchanged.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureA);
    ScreenQuad(float(glowTextureSize[0]), float(glowTextureSize[1]));
    glDisable(GL_BLEND);
    // An enabled rectangle target takes precedence over the 2D one on the same unit, so the dials
    // and texts need it off.
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);

    // Read once, so the fade and the choice of banner agree within the frame even if the flag
    // changes meanwhile.
    const bool over = raceOver.load() != 0;
    const float a = HudAlpha(over, racePhaseTimer.load());
    RaceCarStatus* status = raceStatusDraw;
    DrawHudDials(status[0], a);
    DrawRecoveryNotice(a);

    // The speed-trap place of the HUD goes into the frame's copy, which the banners and award read.
    HudBlock block;
    // Starts from the stored place, so writing it back below changes nothing except in a speed
    // race.
    int32_t place = status[0].place;
    BuildRaceKindBlock(career.raceKind, status, career.playerName, raceLaps, block, &place);
    status[0].place = place;
    DrawBlock(block, a);

    glDisable(GL_DEPTH_TEST);
    DrawRadar(a);
    glEnable(GL_DEPTH_TEST);
    // The banners start after the HUD's view is gone, with the caller's projection and an identity
    // modelview matrix.
    PopHudView();

    const float timer = racePhaseTimer.load();
    // The countdown shows while raceCountdown is not 0, or while the timer lies strictly between 0
    // and 13; a finished race rules it out.
    if (!over && (raceCountdown.load() != 0 || (timer > 0.0f && timer < 13.0f))) DrawStartCountdown();
    if (over) DrawRaceResult();
}
