// The race HUD: puts the finished race frame on screen and draws the dials, the rows of the race
// kind, the radar, the start countdown and the finish banners over it. tachoNeedleAngle lives for the
// process (never reset); everything else is computed afresh each frame. Main thread only.
#pragma once

#include <cstdint>

#include "hud/countdown.h"
#include "hud/draw2d.h"
#include "sim/simstep.h"

constexpr int kHudTextSize = 48;        // room of one HUD text, terminator included
constexpr int kMaxHudTexts = 24;        // texts of one race kind's block
constexpr int kMaxHudGauges = 3;        // bar gauges of one block
constexpr float kTachoMaxAngle = 240.0f;

extern float tachoNeedleAngle;          // degrees, the smoothed sweep of the rev counter

// One text of the HUD, printed with "%s" in font `font`, shadow on.
struct HudText {
    char text[kHudTextSize];
    float x, y;
    int32_t font;
    float scale;
    int32_t colour;   // TextColour
    int32_t align;    // TextAlign
};

// One bar gauge: its centre and filled fraction.
struct HudGauge {
    float x, y;
    float fraction;
    int32_t beforeText;   // drawn just before this text of the block (the texts added before it)
};

// The texts and gauges of the current race kind's block, from the cars' draw copies (by car index)
// and the player's name. In speed-trap races *playerPlace receives the player's trap-ranking place,
// elsewhere it is left alone.
struct HudBlock {
    HudText texts[kMaxHudTexts];
    int32_t textCount;
    HudGauge gauges[kMaxHudGauges];
    int32_t gaugeCount;
};
void BuildRaceKindBlock(int32_t raceKind, const RaceCarStatus status[MaxRaceCars], const char* playerName,
                        int32_t laps, HudBlock& out, int32_t* playerPlace);

// "%2i:%02i.%02i" of a time, hundredths truncated.
void FormatHudTime(const RaceTime& time, char* out, int size);
// " N", " R" or "%2i" of a gear.
void FormatGear(int32_t gear, char* out, int size);
// The speed shown for a velocity length v (m/s): trunc(6 v + 0.065 v^2).
int32_t ShownSpeed(float v);
// The HUD's alpha: 1, or max(1 - timer, 0) while the race is over.
float HudAlpha(bool raceIsOver, float phaseTimer);
// The rev counter's unsmoothed angle (degrees, 0..240) and the smoothing of tachoNeedleAngle.
float TachoTarget(float rpm);
float SmoothTachoAngle(float angle, float target, float frameStep);

// The HUD's own 800 x 600 view: modelview identity, the projection pushed and replaced; and back
// (projection popped, modelview identity). Used by the countdown and the finish banners.
void PushHudView();
void PopHudView();

// A bar 140 x 70 units centred on the modelview origin, filled from the left by fraction (not clamped).
void DrawBarGauge(float fraction, float alpha);

// The rev counter and the nitro dial with their needles and texts, in the HUD's view; moves
// tachoNeedleAngle towards the player's revs.
void DrawHudDials(const RaceCarStatus& player, float alpha);

// Where a dial face can show: its alpha is the dial's, and where the filtered alpha is 0 the blend
// leaves the screen as it is. Per half of the face (0 the dial, 1 its overlay) and band of texel rows,
// up to kDialRuns runs [lo, hi) of texel columns (more are merged into the last) holding every texel
// within `margin` of one of alpha above 0, the face repeating in both directions.
constexpr int kDialBands = 16;
constexpr int kDialRuns = 4;
struct DialSpans {
    uint32_t texture = 0;   // the GL face they were taken from
    int margin = -1;        // texels that filtering can reach
    int width = 0, height = 0;
    int runs[2][kDialBands] = {};
    int lo[2][kDialBands][kDialRuns] = {}, hi[2][kDialBands][kDialRuns] = {};
};
// From the face's RGBA texels (rows bottom first), width even, height at least kDialBands.
void FindDialSpans(const uint8_t* rgba, int width, int height, int margin, DialSpans& spans);

// The last step of every race frame. Expects GL_TEXTURE_2D on unit 0, rectangle texturing and
// blending off.
void DrawHud();
