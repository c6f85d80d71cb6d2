// Race car drawing in the scene's three passes, the lamp glows of race and traffic cars, the police
// flashers and the brake-disc glows.
#include "render/cardraw.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/model.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "render/billboard.h"
#include "render/camera.h"
#include "render/exhaust.h"
#include "render/lights.h"
#include "render/markers.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "render/shadows.h"
#include "render/trafficdraw.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/traffic.h"

// Draws the race cars from state copied for the frame: TakeCarDrawSnapshot copies lamp, model and
// steering values out of the simulation, and the passes read those copies with the draw matrices.
// Pass 0 draws bodies, lamps and wheels, pass 1 the glass, pass 2 the additive glows of race and
// traffic cars. Lit pieces go through BeginLitPiece, which works out the lights in the piece's own
// space, picks a shader build for those within reach and leaves a matrix pushed for the caller to
// pop. Glows take their place from effectCarMatrix and effectPoint, set beforehand.
RaceCarLampsDraw raceCarLampsDraw[MaxRaceCars];
Matrix4 effectCarMatrix;
Vec3 effectPoint;
float policeFlashClock = 0.0f;

namespace {

constexpr int kGlowTexture = 28;        // bmpTextures: round glow
constexpr int kTailGlowTexture = 30;    // bmpTextures: tail-light glow
constexpr int kNormalFlatTexture = 1;   // bmpTextures: flat normal map for unit 2
constexpr int kBrakeGlowTexture = 8;    // textureTable

GLuint TableTexture(int n)
{
    const int name = textureTable[n].glName;
    return name < 0 ? 0u : static_cast<GLuint>(name);
}

// Leaves the given unit active, so a caller has to switch back to unit 0 before it binds an
// ordinary texture.
void BindUnit(GLenum unit, GLuint texture)
{
    glActiveTextureARB(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Writes only the last column and relies on a new Matrix4 being the identity, as AxisRotation does
// too.
Matrix4 Translation(float x, float y, float z)
{
    Matrix4 t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

// Rotation by degrees about a coordinate axis (0 x, 1 y, 2 z), as glRotatef builds it.
Matrix4 AxisRotation(int axis, float degrees)
{
    const float a = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    // The two other axes in cyclic order give the right signs for each axis. For axis 1, i is 2
    // and j is 0, so m[8] becomes s and m[2] becomes -s.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i * 4 + i] = c;
    r.m[j * 4 + j] = c;
    r.m[i * 4 + j] = s;    // column i, row j
    r.m[j * 4 + i] = -s;   // column j, row i
    return r;
}

// The body frame of a race car: lifted 0.05, leaned about x and z (network play only).
Matrix4 RacerBodyMatrix(const RaceCar& car)
{
    Matrix4 m = Translation(0.0f, 0.05f, 0.0f);
    m = MultiplyMatrices(m, AxisRotation(0, car.leanXDraw + 2.5f * car.leanBoostDraw));
    return MultiplyMatrices(m, AxisRotation(2, car.leanZDraw));
}

bool UsableModel(const Model* model) { return model != nullptr && model->groupCount > 0; }

// The model number also indexes carAxleTable, which DrawRacerWheels reads without a check of its
// own, so this test has to come first.
bool RacerDrawable(int car)
{
    const int model = raceCarLampsDraw[car].model;
    return model >= 0 && model < kCarModelCount;
}

}  // namespace

void SetCarUniform(int32_t location, float value)
{
    if (location != -1) glUniform1fARB(location, value);
}

void ClearCarPieceUniforms()
{
    SetCarUniform(lightUniforms.glassNow, 0.0f);
    SetCarUniform(lightUniforms.glassAlpha, 0.0f);
    SetCarUniform(lightUniforms.lightNow, 0.0f);
}

// Expects the Light build to be current. Going into glass also clears lightNow; coming out puts
// refInt back to 0, which ClearCarPieceUniforms does not touch.
void SetCarGlassUniforms(bool glass)
{
    if (glass) SetCarUniform(lightUniforms.lightNow, 0.0f);
    SetCarUniform(lightUniforms.refInt, glass ? 0.5f : 0.0f);
    SetCarUniform(lightUniforms.glassNow, glass ? 1.0f : 0.0f);
    SetCarUniform(lightUniforms.glassAlpha, glass ? 1.0f : 0.0f);
}

// Unit 0 is made active last, ready for the textures of the pieces themselves. EndLitCarUnits
// undoes this setup and also drops the shader program.
void BeginLitCarUnits()
{
    BindUnit(GL_TEXTURE2_ARB, bmpTextures[kNormalFlatTexture]);
    BindUnit(GL_TEXTURE1_ARB, reflectionTexture);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}

void EndLitCarUnits()
{
    glActiveTextureARB(GL_TEXTURE2_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glUseProgramObjectARB(0);
    UseFullPrograms();   // the pieces may have left a leaner build's locations in place
}

namespace {

// The lights that can reach the models (piece space, drawn scaled by `scale`); none when no model has
// vertices.
uint32_t LightsReachingModels(std::initializer_list<Model*> models, float scale)
{
    // The box starts inside out, so the first model with bounds replaces both ends. If no model
    // has any, it stays inside out and must not be tested, hence the flag.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (Model* m : models) {
        float a[3], b[3];
        if (m == nullptr || !m->Bounds(a, b)) continue;
        any = true;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], a[k] * scale);
            hi[k] = std::max(hi[k], b[k] * scale);
        }
    }
    return any ? LightsReachingBox(lo, hi) : 0u;
}

}  // namespace

namespace {

// While set, every car piece is shaded by this build (the race load's warm-up).
bool carLightBuildForced = false;
uint32_t forcedCarLightFeatures = 0;

// The features of the build that shades a piece `lamps` road lamps (after ReachingLampsFirst) reach.
uint32_t CarLightFeatures(int lamps, bool headlight)
{
    // No lamp, the one lamp or all four: each build costs the driver a compile at its first draw, and
    // a car piece seldom has two or three lamps within reach.
    const uint32_t lampBits = lamps == 0 ? 0u : (lamps == 1 ? 1u : kLitLampMask);
    // A single lamp is always bit 0, which holds only because the reaching lamp has been moved to
    // the front. Two lamps and the headlight give the whole lamp mask plus kLitHeadlight.
    return (kLitEverything & ~(kLitLampMask | kLitHeadlight)) | lampBits | (headlight ? kLitHeadlight : 0u);
}

}  // namespace

void UseCarLightBuild(uint32_t reach)
{
    // Runs even while a build is forced, because the lamps still have to be put in order for the
    // shader.
    const int lamps = ReachingLampsFirst(reach);
    const uint32_t features =
        carLightBuildForced ? forcedCarLightFeatures : CarLightFeatures(lamps, (reach & kHeadlightReaches) != 0);
    UseLeanBuild(ProgramKindLight, features);
}

// Lists what CarLightFeatures can return, without the headlight first: no lamp, one lamp, then all
// lamps. The 2 stands for any higher count, since those share a build, so six entries are written.
int CarLightBuildFeatures(uint32_t out[kCarLightBuildCount])
{
    int n = 0;
    for (const bool headlight : {false, true})
        for (const int lamps : {0, 1, 2}) out[n++] = CarLightFeatures(lamps, headlight);
    return n;
}

void ForceCarLightBuild(bool force, uint32_t features)
{
    carLightBuildForced = force;
    forcedCarLightFeatures = features;
}

void UseSceneLightBuild()
{
    // Every lamp in; only a light more than 100 km from everything (the parked headlight) left out.
    constexpr float kSceneExtent = 100000.0f;
    const float lo[3] = {-kSceneExtent, -kSceneExtent, -kSceneExtent}, hi[3] = {kSceneExtent, kSceneExtent, kSceneExtent};
    // The lamp mask is added so that every lamp counts whatever the box test says, which leaves
    // only the headlight to be decided by the box.
    UseCarLightBuild(LightsReachingBox(lo, hi) | kLitLampMask);
    ClearCarPieceUniforms();
}

// Makes one piece ready to draw, with the modelview matrix mode current. It returns with the
// piece's matrix pushed on top of the view, so each call needs one glPopMatrix after the drawing.
void BeginLitPiece(const Matrix4& car, const Matrix4& piece, int32_t kind, std::initializer_list<Model*> models,
                   float scale)
{
    const Matrix4 model = MultiplyMatrices(car, piece);
    glPushMatrix();
    // The snapshot must hold car times piece without the camera's view, so the matrix is built on
    // an identity and popped again once the lights are computed. This has to precede the reach
    // test, which compares the lights with boxes in piece space.
    glLoadIdentity();
    glMultMatrixf(model.m);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewSnapshot.m);
    ComputeModelSpaceLights();
    glPopMatrix();
    if (kind == ProgramKindLight) {
        // An empty list means the extent is unknown and gets the full program. A list of models
        // without vertices is different: no light reaches it, so it gets the build without lamps.
        if (models.size() > 0)
            UseCarLightBuild(LightsReachingModels(models, scale));
        else
            UseFullProgram(ProgramKindLight);
        // What every car pass has set before a piece; a build just made current may hold other values.
        ClearCarPieceUniforms();
    }
    // The upload comes last because uniforms go to the program that is current, and the build has
    // only now been settled.
    glPushMatrix();
    glMultMatrixf(model.m);
    UploadLightingUniforms(kind);
}

// Column-major product a times b, so b acts on a vertex first. The sum goes into a separate
// matrix, which lets callers assign the result back to one of the operands.
Matrix4 MultiplyMatrices(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + r] * b.m[c * 4 + k];
            out.m[c * 4 + r] = sum;
        }
    return out;
}

// Read from right to left: the wheel is flipped, spun, steered, cambered and then moved into
// place. As the flip comes first, the spin still turns about the car's own z axis, and wheels on
// both sides roll the same way.
Matrix4 WheelMatrix(const WheelPlacement& w, bool withSpin)
{
    Matrix4 m = Translation(w.x, w.y, w.z);
    if (w.camberDegrees != 0.0f) m = MultiplyMatrices(m, AxisRotation(0, w.camberDegrees));
    if (w.steerDegrees != 0.0f) m = MultiplyMatrices(m, AxisRotation(1, w.steerDegrees));
    if (withSpin) m = MultiplyMatrices(m, AxisRotation(2, w.spinDegrees));
    if (w.flip) m = MultiplyMatrices(m, AxisRotation(0, -180.0f));
    return m;
}

// Fills the slots rear wheels first, while drop and spin stay indexed by wheel number: slot 0
// holds wheel 2 and reads drop[2]. Wheels 0 and 1 are at the front, and even numbers are on the +z
// side.
void RacerWheelPlacements(const AxleRecord& axle, const float drop[4], const float spin[4], float steerAngle,
                          WheelPlacement out[4])
{
    static const int32_t order[4] = {2, 3, 0, 1};
    for (int k = 0; k < 4; ++k) {
        const int32_t w = order[k];
        const bool front = w < 2, plusZ = w % 2 == 0;
        WheelPlacement& p = out[k];
        p.wheel = w;
        p.x = front ? axle.frontAxleX * 0.77f / 1.67f : -axle.rearAxleX * 0.77f / 1.67f;
        p.y = 0.47f - drop[w] + kWheelLift;
        // With an extra of 0.05 the wheels stand at z = 1.2 and -1.2.
        const float track = 1.15f + (front ? axle.frontTrackExtra : axle.rearTrackExtra);
        p.z = plusZ ? track : -track;
        // The signs are opposite so that the pair is mirrored: the top of each wheel leans in
        // towards the middle of the car.
        p.camberDegrees = plusZ ? -2.0f : 2.0f;
        p.steerDegrees = front ? steerAngle * kSteerDegreesPerUnit : 0.0f;
        p.spinDegrees = spin[w];
        p.flip = plusZ ? 0 : 1;
    }
}

// Several models share one lamp layout: models 1, 5 and 12 all use group 1. An unknown model gives
// -1, which callers must test before indexing the positions.
int32_t CarLampLayoutGroup(int32_t model)
{
    static const int32_t groups[17] = {0, 1, 2, 3, 4, 1, 0, 2, 4, 3, 0, 2, 1, 3, 4, 3, 4};
    return model >= 0 && model < 17 ? groups[model] : -1;
}

float LightGlowFade(float delta)
{
    // NaN is the only value that differs from itself. It is caught here because clamping would not
    // remove it.
    if (!(delta == delta)) return 0.0f;
    // The factor is about 2 / pi, so a right angle maps to 1. The glow is full up to about 0.67
    // radians and gone from about 1.45; at 1 radian c is 0.712, f is 0.577 and the result is 0.33.
    const float c = std::clamp(0.6366f * std::fabs(delta) + 0.075f, 0.5f, 1.0f);
    const float f = 2.0f * (1.0f - c);
    return f * f;
}

// Both directions are flattened to the ground plane, so the height of the eye does not dim a lamp.
// With the eye straight above the point, or a vertical axis, there is no heading to compare and
// the glow is off. The negated tests catch NaN as well.
float LightGlowFadeSeen(const neV3& eye, const Vec3& point, const neV3& axis)
{
    const float hx = eye[0] - point.x, hz = eye[2] - point.z;
    const float hl = std::sqrt(hx * hx + hz * hz), al = std::sqrt(axis[0] * axis[0] + axis[2] * axis[2]);
    if (!(hl > 1e-6f) || !(al > 1e-6f)) return 0.0f;
    neV3 h, a;
    h.Set(hx / hl, 0.0f, hz / hl);
    a.Set(axis[0] / al, 0.0f, axis[2] / al);
    return LightGlowFade(HeadingDelta(h, a));
}

// An unknown lamp gets alpha 0, which DrawLightGlow takes as nothing to draw. A race car's tail
// glow follows its headlight level: 0.8 at full fade gives an alpha of 0.6.
GlowLook LightGlowLook(uint8_t isRacer, int32_t lamp, const LampLevels& levels, float fade)
{
    if (isRacer) {
        switch (lamp) {
        case 0: return {1.0f, 1.0f, 0.75f, fade * levels.headlight, kGlowTexture, 1.65f};
        case 1: return {1.0f, 0.0f, 0.0f, 0.75f * fade * levels.headlight, kTailGlowTexture, 0.85f};
        case 2: return {1.0f, 0.0f, 0.0f, fade * levels.brake, kGlowTexture, 1.0f};
        case 3: return {0.4f, 0.4f, 0.4f, fade * levels.reverse, kGlowTexture, 0.85f};
        default: return {0.0f, 0.0f, 0.0f, 0.0f, kGlowTexture, 0.0f};
        }
    }
    // Traffic lamps come in mirrored pairs four apart. Lamps 2 and 3 follow the right level and 6
    // and 7 the left, so one side can blink alone; the tail pair has no level and depends on the
    // angle only.
    switch (lamp) {
    case 0:
    case 4: return {1.0f, 1.0f, 0.75f, fade * levels.headlight, kGlowTexture, 1.65f};
    case 1:
    case 5: return {1.0f, 0.0f, 0.0f, 0.75f * fade, kTailGlowTexture, 1.0f};
    case 2:
    case 3: return {1.0f, 0.25f, 0.0f, fade * levels.right, kGlowTexture, 1.25f};
    case 6:
    case 7: return {1.0f, 0.25f, 0.0f, fade * levels.left, kGlowTexture, 1.25f};
    default: return {0.0f, 0.0f, 0.0f, 0.0f, kGlowTexture, 0.0f};
    }
}

// Fields are copied one by one without a lock, so the simulation must not be stepping meanwhile.
// Drawing then sees one model number and one set of lamp levels for the whole frame.
void TakeCarDrawSnapshot()
{
    for (int i = 0; i < MaxRaceCars; ++i) {
        const RaceCar& car = raceCars[i];
        RaceCarLampsDraw& d = raceCarLampsDraw[i];
        d.model = car.model;
        d.index = car.index;
        d.steerAngle = car.steerAngle;
        d.headlightLevel = car.headlightLevel;
        d.brakeLights = car.brakeLights;
        d.reverseLights = car.reverseLights;
        d.brakeLight = car.brakeLight;
    }
    for (int i = 0; i < kTrafficCarRecords; ++i) {
        const TrafficCar& car = trafficCars[i];
        TrafficCarDraw& d = trafficCarsDraw[i];
        d.model = car.model;
        d.variant = car.variant;
        std::memcpy(d.wheelDrop, car.wheelDrop, sizeof d.wheelDrop);
        std::memcpy(d.wheelSpin, car.wheelSpin, sizeof d.wheelSpin);
        d.steer = car.steer;
        d.headlightLevel = car.headlightLevel;
        d.leftLamp = car.leftLamp;
        d.rightLamp = car.rightLamp;
    }
    animationClockDraw = animationClock.load();
}

// Drawn inside the wheel's pushed matrix, so the quad follows its steering and spin. It borrows
// the trees program for its emissive term and then hands back the wheel's own.
void DrawBrakeDiscGlow(int32_t car)
{
    GLint wheelProgram = 0;   // the Light build the wheel was drawn with, current again afterwards
    glGetIntegerv(GL_CURRENT_PROGRAM, &wheelProgram);
    glDisable(GL_CULL_FACE);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TableTexture(kBrakeGlowTexture));
    glUseProgramObjectARB(treesProgram);
    UploadLightingUniforms(ProgramKindTrees);
    SetCarUniform(treesUniforms.matAmbient, 0.2f);
    SetCarUniform(treesUniforms.matDiffuse, 0.55f);
    // This is brakeLight, a separate field from the brakeLights level that drives the lamps. A
    // value of 0.5 gives an emissive of 1.
    if (car >= 0 && car < MaxRaceCars) SetCarUniform(treesUniforms.emissive, 2.0f * raceCarLampsDraw[car].brakeLight);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-0.32f, -0.32f, 0.05f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.32f, -0.32f, 0.05f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(0.32f, 0.32f, 0.05f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-0.32f, 0.32f, 0.05f);
    glEnd();
    glUseProgramObjectARB(static_cast<GLhandleARB>(wheelProgram));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
}

namespace {

void DrawRacerWheels(int i, const Matrix4& carMatrix)
{
    const RaceCar& car = raceCars[i];
    WheelPlacement wheels[4];
    RacerWheelPlacements(carAxleTable[raceCarLampsDraw[i].model], car.wheelDropDraw, car.wheelSpinDraw,
                         raceCarLampsDraw[i].steerAngle, wheels);
    for (const WheelPlacement& w : wheels) {
        // The scale passed here has to match the glScalef below, so that lights are tested against
        // the wheel at its drawn size. The call stands outside the model test because the disc
        // glow needs the matrix even without a wheel model.
        BeginLitPiece(carMatrix, WheelMatrix(w, true), ProgramKindLight, {carWheelModels[i]}, 1.05f);
        if (UsableModel(carWheelModels[i])) {
            glScalef(1.05f, 1.05f, 1.05f);
            carWheelModels[i]->DrawBumpedWithTexture(GLuint(-1));
            // Undone before the glow, which is sized for unscaled wheel space.
            glScalef(1.0f / 1.05f, 1.0f / 1.05f, 1.0f / 1.05f);
        }
        DrawBrakeDiscGlow(i);
        glPopMatrix();

        if (UsableModel(wheelSupportModel)) {
            // Built without spin: the support steers and leans with the wheel but does not roll.
            BeginLitPiece(carMatrix, WheelMatrix(w, false), ProgramKindLight, {wheelSupportModel});
            wheelSupportModel->DrawBumpedWithTexture(GLuint(-1));
            glPopMatrix();
        }
    }
}

void DrawRacerPass0()
{
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    UseFullProgram(ProgramKindLight);
    ClearCarPieceUniforms();
    BeginLitCarUnits();
    for (int i = 0; i < MaxRaceCars; ++i) {
        if (!RacerDrawable(i)) continue;
        const Matrix4& carMatrix = *raceCarMatrixDraws[i];
        // The body before the wheels: the depth test then spares the wheels' hidden parts the shading.
        BeginLitPiece(carMatrix, RacerBodyMatrix(raceCars[i]), ProgramKindLight, {carBodyModels[i], carLightModels[i]});
        if (UsableModel(carBodyModels[i])) carBodyModels[i]->DrawBumpedWithTexture(GLuint(-1));
        const RaceCarLampsDraw& lamps = raceCarLampsDraw[i];
        // The lamp model is drawn under the body's matrix and light build, which is why both
        // models were in the list for the reach test.
        if (UsableModel(carLightModels[i]))
            carLightModels[i]->DrawGroupsWithUniform(lamps.headlightLevel, lamps.brakeLights, lamps.reverseLights);
        glPopMatrix();
        DrawRacerWheels(i, carMatrix);
    }
    EndLitCarUnits();
}

void DrawRacerPass1()
{
    UseFullProgram(ProgramKindLight);
    BeginLitCarUnits();
    for (int i = 0; i < MaxRaceCars; ++i) {
        if (!RacerDrawable(i)) continue;
        BeginLitPiece(*raceCarMatrixDraws[i], RacerBodyMatrix(raceCars[i]), ProgramKindLight, {carGlassModels[i]});
        // Has to follow BeginLitPiece, which clears the glass uniforms for the build it makes
        // current.
        SetCarGlassUniforms(true);
        if (UsableModel(carGlassModels[i])) carGlassModels[i]->DrawBumpedWithTexture(GLuint(-1));
        SetCarGlassUniforms(false);
        glPopMatrix();
    }
    EndLitCarUnits();
}

neV3 NormalisedColumn(const Matrix4& m, int column)
{
    neV3 v;
    v.Set(m.m[column * 4], m.m[column * 4 + 1], m.m[column * 4 + 2]);
    const float length = VecLength(v);
    if (length > 0.0f) v.Set(v[0] / length, v[1] / length, v[2] / length);
    return v;
}

neV3 Scaled(const neV3& v, float s)
{
    neV3 out;
    out.Set(v[0] * s, v[1] * s, v[2] * s);
    return out;
}

// A glow at the car-space point (x, y, z) of effectCarMatrix.
void GlowAt(float x, float y, float z, const neV3& axis, int32_t car, int32_t lamp, uint8_t isRacer)
{
    // The world position is left in effectPoint, where DrawLightGlow picks it up.
    effectCarMatrix.TransformPoint(effectPoint, x, y, z);
    DrawLightGlow(axis, car, lamp, isRacer);
}

// One flasher of a police car: moved 1.25 towards the eye.
void Flasher(const Vec3& at, float r, float g, float b, float a)
{
    Vec3 p = at;
    const float dx = cameraEye[0] - p.x, dy = cameraEye[1] - p.y, dz = cameraEye[2] - p.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Moving towards the eye brings the quad in front of nearby bodywork in the depth test: from 5
    // away it is drawn at 3.75. At zero distance there is no direction, so the point stays put.
    if (length > 0.0f) {
        p.x += 1.25f * dx / length;
        p.y += 1.25f * dy / length;
        p.z += 1.25f * dz / length;
    }
    glColor4f(r, g, b, a);
    DrawBillboardQuad(cameraEye[0], cameraEye[1], cameraEye[2], p.x, p.y, p.z, 1.0f);
}

void DrawPoliceFlashers(int32_t index)
{
    if (index < 0 || index >= MaxRaceCars) return;
    const Matrix4& m = *raceCarMatrixDraws[index];
    const neV3 f = NormalisedColumn(m, 0), u = NormalisedColumn(m, 1), s = NormalisedColumn(m, 2);
    // The frame step is in hundredths of a second, so a step of 1.6 adds 0.016. At 12 radians a
    // second the lamps repeat about every 0.52 seconds.
    policeFlashClock += renderFrameStep * 0.01f;
    const float t = policeFlashClock;
    glBindTexture(GL_TEXTURE_2D, bmpTextures[kGlowTexture]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // A point 1.2 above the car's origin and 0.5 behind it, moved sideways along the car's own z
    // axis so that it turns and tilts with the car.
    auto at = [&](float side) {
        return Vec3(m.m[12] + 1.2f * u[0] - 0.5f * f[0] + side * s[0], m.m[13] + 1.2f * u[1] - 0.5f * f[1] + side * s[1],
                    m.m[14] + 1.2f * u[2] - 0.5f * f[2] + side * s[2]);
    };
    // Sine and cosine put red and blue a quarter cycle apart. While a wave is negative its alpha
    // adds no light, so each lamp is dark for half of the cycle.
    Flasher(at(-0.5f), 1.0f, 0.0f, 0.0f, 0.5f * std::sin(12.0f * t));
    Flasher(at(0.5f), 0.0f, 0.0f, 1.0f, std::cos(12.0f * t));
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// Besides its arguments it reads effectPoint, the lamp's world position, which must already belong
// to the same car. Levels come from the snapshot, and a car number out of range draws nothing.
void DrawLightGlow(neV3 axis, int32_t car, int32_t lamp, uint8_t isRacer)
{
    LampLevels levels;
    if (isRacer) {
        if (car < 0 || car >= MaxRaceCars) return;
        const RaceCarLampsDraw& d = raceCarLampsDraw[car];
        levels.headlight = d.headlightLevel;
        levels.brake = d.brakeLights;
        levels.reverse = d.reverseLights;
    } else {
        if (car < 0 || car >= kTrafficCarRecords) return;
        const TrafficCarDraw& d = trafficCarsDraw[car];
        levels.headlight = d.headlightLevel;
        levels.left = d.leftLamp;
        levels.right = d.rightLamp;
    }
    const float fade = LightGlowFadeSeen(cameraEye, effectPoint, axis);
    const GlowLook look = LightGlowLook(isRacer, lamp, levels, fade);
    if (!(look.alpha > 0.0f)) return;   // additive: nothing to add

    float centre[3] = {effectPoint.x, effectPoint.y, effectPoint.z};
    const float dx = cameraEye[0] - centre[0], dy = cameraEye[1] - centre[1], dz = cameraEye[2] - centre[2];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0f)) return;
    centre[0] += 0.75f * dx / length;
    centre[1] += 0.75f * dy / length;
    centre[2] += 0.75f * dz / length;

    glBindTexture(GL_TEXTURE_2D, bmpTextures[look.bmpTexture]);
    glColor4f(look.r, look.g, look.b, look.alpha);
    // The look holds a full size and the quad takes half sizes: a headlight's 1.65 becomes 0.825.
    const float half = 0.5f * look.q;
    DrawOrientedQuad(cameraEye[0], cameraEye[1], cameraEye[2], centre[0], centre[1], centre[2], half, half, half);
}

// Expects effectCarMatrix to hold this car's matrix and forward its unit x axis. Blending is
// additive and depth writes are off, so glows add up in any order without hiding each other, yet
// cars in front still cover them.
void DrawCarLights(neV3 forward, int32_t car, uint8_t isRacer)
{
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, bmpTextures[kGlowTexture]);

    if (isRacer) {
        if (car >= 0 && car < MaxRaceCars) {
            const int32_t group = CarLampLayoutGroup(raceCarLampsDraw[car].model);
            if (group >= 0 && group < kDrawnLampLayouts) {
                for (int j = 0; j < kCarLampCount; ++j) {
                    // The table holds one side of the car and the other is its mirror in z. Only
                    // lamp 0 shines forward; the others face back.
                    const neV3 axis = Scaled(forward, j == 0 ? 1.0f : -1.0f);
                    const float* p = carLightPositions[group][j];
                    GlowAt(p[0], p[1], p[2], axis, car, j, 1);
                    GlowAt(p[0], p[1], -p[2], axis, car, j, 1);
                }
            }
            const int32_t model = raceCarLampsDraw[car].model;
            if (model == 15 || model == 16) DrawPoliceFlashers(raceCarLampsDraw[car].index);
        }
    } else if (car >= 0 && car < kTrafficCarRecords) {
        const int32_t model = trafficCarsDraw[car].model;
        if (model >= 0 && model < kTrafficBodyTypeCount) {
            for (int j = 0; j < kTrafficLightPoints; ++j) {
                // Even points face forward and odd ones back. The mirrored point is passed as j +
                // 4, which is how LightGlowLook tells the two sides apart.
                const neV3 axis = Scaled(forward, j % 2 == 0 ? 1.0f : -1.0f);
                const Vec3& p = trafficLightLayouts[model][j];
                GlowAt(p.x, p.y, p.z, axis, car, j, 0);
                GlowAt(p.x, p.y, -p.z, axis, car, j + 4, 0);
            }
        }
    }

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Glass blends over what pass 0 drew and the glows are added on top, so the passes are meant to
// run in rising order. Any other number draws nothing.
void DrawRacerCars(int32_t pass)
{
    switch (pass) {
    case 0: DrawRacerPass0(); break;
    case 1: DrawRacerPass1(); break;
    case 2:
        EmitCarExhaust();
        DrawCheckpointMarkers();
        for (int i = 0; i < MaxRaceCars; ++i) {
            effectCarMatrix = *raceCarMatrixDraws[i];
            // No check of the model is needed here, because DrawCarLights skips cars whose model
            // has no lamp layout.
            DrawCarLights(NormalisedColumn(effectCarMatrix, 0), i, 1);
        }
        if (cityTraffic > 0) {
            // The count is held to the number of draw matrices, so that a larger or negative one
            // cannot index outside them.
            const int count = std::clamp<int>(trafficCarCount, 0, kMaxTrafficMatrices);
            for (int i = 0; i < count; ++i) {
                effectCarMatrix = *trafficCarMatrixDraws[i];
                DrawCarLights(NormalisedColumn(effectCarMatrix, 0), i, 0);
            }
        }
        break;
    default: break;
    }
}
