// The light table, the nearest-lamp choice, the model-space lights, the lighting uniforms of the lit
// programs and the lamp halos.
#include "render/lights.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "assets/texture.h"
#include "frontend/screens.h"
#include "render/billboard.h"
#include "render/camera.h"
#include "render/shaders.h"

// The garage lamps until the first frame chooses its own.
float worldLightPositions[kWorldLightCount][4] = {
    {-70.0f, 7.5f, -107.0f, 1.0f}, {-35.0f, 7.5f, -107.0f, 1.0f}, {0.0f, 7.5f, -107.0f, 1.0f},
    {-4.0f, 7.5f, -107.0f, 1.0f},  {-4.0f, 7.5f, -107.0f, 1.0f},  {-4.0f, 7.5f, -107.0f, 1.0f},
    {-4.0f, 7.5f, -107.0f, 1.0f},  {-4.0f, 7.5f, -107.0f, 1.0f},
};
// Straight down in world space. ComputeModelSpaceLights turns this one direction into model space
// for all the lamps together.
const float worldLightOri[3] = {0.0f, -1.0f, 0.0f};
// This and the local value hold their initial numbers only until SelectNearestLights first runs,
// which sets 0.4 and 1.25.
float lightColorGlobalValue = 1.0f;
float lightColorLocalValue = 0.5f;

// Direction and point are read only on the race screen; on other screens ComputeModelSpaceLights
// parks the headlight and aims it down.
Vec3 playerHeadlightDirection;
Vec3 playerHeadlightPoint;

// Indices into lightPoints in ascending order. After SelectNearestLights the record at the first
// index is the nearest lamp, because the records are sorted and the indices stay put.
int32_t nearLightCandidates[kMaxLightPoints];
int32_t nearLightCandidateCount = 0;

// Input and output of ComputeModelSpaceLights: it holds the matrix to invert before the call and
// the inverse afterwards. It has to be refilled before every call, since a second call would
// invert it back.
Matrix4 modelviewSnapshot;
LightUniformValues lightUniformValues;

namespace {

constexpr float kLampReachSq = 40000.0f;      // 200 m, horizontally
constexpr float kLampAlwaysTakenSq = 1600.0f; // 40 m: taken even behind the camera
// About 97 degrees, so lamps slightly behind the camera's sideways line still count as faced.
constexpr float kLampFacingAngle = 1.7f;      // radians off the view direction
// Only the height of an unused entry is changed to this; its x and z keep their old values.
constexpr float kParkedLampY = -10000.0f;
constexpr float kParkedHeadlightY = -1000000.0f;
constexpr float kMoonLight[3] = {100000.0f, 30000.0f, 100000.0f};
constexpr float kFrameColorGlobal = 0.4f;
constexpr float kFrameColorLocal = 1.25f;
constexpr int kHaloTexture = 28;              // bmpTextures entry of the lamp halo
constexpr float kHaloLift = 0.75f;            // metres towards the camera

// Shared static storage, so SelectNearestLights must not run on two threads at once.
LightPoint sortScratch[kMaxLightPoints];      // the candidates' records while they are sorted

Vec3 LightPosition(int i)
{
    return Vec3(worldLightPositions[i][0], worldLightPositions[i][1], worldLightPositions[i][2]);
}

Vec3 CameraVector(const neV3& v)
{
    return Vec3(v.X(), v.Y(), v.Z());
}

// The w of 1 marks a point, so the matrix translation applies to it.
void SendPosition(GLint location, const Vec3& p)
{
    glUniform4fARB(location, p.x, p.y, p.z, 1.0f);
}

void SendVector(GLint location, const Vec3& v)
{
    glUniform3fARB(location, v.x, v.y, v.z);
}

void SendFloat(GLint location, float value)
{
    glUniform1fARB(location, value);
}

// A sampler uniform takes the index of the texture unit, not a texture name, and must be set
// through the integer call.
void SendUnit(GLint location, int unit)
{
    glUniform1iARB(location, unit);
}

// Lights 1..lastLight of lightUniformValues to a program's six position locations.
template <typename Record>
void SendLightPositions(const Record& record, int lastLight)
{
    const LightUniformValues& v = lightUniformValues;
    // The table pairs each location with its value in light order, so lastLight may be at most the
    // six entries here. Passing 5 leaves out the moon.
    const std::pair<GLint, const Vec3*> lights[kModelSpaceLightCount] = {
        {record.lightPos, &v.lightPos},   {record.light2Pos, &v.light2Pos}, {record.light3Pos, &v.light3Pos},
        {record.light4Pos, &v.light4Pos}, {record.light5Pos, &v.light5Pos}, {record.light6Pos, &v.light6Pos},
    };
    for (int i = 0; i < lastLight; ++i)
        SendPosition(lights[i].first, *lights[i].second);
}

// Whether every point of the box lo..hi (model space) lies behind the plane through the headlight
// across its axis, where its cone gives nothing. Half a metre to spare: a pixel that the edge of a
// triangle only partly covers is shaded at its centre, which may lie outside the triangle.
bool BoxBehindHeadlight(const float lo[3], const float hi[3])
{
    constexpr float kMargin = 0.5f;
    const LightUniformValues& v = lightUniformValues;
    Vec3 axis = v.light5Ori;
    // The negated comparison also sends a NaN length to the fallback.
    if (!(axis.Length() > 1e-6f)) axis = Vec3(0.0f, -1.0f, 0.0f);   // the programs' fallback axis
    const float a[3] = {axis.x, axis.y, axis.z}, at[3] = {v.light5Pos.x, v.light5Pos.y, v.light5Pos.z};
    // Summing the larger product per axis gives the maximum over all eight corners without
    // visiting them. With axis (0, 0, 1), the light at z = 0 and a box ending at z = -1, the
    // widened box ends at -0.5, so it lies behind; a box ending at -0.4 reaches 0.1 and does not.
    // Only the sign matters, so the axis need not have unit length.
    float furthest = 0.0f;   // the largest reach along the axis of a corner of the widened box
    for (int k = 0; k < 3; ++k)
        furthest += std::max(a[k] * (lo[k] - kMargin - at[k]), a[k] * (hi[k] + kMargin - at[k]));
    return furthest < 0.0f;
}

}  // namespace

// Reduces the left half of a 4x8 table to the identity while the same row steps turn the right
// half into the inverse. The result is stored in modelviewSnapshot, which is also the matrix the
// caller here passes in.
void InvertMatrixInPlace(Matrix4* m)
{
    // Gauss-Jordan with partial pivoting, in double: a model turned a quarter turn has a zero first
    // pivot, which elimination in the stored order cannot pass.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The matrix is stored by columns, so row r of column c sits at c * 4 + r and the
            // translation at 12 to 14.
            a[r][c] = m->m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // No usable pivot, or a NaN, means there is no inverse. The identity then leaves the
        // lights at their world coordinates instead of spreading infinities into the uniforms.
        if (!(std::fabs(a[pivot][col]) > 1e-12)) {
            modelviewSnapshot.SetIdentity();
            return;
        }
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[col][c], a[pivot][c]);
        // Taken before the loop, because the loop overwrites the pivot itself with 1.
        const double scale = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= scale;
        for (int r = 0; r < 4; ++r) {
            // Rows above the pivot are cleared as well as those below, so no back substitution is
            // needed afterwards.
            if (r == col || a[r][col] == 0.0)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            modelviewSnapshot.m[c * 4 + r] = static_cast<float>(a[r][c + 4]);
}

// Runs once the snapshot is filled and worldLightPositions holds this frame's lamps, and before
// UploadLightingUniforms, LightsReachingBox or ReachingLampsFirst, which all work on the values it
// leaves.
void ComputeModelSpaceLights()
{
    InvertMatrixInPlace(&modelviewSnapshot);
    const Matrix4& inverse = modelviewSnapshot;

    Vec3 headlightDirection(0.0f, -1.0f, 0.0f);
    if (currentScreen.load() == ScreenRace) {
        headlightDirection = playerHeadlightDirection;
        // Entry 4 belongs to the headlight and is rewritten on every call, so it never depends on
        // which lamps SelectNearestLights took.
        worldLightPositions[4][0] = playerHeadlightPoint.x;
        worldLightPositions[4][1] = playerHeadlightPoint.y;
        worldLightPositions[4][2] = playerHeadlightPoint.z;
    } else {
        worldLightPositions[4][0] = 0.0f;
        worldLightPositions[4][1] = kParkedHeadlightY;
        worldLightPositions[4][2] = 0.0f;
    }

    LightUniformValues& out = lightUniformValues;
    // Same order as worldLightPositions: entries 0 to 3 are lamps, 4 the headlight and 5 the moon.
    Vec3* const positions[kModelSpaceLightCount] = {
        &out.lightPos, &out.light2Pos, &out.light3Pos, &out.light4Pos, &out.light5Pos, &out.light6Pos,
    };
    for (int i = 0; i < kModelSpaceLightCount; ++i) {
        const Vec3 p = LightPosition(i);
        inverse.TransformPoint(*positions[i], p.x, p.y, p.z);
    }
    const Vec3 eye = CameraVector(cameraEye);
    inverse.TransformPoint(out.cameraPos, eye.x, eye.y, eye.z);
    inverse.TransformDirection(out.lightOri, worldLightOri[0], worldLightOri[1], worldLightOri[2]);
    inverse.TransformDirection(out.light5Ori, headlightDirection.x, headlightDirection.y, headlightDirection.z);
    Vec3 view = CameraVector(cameraDir);
    view.Normalize();
    inverse.TransformDirection(out.cameraOri, view.x, view.y, view.z);
    // A scaled model matrix changes the length of a direction, so the view direction is brought
    // back to unit length. The two light directions above keep whatever length they get.
    out.cameraOri.Normalize();
}

// The program of this kind must be the one in use, since these calls write to the current program.
// The light positions are those of the last ComputeModelSpaceLights, as reordered by
// ReachingLampsFirst if that ran.
void UploadLightingUniforms(int32_t kind)
{
    const LightUniformValues& v = lightUniformValues;
    switch (kind) {
    case ProgramKindLight: {
        const LightProgramUniforms& u = lightUniforms;
        SendUnit(u.decal, 0);
        SendUnit(u.decal2, 1);
        SendUnit(u.decal3, 2);
        SendFloat(u.lightColorGlobal, lightColorGlobalValue);
        SendFloat(u.lightColorLocal, lightColorLocalValue);
        SendFloat(u.matAmbient, 0.25f);
        SendFloat(u.matDiffuse, 0.75f);
        SendFloat(u.matSpecular, 0.85f);
        SendFloat(u.emissive, 0.0f);
        SendFloat(u.shininess, 32.0f);
        SendFloat(u.refInt, 1.0f);
        SendLightPositions(u, 6);
        SendVector(u.lightOri, v.lightOri);
        SendVector(u.light5Ori, v.light5Ori);
        SendVector(u.cameraPos, v.cameraPos);
        break;
    }
    case ProgramKindMap: {
        const MapProgramUniforms& u = mapUniforms;
        SendUnit(u.decal, 0);
        // The zero factor switches the global light off for this program whatever the frame's
        // value; LitTermsUploaded relies on it when it leaves out the sun.
        SendFloat(u.lightColorGlobal, lightColorGlobalValue * 0.0f);
        SendFloat(u.lightColorLocal, lightColorLocalValue);
        SendFloat(u.lightNow, 1.0f);
        SendFloat(u.matAmbient, 0.25f);
        SendFloat(u.matDiffuse, 0.75f);
        SendFloat(u.matSpecular, 0.0f);
        SendFloat(u.emissive, 0.0f);
        SendFloat(u.shininess, 0.0f);
        SendLightPositions(u, 6);
        SendVector(u.lightOri, v.lightOri);
        SendVector(u.light5Ori, v.light5Ori);
        SendVector(u.cameraOri, v.cameraOri);
        SendVector(u.cameraPos, v.cameraPos);
        break;
    }
    case ProgramKindRoadBump: {
        const RoadBumpProgramUniforms& u = roadBumpUniforms;
        SendUnit(u.decal, 0);
        SendUnit(u.normalMap, 1);
        // Half the global light: 0.2 with the 0.4 that SelectNearestLights sets.
        SendFloat(u.lightColorGlobal, lightColorGlobalValue * 0.5f);
        SendFloat(u.lightColorLocal, lightColorLocalValue);
        SendFloat(u.matAmbient, 0.25f);
        SendFloat(u.matDiffuse, 0.5f);
        SendFloat(u.matSpecular, 0.35f);
        SendFloat(u.emissive, 0.0f);
        SendFloat(u.shininess, 0.0f);
        SendLightPositions(u, 6);
        SendVector(u.lightOri, v.lightOri);
        SendVector(u.light5Ori, v.light5Ori);
        SendVector(u.cameraPos, v.cameraPos);
        break;
    }
    case ProgramKindTrees: {
        // Vegetation has no headlight cone and no moon: lights 1 to 5 as plain points.
        const TreesProgramUniforms& u = treesUniforms;
        SendUnit(u.decal, 0);
        SendFloat(u.lightColorLocal, lightColorLocalValue);
        SendFloat(u.matAmbient, 0.25f);
        SendFloat(u.matDiffuse, 0.75f);
        SendFloat(u.emissive, 0.0f);
        SendFloat(u.shininess, 0.0f);
        SendLightPositions(u, 5);
        SendVector(u.cameraPos, v.cameraPos);
        break;
    }
    default:
        break;
    }
}

// Mirrors the constants sent by UploadLightingUniforms. A factor changed from zero there, or a
// light added, needs its bit here as well, or the term is reported as absent.
uint32_t LitTermsUploaded(int32_t kind)
{
    switch (kind) {
    case ProgramKindMap: return kLitMoon;                              // no sun, no specular
    case ProgramKindTrees: return 0;                                   // no moon sent, no shininess
    case ProgramKindRoadBump: return kLitMoon | kLitSpecular | kLitSun;
    default: return kLitEverything;
    }
}

// Bits 0 to 3 stand for the four lamps in their present order, and kHeadlightReaches for the
// headlight. Box and lights must be in the same model space, so the light values must have been
// computed for the model that owns the box.
uint32_t LightsReachingBox(const float lo[3], const float hi[3])
{
    // A metre to spare for the interpolated positions of the pixels at the edge of a triangle.
    constexpr float kMargin = 1.0f;
    const auto reaches = [&](const Vec3& p, float reach) {
        const float at[3] = {p.x, p.y, p.z};
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
            // Distance from the light to the box along one axis, zero when it lies between the
            // faces. For a box from 2 to 6, a light at 9 gives 3 and a light at 4 gives 0.
            const float out = at[k] < lo[k] ? lo[k] - at[k] : (at[k] > hi[k] ? at[k] - hi[k] : 0.0f);
            d2 += out * out;
        }
        return d2 < (reach + kMargin) * (reach + kMargin);
    };
    const LightUniformValues& v = lightUniformValues;
    const Vec3* const lamps[4] = {&v.lightPos, &v.light2Pos, &v.light3Pos, &v.light4Pos};
    // The headlight must pass both tests, being near enough and having some of the box in front of
    // it.
    uint32_t reach = reaches(v.light5Pos, kHeadlightReach) && !BoxBehindHeadlight(lo, hi) ? kHeadlightReaches : 0u;
    for (uint32_t i = 0; i < 4; ++i)
        if (reaches(*lamps[i], kLampReach)) reach |= 1u << i;
    return reach;
}

// Moves the reaching lamps to the front so that a program can stop after the returned number. With
// reach 1010 in binary the order becomes lamps 2, 4, 1, 3 and the result is 2. The bits describe
// the old order, so the same mask must not be applied again afterwards.
int ReachingLampsFirst(uint32_t reach)
{
    LightUniformValues& v = lightUniformValues;
    Vec3* const lamps[4] = {&v.lightPos, &v.light2Pos, &v.light3Pos, &v.light4Pos};
    Vec3 ordered[4];
    int taken = 0;
    // The first pass collects the lamps whose bit is set, the second the rest, each in its
    // existing order.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 4; ++i)
            if (((reach >> i) & 1u) == (pass == 0 ? 1u : 0u)) ordered[taken++] = *lamps[i];
    for (int i = 0; i < 4; ++i) *lamps[i] = ordered[i];
    // The mask drops the headlight's bit from the count.
    return std::popcount(reach & 15u);
}

void SelectNearestLights()
{
    const Vec3 eye = CameraVector(cameraEye);
    neV3 view;
    // Height is dropped here and for the lamps below, so looking up or down does not change which
    // lamps are chosen.
    view.Set(cameraDir.X(), 0.0f, cameraDir.Z());
    view = VecNormalized(view);

    nearLightCandidateCount = 0;
    const int count = lightPointCount < kMaxLightPoints ? lightPointCount : kMaxLightPoints;
    for (int i = 0; i < count; ++i) {
        LightPoint& lamp = lightPoints[i];
        const float dx = eye.x - lamp.x;
        const float dz = eye.z - lamp.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 < kLampReachSq) {
            // Distance and angle are refreshed only for lamps within reach; other records keep
            // values from an earlier call.
            lamp.distanceSq = d2;
            neV3 toLamp;
            toLamp.Set(lamp.x - eye.x, 0.0f, lamp.z - eye.z);
            lamp.angle = std::fabs(HeadingDelta(view, VecNormalized(toLamp)));
            nearLightCandidates[nearLightCandidateCount++] = i;
        }
    }

    // Nearest first: the records move between the candidates' places, equal distances keep their order.
    for (int c = 0; c < nearLightCandidateCount; ++c)
        sortScratch[c] = lightPoints[nearLightCandidates[c]];
    std::stable_sort(sortScratch, sortScratch + nearLightCandidateCount,
                     [](const LightPoint& a, const LightPoint& b) { return a.distanceSq < b.distanceSq; });
    // If places 3, 7 and 9 hold squared distances 50, 10 and 30, they end up with 10, 30 and 50. A
    // lamp's index in lightPoints can therefore change from frame to frame.
    for (int c = 0; c < nearLightCandidateCount; ++c)
        lightPoints[nearLightCandidates[c]] = sortScratch[c];

    int taken = 0;
    for (int c = 0; c < nearLightCandidateCount && taken < kNearLightsTaken; ++c) {
        const LightPoint& lamp = lightPoints[nearLightCandidates[c]];
        // A lamp 30 m behind the camera has a squared distance of 900 and is taken; one 50 m
        // behind has 2500 and is skipped, leaving its place to the next nearest.
        if (lamp.angle <= kLampFacingAngle || lamp.distanceSq <= kLampAlwaysTakenSq) {
            worldLightPositions[taken][0] = lamp.x;
            worldLightPositions[taken][1] = lamp.y;
            worldLightPositions[taken][2] = lamp.z;
            ++taken;
        }
    }
    // Entries 0..2 without a lamp this frame go out of reach; entry 3 keeps what it held.
    for (int e = taken; e < kNearLightsTaken - 1; ++e)
        worldLightPositions[e][1] = kParkedLampY;

    // Written on every call because the initial table holds a garage lamp in this entry.
    worldLightPositions[5][0] = kMoonLight[0];
    worldLightPositions[5][1] = kMoonLight[1];
    worldLightPositions[5][2] = kMoonLight[2];
    lightColorGlobalValue = kFrameColorGlobal;
    lightColorLocalValue = kFrameColorLocal;
}

// Draws a halo for every lamp in the table, not just the chosen ones. It leaves blending off,
// depth writes and culling on and the colour white, but the blend function and the bound texture
// stay changed.
void DrawLightHalos(float size, float alpha)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, bmpTextures[kHaloTexture]);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Without depth writes, overlapping halos add up in whatever order they are drawn instead of
    // cutting each other off.
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);

    const Vec3 eye = CameraVector(cameraEye);
    const int count = lightPointCount < kMaxLightPoints ? lightPointCount : kMaxLightPoints;
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const LightPoint& lamp = lightPoints[i];
        Vec3 centre(lamp.x, lamp.y, lamp.z);
        Vec3 toEye = eye.Subtract(centre);
        const float distance = toEye.Length();
        // A camera exactly at the lamp gives no direction to lift along, and dividing by the
        // distance would produce NaN.
        if (distance > 1e-6f) {
            centre.x += kHaloLift * toEye.x / distance;
            centre.y += kHaloLift * toEye.y / distance;
            centre.z += kHaloLift * toEye.z / distance;
        }
        // Runs between glBegin and glEnd, so it may issue only vertex data and no state changes.
        EmitBillboardQuad(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, size);
    }
    glEnd();

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
