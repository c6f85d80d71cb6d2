// Checkpoint columns (fade, placement, the four particle draws) and the eye-facing quad.
#include "render/markers.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/route.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "render/camera.h"
#include "render/particles.h"
#include "shell/vecmath.h"
#include "sim/racecar.h"
#include "sim/simstep.h"

namespace {

// Fades, places and draws the particle columns beside the checkpoint, and builds eye-facing quads.
// Each frame DrawCheckpointMarkers advances the fade, hands it to the two shared emitters as
// launch alpha, updates them and draws each once per side. The advance comes first because it can
// change both markerFade and markerCheckpoint, which the later steps read. The quad functions
// share none of this state.
constexpr int kMarkerTexture = 5;
constexpr float kFireRise = 600.0f, kSmokeRise = 100.0f;

struct ColumnDraw {
    ParticleEmitter* emitter;
    float r, g, b;
    bool left;
    float size;
};

// Out-of-range indices fall back to route point 0, so racePath is not read out of bounds.
int HeldRouteIndex(int index)
{
    return index < 0 || index > racePathLastIndex ? 0 : index;
}

}  // namespace

void AdvanceCheckpointMarkers(int nextCheckpoint, float step)
{
    if (nextCheckpoint == markerCheckpoint) return;
    // From 1 to -3 takes 400 units of step: launches are visible for the first 100 and invisible
    // after, which gives particles in flight time to go out. The target is stored only at the end,
    // so a change from 3 to 4 to 5 meanwhile moves the columns straight to 5.
    markerFade -= kMarkerFadeStep * step;
    if (markerFade <= kMarkerFadeEnd) {
        markerFade = 1.0f;
        markerCheckpoint = nextCheckpoint;
    }
}

void CheckpointMarkerPositions(float left[3], float right[3])
{
    const int at = HeldRouteIndex(markerCheckpoint);
    const int after = at + 1 > racePathLastIndex ? 0 : at + 1;   // the route is a closed loop
    const neV3& c = racePath[at].position;
    const neV3& n = racePath[after].position;
    double dx = n.X() - c.X(), dz = n.Z() - c.Z();
    const double length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0) {
        dx /= length;
        dz /= length;
    } else {
        dx = 1.0;   // two points on one spot: face along x rather than nowhere
        dz = 0.0;
    }
    // side = unit((0, 1, 0) x d) = (dz, 0, -dx).
    const double sx = dz, sz = -dx;
    // A route along +z from (0, 10, 0) gives side (1, 0, 0): left is (11, 8.85, 0), right (-11,
    // 8.85, 0).
    left[0] = static_cast<float>(c.X() + kMarkerSideDistance * sx);
    left[1] = c.Y() - kMarkerDrop;
    left[2] = static_cast<float>(c.Z() + kMarkerSideDistance * sz);
    right[0] = static_cast<float>(c.X() - kMarkerSideDistance * sx);
    right[1] = c.Y() - kMarkerDrop;
    right[2] = static_cast<float>(c.Z() - kMarkerSideDistance * sz);
}

void DrawCheckpointMarkers()
{
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    // The copy taken at the hand-over: the worker moves the live value while this frame draws.
    AdvanceCheckpointMarkers(raceStatusDraw[0].nextCheckpoint, renderFrameStep);

    // A negative fade gives respawned particles a negative alpha: the columns die out.
    for (ParticleEmitter* e : {&checkpointFireEmitter, &checkpointSmokeEmitter}) {
        e->initialAlpha = markerFade;
        e->respawn = 1;
    }
    // The rise goes into the launch velocity of particles that respawn in this call; those in
    // flight keep theirs.
    checkpointFireEmitter.Update(renderFrameStep, 0.0f, kFireRise, 0.0f);
    checkpointSmokeEmitter.Update(renderFrameStep, 0.0f, kSmokeRise, 0.0f);

    float left[3], right[3];
    CheckpointMarkerPositions(left, right);
    // A negative name would convert to a huge unsigned one; 0 is GL's default texture.
    const int name = textureTable[kMarkerTexture].glName;
    const uint32_t texture = name < 0 ? 0u : static_cast<uint32_t>(name);
    const ColumnDraw draws[] = {
        {&checkpointSmokeEmitter, 0.125f, 0.25f, 0.05f, true, 1.0f},
        {&checkpointFireEmitter, 0.5f, 1.0f, 0.2f, true, 5.0f},
        {&checkpointSmokeEmitter, 0.05f, 0.125f, 0.25f, false, 1.0f},
        {&checkpointFireEmitter, 0.2f, 0.5f, 1.0f, false, 5.0f},
    };
    for (const ColumnDraw& d : draws) {
        // Both sides share an emitter and its particles, so the tint must be set again before each
        // draw.
        d.emitter->colour[0] = d.r;
        d.emitter->colour[1] = d.g;
        d.emitter->colour[2] = d.b;
        const float* at = d.left ? left : right;
        d.emitter->Draw(at[0], at[1], at[2], cameraEye.X(), cameraEye.Y(), cameraEye.Z(), texture, d.size);
    }

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

void OrientedQuadCorners(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                         float halfX, float halfY, float halfZ, double corners[4][3])
{
    const DVec3 eye{eyeX, eyeY, eyeZ}, centre{centreX, centreY, centreZ};
    const DVec3 view = DVec3Subtract(eye, centre);
    // An eye on the centre has no direction: every corner at the centre, not NaN.
    const DVec3 n = DVec3Length(view.x, view.y, view.z) > 0.0 ? DVec3Normalized(view.x, view.y, view.z)
                                                               : DVec3{0.0, 0.0, 0.0};
    // r is not unit length: it shrinks as the view steepens, and u with it. An eye 60 degrees
    // above the horizontal makes both 0.5 long and the quad half size.
    const DVec3 r = DVec3Cross(n, DVec3{0.0, 1.0, 0.0});
    const DVec3 u = DVec3Cross(n, r);
    const double h[3] = {halfX, halfY, halfZ};
    const double c[3] = {centreX, centreY, centreZ};
    const double rv[3] = {r.x, r.y, r.z}, uv[3] = {u.x, u.y, u.z};
    // With the eye towards +z and half sizes of 1, r = (-1, 0, 0) and u = (0, -1, 0), so the
    // corners are the left, top, right and bottom of a diamond.
    for (int k = 0; k < 3; k++) {
        corners[0][k] = c[k] + h[k] * rv[k];
        corners[1][k] = c[k] - h[k] * uv[k];
        corners[2][k] = c[k] - h[k] * rv[k];
        corners[3][k] = c[k] + h[k] * uv[k];
    }
}

void DrawOrientedQuad(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float halfX,
                      float halfY, float halfZ)
{
    double corners[4][3];
    OrientedQuadCorners(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, halfX, halfY, halfZ, corners);
    static const double kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) {
        glTexCoord2d(kTexCoords[k][0], kTexCoords[k][1]);
        glVertex3dv(corners[k]);
    }
    glEnd();
}
