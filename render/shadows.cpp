// Car shadows and underglow.
#include "render/shadows.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/texture.h"
#include "render/camera.h"
#include "render/raceframe.h"
#include "render/trafficdraw.h"
#include "shell/shell.h"
#include "sim/racecar.h"

// Draws flat textured quads under the cars: a darkening shadow for race and traffic cars and a
// pulsing glow for race cars whose model has one. The quad functions work out corners in the car's
// own space, lowering each corner by the drop of the wheel beside it, and the drawing loop sends
// them under the car's matrix. The shadow goes down before the glow, and each sets its own
// blending.
float animationClockDraw = 0.0f;

namespace {

constexpr int kShadowTexture = 44;      // textureTable
constexpr int kUnderglowTexture = 11;   // textureTable

// A negative glName becomes 0, GL's default texture, rather than wrapping to a huge texture name.
GLuint TableTexture(int n)
{
    const int name = textureTable[n].glName;
    return name < 0 ? 0u : static_cast<GLuint>(name);
}

// Corners in strip order: rear +z, front +z, rear -z, front -z; wheels 2, 0, 3, 1 beneath them.
FloorQuad ShadowStrip(float rear, float front, float side, float lift, const float drop[4])
{
    return FloorQuad{{{rear, lift - drop[2], side}, {front, lift - drop[0], side}, {rear, lift - drop[3], -side},
                      {front, lift - drop[1], -side}},
                     {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
}

void Send(GLenum mode, const FloorQuad& q)
{
    glBegin(mode);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(q.tex[i][0], q.tex[i][1]);
        glVertex3f(q.corner[i][0], q.corner[i][1], q.corner[i][2]);
    }
    glEnd();
}

// Pushes a matrix that the caller must pop. The lift of 0.05 comes after the car matrix, so it
// follows the car's own up axis: with no wheel drop a shadow lies at 0.08 and the glow at 0.09,
// just above it.
void BeginCar(const Matrix4& m)
{
    glPushMatrix();
    glMultMatrixf(m.m);
    glTranslatef(0.0f, 0.05f, 0.0f);
}

void Shadow(const FloorQuad& q)
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Multiplies the floor by the shadow colour: white leaves it unchanged, 0.5 halves it.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, TableTexture(kShadowTexture));
    Send(GL_TRIANGLE_STRIP, q);
}

}  // namespace

FloorQuad RaceCarShadowQuad(const float drop[4]) { return ShadowStrip(-4.25f, 4.25f, 1.65f, 0.03f, drop); }

// Corners run around the outline, as GL_QUADS needs, so the wheels go 2, 0, 1, 3; in the order
// ShadowStrip uses, the quad would cross itself.
FloorQuad UnderglowQuad(const float drop[4])
{
    return FloorQuad{{{-4.35f, 0.04f - drop[2], 1.85f}, {4.35f, 0.04f - drop[0], 1.85f}, {4.35f, 0.04f - drop[1], -1.85f},
                      {-4.35f, 0.04f - drop[3], -1.85f}},
                     {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
}

// Type 0 gets a quad 10 long and type 1 one 12 long, both reaching further back than forward.
// Other types return false and leave *out untouched.
bool TrafficShadowQuad(int32_t bodyType, const float drop[4], FloorQuad* out)
{
    if (bodyType == 0) *out = ShadowStrip(-5.1f, 4.9f, 2.2f, 0.03f, drop);
    else if (bodyType == 1) *out = ShadowStrip(-6.3f, 5.7f, 2.25f, 0.03f, drop);
    else return false;
    return true;
}

bool UnderglowColour(int32_t model, float t, float rgba[4])
{
    struct Glow {
        float r, g, b, amplitude, frequency, base;
    };
    static const Glow glows[15] = {
        {1, 0, 0, 0.5f, 8, 0.5f},          {0.3f, 0.3f, 1, 0.5f, 8, 0.5f},   {0, 1, 1, 0.5f, 8, 0.5f},
        {1, 0, 0, 0.5f, 8, 0.5f},          {1, 0.5f, 0, 0.5f, 5, 0.5f},      {0, 0, 1, 0.5f, 5, 0.5f},
        {0, 1, 1, 0.5f, 5, 0.5f},          {1, 1, 0, 0.25f, 12, 0.75f},      {1, 0.75f, 0, 0.25f, 12, 0.75f},
        {0.5f, 1, 0.5f, 0.25f, 12, 0.75f}, {0, 0, 1, 0.5f, 7, 0.7f},         {0.1f, 0.9f, 0.1f, 0.5f, 7, 0.7f},
        {1, 0.75f, 0, 0.5f, 7, 0.7f},      {0, 0, 1, 0.5f, 10, 0.5f},        {1, 1, 0, 0.5f, 10, 0.5f},
    };
    if (model < 0 || model >= 15) return false;
    const Glow& g = glows[model];
    rgba[0] = g.r;
    rgba[1] = g.g;
    rgba[2] = g.b;
    // Alpha swings around base: model 0 goes from 0 to 1, model 7 from 0.5 to 1. Models 10 to 12
    // go from 0.2 to 1.2, and the value is returned unclamped.
    rgba[3] = g.amplitude * std::sin(g.frequency * t) + g.base;
    return true;
}

void DrawCarShadowsAndUnderglow()
{
    // The quads are still depth tested but write no depth, so they cannot hide what is drawn later
    // close to the floor.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    for (int i = 0; i < MaxRaceCars; ++i) {
        const RaceCar& car = raceCars[i];
        BeginCar(*raceCarMatrixDraws[i]);
        Shadow(RaceCarShadowQuad(car.wheelDropDraw));
        float rgba[4];
        if (UnderglowColour(raceCarLampsDraw[i].model, animationClockDraw, rgba)) {
            glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
            // The glow's alpha blends into the colour only: the floor under it stays opaque, so the
            // sky does not show through under the car when the layers are composed.
            // Kept on purpose: the plain alpha blend here let the sky show through under the car.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glBindTexture(GL_TEXTURE_2D, TableTexture(kUnderglowTexture));
            Send(GL_QUADS, UnderglowQuad(car.wheelDropDraw));
        }
        glPopMatrix();
    }
    // Limited by both the record and the matrix array, as the loop indexes both; a negative count
    // draws nothing.
    const int count = std::clamp<int>(trafficCarCount, 0, std::min(kTrafficCarRecords, kMaxTrafficMatrices));
    for (int i = 0; i < count; ++i) {
        const TrafficCarDraw& car = trafficCarsDraw[i];
        FloorQuad q;
        // Skipped before BeginCar, so no pushed matrix is left without its pop.
        if (!TrafficShadowQuad(car.model, car.wheelDrop, &q)) continue;
        BeginCar(*trafficCarMatrixDraws[i]);
        Shadow(q);
        glPopMatrix();
    }
    // Leaves white, additive blending and depth writes on for later drawing; code that enables
    // blending without choosing a function gets the additive one.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}
