// The route map texture and the HUD radar drawn from it.
#include "hud/routemap.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/route.h"
#include "assets/texture.h"
#include "hud/racehud.h"
#include "render/camera.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/vecmath.h"
#include "sim/simstep.h"

// Bakes the route into a texture as a trail of dots and draws the radar by sampling a quarter-wide
// window of it, turned with the player's car. DrawRadar shows the last built texture but reads the
// checkpoint from racePath itself, so the texture has to be rebuilt when the route changes. Trail
// and markers use the same origin and axis signs, and a change to one mapping has to be made in
// the other. The drawing helpers undo their matrix moves with opposite calls and leave texture
// unit 0 active.
float routeMapOffsetX = 0.0f;
float routeMapOffsetY = 0.0f;
float routeMapRadius = 0.0f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kMapScale = 0.00045f;
constexpr float kMapOriginU = 0.546f;
constexpr float kMapOriginV = 0.324f;
constexpr float kOffsetFactor = 0.2636f;
constexpr int kTexRouteDot = 10;
constexpr int kTexRadarMask = 46;
constexpr int kTexCheckpoint = 20;
constexpr int kTexCarDots = 6;
constexpr int kTexPulse = 42;

// The clamp keeps the index inside racePath. A negative last index gives 0, so point 0 is read in
// any case and last + 1 is at least 1.
int RouteLastIndex() { return std::clamp(racePathLastIndex, 0, kMaxRacePathPoints - 1); }

void MapPixel(int point, float& px, float& py)
{
    const neV3& p = racePath[point].position;
    RouteMapCoords(p.X(), p.Z(), px, py);
    px *= float(kRouteMapSize);
    py *= float(kRouteMapSize);
}

// A quad from (x0, y0) to (x1, y1); corner c takes unit 0 coordinates st[c].
void Quad(float x0, float y0, float x1, float y1, const float st[4][2])
{
    glBegin(GL_QUADS);
    glTexCoord2f(st[0][0], st[0][1]);
    glVertex2f(x0, y0);
    glTexCoord2f(st[1][0], st[1][1]);
    glVertex2f(x1, y0);
    glTexCoord2f(st[2][0], st[2][1]);
    glVertex2f(x1, y1);
    glTexCoord2f(st[3][0], st[3][1]);
    glVertex2f(x0, y1);
    glEnd();
}

constexpr float kWholeTexture[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

// Unit 1's colour is added to unit 0's result, while its alpha still multiplies under GL's default
// alpha combiner, which is how the radar mask cuts the map. Ends on unit 0, because callers bind
// their own texture right after.
void EnableAddLayer(int entry)
{
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(entry);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glActiveTexture(GL_TEXTURE0);
}

void DisableAddLayer()
{
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTexture(GL_TEXTURE0);
}

// A car dot's pulse: the quad of half size `half` with unit 0 on a quarter of tex06 (u from u0) and the
// scrolling pulse texture on unit 1, shifted by p.
void PulseQuad(float half, float u0, float p)
{
    EnableAddLayer(kTexPulse);
    BindTableTexture(kTexCarDots);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    const float st0[4][2] = {{u0, 0.0f}, {u0 + 0.5f, 0.0f}, {u0 + 0.5f, 0.5f}, {u0, 0.5f}};
    // The quad shows an eighth of the pulse texture's height and p slides it: p = 0.5 samples v
    // from -0.5 to -0.375, outside 0..1, where the texture's wrap mode decides what shows.
    const float st1[4][2] = {{0.0f, -p}, {1.0f, -p}, {1.0f, 0.125f - p}, {0.0f, 0.125f - p}};
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; c++) {
        glMultiTexCoord2f(GL_TEXTURE0, st0[c][0], st0[c][1]);
        glMultiTexCoord2f(GL_TEXTURE1, st1[c][0], st1[c][1]);
        glVertex2f(corners[c][0], corners[c][1]);
    }
    glEnd();
    DisableAddLayer();
}

// Moves the modelview to marker d's place on the radar.
void PlaceMarker(float h, float dx, float dz)
{
    // GL applies the last call first: the marker is shifted by its map offset, then swung about
    // the radar's centre.
    glRotatef(h + 90.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(kMapOriginU + kRadarUnitsPerMetre * dx, kMapOriginV - kRadarUnitsPerMetre * dz, 0.0f);
}

void UnplaceMarker(float h, float dx, float dz)
{
    // Opposite calls in the opposite order; h, dx and dz must be those given to PlaceMarker, or
    // everything drawn later is displaced.
    glTranslatef(-(kMapOriginU + kRadarUnitsPerMetre * dx), -(kMapOriginV - kRadarUnitsPerMetre * dz), 0.0f);
    glRotatef(-(h + 90.0f), 0.0f, 0.0f, 1.0f);
}

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

void RouteMapCoords(float x, float z, float& u, float& v)
{
    u = kMapOriginU + kMapScale * x;
    v = kMapOriginV - kMapScale * z;
}

// Two passes over the points: the first averages them into the centroid, the second finds the
// point farthest from it. A centroid x of 400 gives an offset of (512 - 400) * 0.2636, about 29.5.
void ComputeRouteMapExtent(float& offsetX, float& offsetY, float& radius)
{
    const int last = RouteLastIndex();
    double sumX = 0.0, sumY = 0.0;
    for (int i = last; i >= 0; i--) {
        float px, py;
        MapPixel(i, px, py);
        sumX += px;
        sumY += py;
    }
    const float cx = float(sumX / double(last + 1));
    const float cy = float(sumY / double(last + 1));
    radius = 0.0f;
    for (int i = 0; i <= last; i++) {
        float px, py;
        MapPixel(i, px, py);
        radius = std::max(radius, std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy)));
    }
    offsetX = (512.0f - cx) * kOffsetFactor;
    offsetY = (512.0f - cy) * kOffsetFactor;
}

void BuildRouteMapTexture()
{
    glBindFramebuffer(GL_FRAMEBUFFER, mainFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, routeMapTexture, 0);
    // Leaves a colour-only target; whoever draws into mainFramebuffer next has to attach its own
    // colour texture and depth buffer again.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glViewport(0, 0, kRouteMapSize, kRouteMapSize);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(kRouteMapSize), 0.0, double(kRouteMapSize), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(0.7f, 0.7f, 0.7f, 1.0f);
    BindTableTexture(kTexRouteDot);
    const int last = RouteLastIndex();
    for (int i = last; i >= 0; i--) {
        float px, py;
        MapPixel(i, px, py);
        glTranslatef(px, py, 0.0f);
        Quad(-5.0f, -5.0f, 5.0f, 5.0f, kWholeTexture);
        glTranslatef(-px, -py, 0.0f);
    }
    ComputeRouteMapExtent(routeMapOffsetX, routeMapOffsetY, routeMapRadius);

    // The start point goes on last, with plain alpha blending, white and 18 pixels wide against
    // 10, so it stands out from the trail.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    float sx, sy;
    MapPixel(0, sx, sy);
    glTranslatef(sx, sy, 0.0f);
    Quad(-9.0f, -9.0f, 9.0f, 9.0f, kWholeTexture);
    glTranslatef(-sx, -sy, 0.0f);

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The viewport still has the map's size, so the window's is put back; the clamp keeps the
    // index inside the table.
    const DisplayMode& size = displayModes[std::clamp(resolutionIndex, 0, kDisplayModeCount - 1)];
    glViewport(0, 0, size.width, size.height);
}

float RadarHeading(float x, float y, float z)
{
    const float length = Length3(x, y, z);
    // The negated test also catches a NaN length, which then returns 0 instead of being divided
    // by.
    if (!(length > 0.0f)) return 0.0f;
    const neV3 axis = MakeV3(x / length, y / length, z / length);
    // The turn that brings the car's heading to the top of the radar: its heading measured back to +x.
    // Kept on purpose: the opposite sign put a point ahead of the car at the bottom of the radar.
    return 57.3f * float(HeadingDeltaD(axis, MakeV3(1.0f, 0.0f, 0.0f)));
}

// The same shift and turn as PlaceMarker, worked out in numbers. For a car along -z (h = -90) the
// turn is 0, and a point 100 m ahead (dz = -100) lands at about (0.5, 35.5), above the centre.
void RadarMarkerOffset(float h, float dx, float dz, float& sx, float& sy)
{
    const float x = kMapOriginU + kRadarUnitsPerMetre * dx;
    const float y = kMapOriginV - kRadarUnitsPerMetre * dz;
    const float r = (h + 90.0f) * kPi / 180.0f;
    sx = std::cos(r) * x - std::sin(r) * y;
    sy = std::sin(r) * x + std::cos(r) * y;
}

float RadarMarkerAlpha(float alpha, float distance)
{
    // At 250 m the factor is 1 - 10 * 0.05 = 0.5; the max holds it at 0 beyond 260 m.
    if (distance > kMarkerFadeStart) return alpha * std::max(1.0f - (distance - kMarkerFadeStart) * 0.05f, 0.0f);
    return alpha;
}

void DrawRadar(float alpha)
{
    const Matrix4& me = raceCarMatrixDraw0;
    const float px = me.m[12], py = me.m[13], pz = me.m[14];
    const float h = RadarHeading(me.m[0], me.m[1], me.m[2]);
    float u, v;
    RouteMapCoords(px, pz, u, v);

    glTranslatef(400.0f, 500.0f, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);

    // The map window: a quarter of the map around the player, turned with the car, cut by the mask.
    EnableAddLayer(kTexRadarMask);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, routeMapTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Near the map's border the window reaches outside 0..1; clamping keeps the opposite edge of
    // the map from showing there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Read from the last call up: the quad's coordinates shrink to a quarter, are centred on 0,
    // turn, and move to the player's place. Turning the window by -(h + 90) turns the picture by h
    // + 90, like the markers.
    glTranslatef(u, v, 0.0f);
    glRotatef(-(h + 90.0f), 0.0f, 0.0f, 1.0f);
    glTranslatef(-0.125f, -0.125f, 0.0f);
    glScalef(0.25f, 0.25f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; c++) {
        glMultiTexCoord2f(GL_TEXTURE0, kWholeTexture[c][0], kWholeTexture[c][1]);
        // The texture matrix was set for unit 0 only, so the mask does not turn with the map.
        glMultiTexCoord2f(GL_TEXTURE1, kWholeTexture[c][0], kWholeTexture[c][1]);
        glVertex2f(c == 0 || c == 3 ? -100.0f : 100.0f, c < 2 ? -100.0f : 100.0f);
    }
    glEnd();
    // Without this reset, later textures on unit 0 would be sampled through the radar's window.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    DisableAddLayer();

    // The next checkpoint; its icon keeps its on-screen angle.
    const int checkpoint = std::clamp(raceStatusDraw[0].nextCheckpoint, 0, RouteLastIndex());
    const neV3& c = racePath[checkpoint].position;
    // Height counts only for the distance fade, not for the place on the radar.
    float dx = c.X() - px, dy = c.Y() - py, dz = c.Z() - pz;
    PlaceMarker(h, dx, dz);
    // Together with PlaceMarker's turn this leaves (h + 90) - (h + 135) = -45 degrees, whatever
    // the heading.
    glRotatef(-(h + 135.0f), 0.0f, 0.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, RadarMarkerAlpha(alpha, Length3(dx, dy, dz)));
    BindTableTexture(kTexCheckpoint);
    const float flipped[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    Quad(-8.0f, -8.0f, 8.0f, 8.0f, flipped);
    glRotatef(h + 135.0f, 0.0f, 0.0f, 1.0f);
    UnplaceMarker(h, dx, dz);

    const float clock = animationClock.load();
    // Three matrices serve cars 1 to 3, so MaxRaceCars may not exceed 4 without another entry
    // here.
    const Matrix4* const others[] = {&raceCarMatrixDraw1, &raceCarMatrixDraw2, &raceCarMatrixDraw3};
    for (int i = 1; i < MaxRaceCars; i++) {
        const Matrix4& m = *others[i - 1];
        dx = m.m[12] - px;
        dy = m.m[13] - py;
        dz = m.m[14] - pz;
        glColor4f(1.0f, 1.0f, 1.0f, RadarMarkerAlpha(alpha, Length3(dx, dy, dz)));
        PlaceMarker(h, dx, dz);
        BindTableTexture(kTexCarDots);
        const float rival[4][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
        Quad(-6.0f, -6.0f, 6.0f, 6.0f, rival);
        // The phases are -0.5, -0.25 and 0 pi for cars 1, 2 and 3, so the rivals' pulses run an
        // eighth of a cycle apart.
        PulseQuad(6.0f, 0.5f, 0.5f * std::sin(2.5f * clock - 0.75f * kPi + float(i) * 0.25f * kPi));
        UnplaceMarker(h, dx, dz);
    }

    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(kTexCarDots);
    const float player[4][2] = {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1.0f}, {0.0f, 1.0f}};
    Quad(-9.0f, -9.0f, 9.0f, 9.0f, player);
    PulseQuad(9.0f, 0.0f, 0.5f * std::sin(2.5f * clock - kPi));

    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glTranslatef(-400.0f, -500.0f, 0.0f);
}
