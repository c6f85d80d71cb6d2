// The garage camera (mouse orbit, preset glide, placement and sway) and the garage frame.
#include "render/garage.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/model.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "render/camera.h"
#include "render/cardraw.h"
#include "render/lights.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "render/scenepass.h"
#include "render/shaders.h"
#include "render/sky.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/traffic.h"

// Pitch and yaw are in degrees. These starting values equal the preset of screen 50, so that
// screen opens without a glide.
float garagePitch = 5.0f;
float garageYaw = 320.0f;
float garageZoom = 0.0f;
float garagePitchVelocity = 0.0f;
float garageYawVelocity = 0.0f;
float garageSwayClock = 0.0f;
float garageUnderglowAlpha = 0.0f;
// 0 holds back the left button's zoom-in for one call of OrbitGarageCameraByMouse, which sets it
// to 1 again; turning is not affected.
uint8_t garageDragAllowed = 1;
float carSwitchFade = 0.0f;

namespace {

constexpr float kRadianDegrees = 57.2957f;   // the garage camera's own degree conversion
constexpr float kPi = 3.14159265f;
// Share of the remaining yaw covered per unit of dt100, which makes the glide slow down as it
// nears the preset: 100 degrees left moves 6, 10 degrees left moves 0.6.
constexpr float kGlideRate = 0.06f;
// Limits on the glide speed. Without the lower one the shrinking steps would never quite arrive.
constexpr float kGlideSpeedMin = 0.25f, kGlideSpeedMax = 100.0f;
constexpr float kZoomRate = 0.025f;
constexpr float kOrbitTurnRate = 0.65f;
constexpr float kVelocityDecay = 0.03f;
constexpr float kMirrorOffsetY = 2.0f * kGarageFloorY;   // y' = -1.92 - y
constexpr float kWheelScale = 1.05f;
// The underglow lies 0.008 above the shadow quad, which writes depth, so the two do not compete
// for the same depth.
constexpr float kFloorQuadY = -0.933f, kUnderglowY = -0.925f;
constexpr float kMenuWidth = 800.0f, kMenuHeight = 600.0f;

struct PresetEntry {
    int32_t screen;
    GaragePreset view;
};
// Each view is pitch, yaw, zoom. The table is searched by screen number, so gaps are allowed and
// an unlisted screen gets kDefaultPreset.
constexpr PresetEntry kPresets[] = {
    {1, {7, 297, 1.04f}},  {2, {19, 28, 1.8f}},    {3, {3, 224, 0}},      {5, {23, 41, 4.5f}},
    {6, {3, 105, 0}},      {7, {4, 18, 3.25f}},    {8, {3, 290, 0}},      {9, {17, 305, 1.76f}},
    {10, {11, 324, 3.4f}}, {11, {22, 177, 4.5f}},  {12, {3, 46, 0}},      {14, {23, 289, 0}},
    {15, {13, 212, 4.5f}}, {16, {8, 307, 2.17f}},  {17, {3, 337, 0}},     {18, {3, 253, 0}},
    {19, {14, 123, 2.41f}}, {20, {23, 301, 0}},    {21, {14, 246, 0}},    {22, {18, 328, 4.5f}},
    {23, {23, 250, 1.84f}}, {24, {11, 220, 0.42f}}, {25, {3, 322, 0.46f}}, {30, {3, 235, 0}},
    {31, {9, 132, 4.5f}},  {32, {11, 220, 0.42f}}, {34, {20, 320, 3}},    {44, {23, 127, 4.5f}},
    {50, {5, 320, 0}},     {51, {11, 324, 3.4f}},  {52, {22, 177, 4.5f}}, {60, {11, 142, 0}},
    {100, {12, 315, 4}},
};
constexpr GaragePreset kDefaultPreset = {2, 320, 2};

// Underglow colour per model 0..14; the pulse per model range.
constexpr float kUnderglowColours[15][3] = {
    {1, 0, 0},       {0.3f, 0.3f, 1}, {0, 1, 1},       {1, 0, 0},       {1, 0.5f, 0},
    {0, 0, 1},       {0, 1, 1},       {1, 1, 0},       {1, 0.75f, 0},   {0.5f, 1, 0.5f},
    {0, 0, 1},       {0.1f, 0.9f, 0.1f}, {1, 0.75f, 0}, {0, 0, 1},      {1, 1, 0},
};

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// v moved towards target by at most step.
float MoveTowards(float v, float target, float step)
{
    if (v < target) return std::fmin(v + step, target);
    if (v > target) return std::fmax(v - step, target);
    return v;
}

// Loses 3% of the velocity per unit of dt, so 1 becomes 0.97 at dt 1. Such a decay never reaches
// zero, hence the cut below 0.01; on a very long frame MoveTowards stops at 0 instead of reversing
// the motion.
float DecayVelocity(float v, float dt)
{
    if (v != 0.0f) v = MoveTowards(v, 0.0f, std::fabs(v) * kVelocityDecay * dt);
    if (std::fabs(v) < 0.01f) v = 0.0f;
    return v;
}

void BindTableTexture(int index)
{
    const int name = textureTable[index].glName;
    glBindTexture(GL_TEXTURE_2D, name < 0 ? 0 : static_cast<GLuint>(name));
}

// A uniform that the current program does not have has location -1 and is skipped.
void SendFloat(int32_t location, float value)
{
    if (location >= 0) glUniform1f(location, value);
}

// Multiplies the view onto the current modelview, so callers push first and apply model transforms
// afterwards. cameraDir is handed to gluLookAt as the point to look at; being a unit vector, it
// lies one unit from the world origin.
void LookAtGarageCamera()
{
    gluLookAt(cameraEye.X(), cameraEye.Y(), cameraEye.Z(), cameraDir.X(), cameraDir.Y(), cameraDir.Z(), 0.0, 1.0,
              0.0);
}

// The light protocol: the model's own transform (applied by `transform` on an identity modelview)
// into modelviewSnapshot, then the lights in its space.
template <typename F>
void ComputeLightsFor(F transform)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Starting from identity keeps the camera out of the snapshot: it holds only the model's place
    // in the world, which is what the lights are brought into. The upload that sends them must
    // come after this call.
    glLoadIdentity();
    transform();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewSnapshot.m);
    ComputeModelSpaceLights();
    glPopMatrix();
}

// The four wheel transforms of the showroom car, in drawing order.
void ApplyWheelTransform(int wheel, const AxleRecord& axle)
{
    // A record value of 1.67 puts the axle 0.77 from the car's origin; forward is +x, so the rear
    // axle is negated.
    const float rearX = -axle.rearAxleX * 0.77f / 1.67f;
    const float frontX = axle.frontAxleX * 0.77f / 1.67f;
    switch (wheel) {
    case 0:
        glTranslatef(rearX, -0.46f, 1.15f);
        glRotatef(-2.0f, 1, 0, 0);
        break;
    case 1:
        glTranslatef(rearX, -0.46f, -1.15f);
        glRotatef(-180.0f, 1, 0, 0);
        glRotatef(2.0f, 1, 0, 0);
        break;
    case 2:
        glTranslatef(frontX, -0.46f, 1.15f);
        glRotatef(-5.0f, 1, 0, 0);
        glRotatef(-25.0f, 0, 1, 0);
        break;
    default:
        glTranslatef(frontX, -0.46f, -1.15f);
        glRotatef(5.0f, 1, 0, 0);
        glRotatef(-25.0f, 0, 1, 0);
        // The flip comes last so that the steering still turns about the upright y axis. Flipped
        // first, the same -25 degrees would turn this wheel against the other front wheel.
        glRotatef(-180.0f, 1, 0, 0);
        break;
    }
}

void DrawWheelPieces(float wheelScale)
{
    glPushMatrix();
    // Only the wheel itself is scaled; the pop puts the frame back so that the support and the
    // brake glow keep their own size.
    glScalef(wheelScale, wheelScale, wheelScale);
    if (carWheelModels[0]) carWheelModels[0]->Draw();
    glPopMatrix();
    if (wheelSupportModel) wheelSupportModel->Draw();
    DrawBrakeDiscGlow(-1);
}

void UseLightProgram()
{
    // The build is made current first because uniforms go to the program in use at the time of the
    // upload.
    UseSceneLightBuild();
    UploadLightingUniforms(ProgramKindLight);
}

void DrawWheels(const AxleRecord& axle)
{
    for (int wheel = 0; wheel < 4; wheel++) {
        // Lights are computed per wheel, since each wheel's turn changes their directions in its
        // model space.
        ComputeLightsFor([&] { ApplyWheelTransform(wheel, axle); });
        UseLightProgram();
        glPushMatrix();
        LookAtGarageCamera();
        ApplyWheelTransform(wheel, axle);
        DrawWheelPieces(kWheelScale);
        glPopMatrix();

        // The floor image: y mirrored in world space, with the wheel's own light values.
        glDisable(GL_CULL_FACE);
        glPushMatrix();
        LookAtGarageCamera();
        // Scale then shift gives y' = -1.92 - y: a wheel centre at -0.46 appears at -1.46, as far
        // below the floor plane of -0.96 as the wheel is above it.
        glTranslatef(0.0f, kMirrorOffsetY, 0.0f);
        glScalef(1.0f, -1.0f, 1.0f);
        ApplyWheelTransform(wheel, axle);
        DrawWheelPieces(1.0f);
        glPopMatrix();
        // Culling is off just for the mirrored copy, whose negative scale reverses the winding of
        // its triangles.
        glEnable(GL_CULL_FACE);
    }
    glUseProgram(0);
}

void DrawBodyAndLamps()
{
    if (carBodyModels[0]) carBodyModels[0]->Draw();
    if (carLightModels[0]) carLightModels[0]->DrawGroupsWithUniform(0.0f, 0.0f, 0.0f);
}

void DrawBody()
{
    // The body stands untransformed at the world origin, so its model space is world space and the
    // transform is empty.
    ComputeLightsFor([] {});
    UseLightProgram();
    // Sent after the upload so that these values are the ones the special model is drawn with.
    SendFloat(lightUniforms.matAmbient, 0.25f);
    SendFloat(lightUniforms.matDiffuse, 0.75f);
    SendFloat(lightUniforms.matSpecular, 0.35f);
    glPushMatrix();
    LookAtGarageCamera();
    if (garageSpecialModel) garageSpecialModel->Draw();
    UploadLightingUniforms(ProgramKindLight);
    DrawBodyAndLamps();
    glPopMatrix();

    glDisable(GL_CULL_FACE);
    glPushMatrix();
    LookAtGarageCamera();
    glTranslatef(0.0f, kMirrorOffsetY, 0.0f);
    // The half turn about y undoes the x and z signs of the scale below, leaving (x, -1.92 - y,
    // z), the same floor image as the wheels get. The light values are still those of the upright
    // body.
    glRotatef(180.0f, 0, 1, 0);
    glScalef(-1.0f, -1.0f, -1.0f);
    DrawBodyAndLamps();
    glPopMatrix();
    glEnable(GL_CULL_FACE);
    glUseProgram(0);
}

void DrawTreesAndRoom()
{
    // Each shaded by the leanest build that gives its pixels the full program's colours.
    const auto treesUniforms = [] {
        UploadLightingUniforms(ProgramKindTrees);
        SendFloat(::treesUniforms.lightColorLocal, lightColorLocalValue * 0.1f);
    };
    glDisable(GL_CULL_FACE);
    glUseProgram(treesProgram);
    treesUniforms();
    // Uniform values belong to one program, so when a lean build takes over from the full one the
    // whole set has to be sent again.
    if (garageTreesModel && UseLeanBuildForModel(ProgramKindTrees, *garageTreesModel, 0)) treesUniforms();
    glPushMatrix();
    LookAtGarageCamera();
    if (garageTreesModel) garageTreesModel->Draw();
    glPopMatrix();
    glUseProgram(0);
    glEnable(GL_CULL_FACE);

    const auto roomUniforms = [] {
        UploadLightingUniforms(ProgramKindMap);
        SendFloat(mapUniforms.matAmbient, 0.25f);
        SendFloat(mapUniforms.matDiffuse, 0.75f);
    };
    glUseProgram(mapProgram);
    roomUniforms();
    if (garageModel && UseLeanBuildForModel(ProgramKindMap, *garageModel, 0)) roomUniforms();
    glPushMatrix();
    LookAtGarageCamera();
    if (garageModel) garageModel->Draw();
    glPopMatrix();
    glUseProgram(0);
    // Undoes the lean choices made above, so that later uploads address the full programs.
    UseFullPrograms();
}

// Returns with unit 0 active, which the plain glBindTexture calls elsewhere rely on. Switching a
// unit off ignores the texture argument and leaves the old binding in place.
void SetUnitTexture(GLenum unit, bool on, GLuint texture)
{
    glActiveTextureARB(unit);
    if (on) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

void DrawSky()
{
    // The extra units would otherwise take part in the sky's texturing; they are put back at the
    // end because the glass drawn next uses them.
    SetUnitTexture(GL_TEXTURE2_ARB, false, 0);
    SetUnitTexture(GL_TEXTURE1_ARB, false, 0);
    glColor4f(1, 1, 1, 1);
    // Alpha is masked so that the sky changes only the colour of the layer.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPushMatrix();
    LookAtGarageCamera();
    DrawSkyBox(0.0f, 0.0f, 0.0f);
    glPopMatrix();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    SetUnitTexture(GL_TEXTURE2_ARB, true, bmpTextures[1]);
    SetUnitTexture(GL_TEXTURE1_ARB, true, reflectionTexture);
}

// Takes half extents, so 4.05 by 1.85 covers 8.1 by 3.7. The corners run counter-clockwise seen
// from above, which makes the upper side the front face under GL's default winding.
void FloorQuad(float y, float halfX, float halfZ)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-halfX, y, halfZ);
    glTexCoord2f(1, 0);
    glVertex3f(halfX, y, halfZ);
    glTexCoord2f(1, 1);
    glVertex3f(halfX, y, -halfZ);
    glTexCoord2f(0, 1);
    glVertex3f(-halfX, y, -halfZ);
    glEnd();
}

// Fills the transparent layer in a fixed order: car glass, showroom glass, floor, then the quads
// lying on the floor. The alpha it leaves behind matters as much as the colour, because Composite
// uses it to blend this layer over the opaque one.
void DrawTransparentLayer()
{
    // Car glass.
    ComputeLightsFor([] {});
    UseLightProgram();
    // These four follow the upload and turn the Light program to glass; the showroom glass below
    // keeps lightNow at 0 and replaces the other three.
    SendFloat(lightUniforms.lightNow, 0.0f);
    SendFloat(lightUniforms.refInt, 0.5f);
    SendFloat(lightUniforms.glassNow, 1.0f);
    SendFloat(lightUniforms.glassAlpha, 1.0f);
    glPushMatrix();
    LookAtGarageCamera();
    if (carGlassModels[0]) carGlassModels[0]->Draw();
    glPopMatrix();

    // Showroom glass.
    SetUnitTexture(GL_TEXTURE2_ARB, true, bmpTextures[0]);
    SendFloat(lightUniforms.refInt, 0.1f);
    SendFloat(lightUniforms.glassNow, 1.0f);
    SendFloat(lightUniforms.glassAlpha, 0.75f);
    glPushMatrix();
    LookAtGarageCamera();
    if (garageGlassModel) {
        const int glass = textureTable[31].glName;
        garageGlassModel->DrawWithTexture(glass < 0 ? 0 : static_cast<GLuint>(glass));
    }
    glPopMatrix();
    glUseProgram(0);

    // Polished floor.
    const int floorMap = textureTable[2].glName;
    // Unit 1 gives up the reflection map here and carries the floor's second texture until it is
    // switched off after the draw.
    SetUnitTexture(GL_TEXTURE1_ARB, true, floorMap < 0 ? 0 : static_cast<GLuint>(floorMap));
    const auto floorUniforms = [] {
        UploadLightingUniforms(ProgramKindRoadBump);
        SendFloat(roadBumpUniforms.matAmbient, 0.25f);
        SendFloat(roadBumpUniforms.matSpecular, 0.0f);
    };
    glUseProgram(roadBumpProgram);
    floorUniforms();
    // The floor has no specular term.
    if (garageGroundModel && UseLeanBuildForModel(ProgramKindRoadBump, *garageGroundModel, kLitSpecular))
        floorUniforms();
    glPushMatrix();
    LookAtGarageCamera();
    if (garageGroundModel) garageGroundModel->DrawBumped();
    glPopMatrix();
    glUseProgram(0);
    UseFullPrograms();
    SetUnitTexture(GL_TEXTURE1_ARB, false, 0);
    // The glass left its texture on unit 2; the floor quads below take only their own texture.
    SetUnitTexture(GL_TEXTURE2_ARB, false, 0);
    glColor4f(1, 1, 1, 1);

    // Haze in alpha, the car's shadow and the underglow on the floor.
    glPushMatrix();
    LookAtGarageCamera();
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Only alpha is written. Where the texture's alpha is 1, a stored 1 becomes 0.02 x 0.02 + 1 x
    // 0.98 = 0.9804, so Composite lets slightly more of the opaque layer through the floor.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(0, 0, 0, 0.02f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(11);
    FloorQuad(kFloorQuadY, 10.0f, 8.0f);
    // Depth writes stayed off for the haze because the shadow quad lies at the same height and
    // would otherwise be tested against the haze's own depth.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    glColor4f(1, 1, 1, 1);
    // Multiplies the floor by the texture: white texels leave it unchanged and dark ones darken
    // it.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    BindTableTexture(44);
    FloorQuad(kFloorQuadY, 4.05f, 1.85f);

    const UnderglowStyle glow = UnderglowStyleFor(previewCar.model);
    if (glow.has) {
        // The pulse enters through alpha alone; RenderGarageScene works it out from the same
        // previewCar.model before the layers are drawn.
        glColor4f(glow.r, glow.g, glow.b, garageUnderglowAlpha);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        BindTableTexture(11);
        FloorQuad(kUnderglowY, 4.25f, 2.05f);
    }
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
}

// Binds a screen-size texture with sceneDepthBuffer to mainFramebuffer on `binding`.
void AttachToMain(GLenum binding, GLuint colour)
{
    glBindFramebufferEXT(binding, mainFramebuffer);
    glFramebufferTexture2DEXT(binding, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, colour, 0);
    // Every colour texture attached here shares this one depth buffer, which is how the
    // transparent layer is tested against the opaque layer's depth.
    glFramebufferRenderbufferEXT(binding, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, sceneDepthBuffer);
}

// With multisampling the colour argument is not used: both layers are drawn into the same
// multisampled buffers and reach their textures through ResolveInto.
void BindLayerTarget(bool msaa, GLuint colour)
{
    if (msaa) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, msaaFramebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     msaaColorBuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     msaaDepthBuffer);
    } else {
        AttachToMain(GL_FRAMEBUFFER_EXT, colour);
    }
}

void ResolveInto(GLuint colour, int width, int height)
{
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, msaaFramebuffer);
    AttachToMain(GL_DRAW_FRAMEBUFFER_EXT, colour);
    // Both rectangles are the same size and the filter is GL_NEAREST, as a multisample resolve and
    // a depth copy require. The multisampled depth itself is untouched, so the next layer can
    // still test against it.
    glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                         GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
}

// Rectangle textures are addressed in texels, not 0 to 1, so the size goes into the coordinates
// while the vertices span the 800 x 600 view.
void DrawRectangleOverView(GLuint texture, int width, int height)
{
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(static_cast<float>(width), 0);
    glVertex2f(kMenuWidth, 0);
    glTexCoord2f(static_cast<float>(width), static_cast<float>(height));
    glVertex2f(kMenuWidth, kMenuHeight);
    glTexCoord2f(0, static_cast<float>(height));
    glVertex2f(0, kMenuHeight);
    glEnd();
}

void Composite(int width, int height)
{
    // The opaque layer copied in whole (it covers every texel), the transparent one blended over it;
    // its texels of alpha 0 leave the copy as it is and are passed over by the alpha test.
    CopyScreenTexture(sceneTexture, compositeTexture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    // Swaps only the colour attachment. The scene's depth may still be attached, hence depth test
    // and depth writes go off for the full-screen quad.
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB,
                              compositeTexture, 0);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, kMenuWidth, 0, kMenuHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    // The 2D target is switched off while the rectangle target is in use and comes back on below,
    // since the other drawing expects it.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    SampleNearest(transparentTexture, true);   // texel for pixel
    DrawRectangleOverView(transparentTexture, width, height);
    SampleNearest(transparentTexture, false);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

GaragePreset GaragePresetFor(int32_t screen)
{
    for (const PresetEntry& e : kPresets)
        if (e.screen == screen) return e.view;
    return kDefaultPreset;
}

// A model outside 0 to 14 returns a zeroed style with has false, which the callers check before
// using the colour or the pulse.
UnderglowStyle UnderglowStyleFor(int32_t model)
{
    UnderglowStyle s{};
    if (model < 0 || model > 14) return s;
    s.has = true;
    s.r = kUnderglowColours[model][0];
    s.g = kUnderglowColours[model][1];
    s.b = kUnderglowColours[model][2];
    if (model <= 3) {
        s.frequency = 8, s.amplitude = 0.5f, s.base = 0.5f;
    } else if (model <= 6) {
        s.frequency = 5, s.amplitude = 0.5f, s.base = 0.5f;
    } else if (model <= 9) {
        s.frequency = 12, s.amplitude = 0.25f, s.base = 0.75f;
    } else if (model <= 12) {
        // This pulse would swing from 0.2 to 1.2; UnderglowAlpha clamps it, so the glow rests at
        // full strength for part of each cycle.
        s.frequency = 7, s.amplitude = 0.5f, s.base = 0.7f;
    } else {
        s.frequency = 10, s.amplitude = 0.5f, s.base = 0.5f;
    }
    return s;
}

float UnderglowAlpha(int32_t model, float clock)
{
    const UnderglowStyle s = UnderglowStyleFor(model);
    if (!s.has) return 0.0f;
    // For models 7 to 9 this runs between 0.5 and 1, so their glow never goes out.
    return Clamp(s.base + s.amplitude * std::sin(s.frequency * clock), 0.0f, 1.0f);
}

void OrbitGarageCameraByMouse()
{
    const float dt = dt100.load();
    // Zooming waits until the screen has nearly faded in and no change of screen is pending;
    // turning does not wait.
    const bool settled = screenFade >= 0.95f && currentScreen.load() == requestedScreen.load();
    if (leftButtonDown && garageDragAllowed && settled) garageZoom = std::fmax(garageZoom - kZoomRate * dt, 0.0f);
    if (rightButtonDown && settled) garageZoom = std::fmin(garageZoom + kZoomRate * dt, kGarageZoomMax);
    if (leftButtonDown || rightButtonDown) {
        // The stored button position doubles as the last cursor position. It is overwritten on
        // each axis after use, so a movement counts once.
        ScreenPoint& previous = buttonEventPos[0];
        // A move of 50 pixels to the right takes 0.5 off the yaw velocity, and the clamp stops it
        // at -1 however fast the mouse goes.
        garageYawVelocity = Clamp(garageYawVelocity - 0.01f * static_cast<float>(menuCursorX - previous.x), -1, 1);
        previous.x = menuCursorX;
        garagePitchVelocity =
            Clamp(garagePitchVelocity + 0.0075f * static_cast<float>(menuCursorY - previous.y), -1, 1);
        previous.y = menuCursorY;
    }
    garagePitchVelocity = DecayVelocity(garagePitchVelocity, dt);
    garageYawVelocity = DecayVelocity(garageYawVelocity, dt);
    garagePitch = Clamp(garagePitch + kOrbitTurnRate * garagePitchVelocity * dt, kGaragePitchMin, kGaragePitchMax);
    // Yaw is not limited here and may leave 0 to 360; MoveGarageCameraToPreset brings it back by
    // one turn.
    garageYaw += kOrbitTurnRate * garageYawVelocity * dt;
    garageDragAllowed = 1;
}

// One step of the glide. Yaw leads: its remaining distance sets the speed, and pitch and zoom are
// paced so that they arrive with it.
void MoveGarageCameraToPreset(int32_t screen)
{
    const GaragePreset target = GaragePresetFor(screen);
    const float tp = target.pitch, ty = target.yaw, tz = target.zoom;
    const float dt = dt100.load();
    float y = garageYaw, p = garagePitch, z = garageZoom;

    // Brings yaw back by a single turn, such as 400 to 40 or -30 to 330, so that the distances
    // below compare like with like.
    if (y > 360.0f)
        y -= 360.0f;
    else if (y < 0.0f)
        y += 360.0f;
    const float d0 = y - ty;

    float s, r;
    if (std::fabs(d0) > 180.0f) {
        // The short way crosses 0/360: a negative speed turns the other way round.
        const float d = ty < y ? std::fabs(y - 360.0f - ty) : std::fabs(y + 360.0f - ty);
        // From 350 to 10 the short way is 20, so s is -20. The subtraction for y > ty below then
        // adds 1.2 degrees per unit of dt, and the wrap above takes over once 360 is passed.
        s = -d;
        // Degrees of pitch per degree of yaw, so that both finish together.
        r = std::fabs(p - tp) / d;
    } else if (d0 != 0.0f) {
        s = std::fabs(d0);
        r = std::fabs(p - tp) / std::fabs(d0);
    } else {
        // With no yaw left there is nothing to divide by; the branch for d0 == 0 below moves pitch
        // and zoom instead.
        s = 0.0f;
        r = 0.0f;
    }
    // Limits the size of the speed but keeps its sign, which carries the turning direction.
    if (s != 0.0f) s = std::copysign(Clamp(std::fabs(s), kGlideSpeedMin, kGlideSpeedMax), s);

    if (y < ty)
        y += s * kGlideRate * dt;
    else if (y > ty)
        y -= s * kGlideRate * dt;
    const float d1 = y - ty;
    // The gap changing sign means this step went past the target, so everything snaps to the
    // preset. Landing exactly on it gives a product of 0, and the next call settles pitch and
    // zoom.
    const bool passed = d0 * d1 < 0.0f;
    if (passed) y = ty;

    if (passed) {
        p = tp;
        z = tz;
    } else if (d0 == 0.0f) {
        // Already facing the preset: pitch and zoom settle at the least glide speed.
        p = MoveTowards(p, tp, kGlideSpeedMin * kGlideRate * dt);
        z = MoveTowards(z, tz, kGlideSpeedMin * kGlideRate * dt);
    } else {
        p = MoveTowards(p, tp, std::fabs(s) * r * kGlideRate * dt);
        const float yawLeft = std::fabs(y - ty);
        // Spreads the remaining zoom over the yaw still to go; the check avoids dividing by zero
        // when the yaw has just arrived.
        if (yawLeft > 0.0f) z = MoveTowards(z, tz, std::fabs(z - tz) / yawLeft * std::fabs(s) * kGlideRate * dt);
    }
    garageYaw = y;
    garagePitch = Clamp(p, kGaragePitchMin, kGaragePitchMax);
    garageZoom = Clamp(z, 0.0f, kGarageZoomMax);
}

// Dragging takes precedence. The glide runs only while no screen change is pending and
// carSwitchFade is below 1; otherwise the camera keeps its place.
void ControlGarageCamera()
{
    if (clickLatch)
        OrbitGarageCameraByMouse();
    else if (requestedScreen.load() == currentScreen.load() && carSwitchFade < 1.0f)
        MoveGarageCameraToPreset(currentScreen.load());
}

void PlaceGarageCamera()
{
    neV3 eye;
    // The eye starts on the -z side and zoom pulls it back, so a zoom of 2 gives z = -13.5.
    eye.Set(0.0f, -0.85f, -11.5f - garageZoom);
    // Pitch goes before yaw: the eye is first raised while it still lies on the z axis, then
    // carried round the car at that height.
    RotateAboutX(&eye, garagePitch / kRadianDegrees);
    RotateAboutY(&eye, garageYaw / kRadianDegrees);
    cameraEye = eye;

    neV3 dir;
    dir.Set(-eye.X(), -eye.Y() - 6.5f, -eye.Z());
    const float length = std::sqrt(dir.X() * dir.X() + dir.Y() * dir.Y() + dir.Z() * dir.Z());
    if (length > 0.0f) dir.Set(dir.X() / length, dir.Y() / length, dir.Z() / length);

    // Each sway is a sine inside a sine and stays within 0.085 radians, about 4.9 degrees. The
    // different rates keep the two axes from moving in step.
    garageSwayClock += 0.01f * dt100.load();
    const float t = garageSwayClock;
    RotateAboutX(&dir, std::sin(kPi * std::sin(0.8f * t)) * 0.085f);
    RotateAboutZ(&dir, std::sin(kPi * std::sin(0.55f * t)) * 0.085f);
    cameraDir = dir;
}

// Draws one garage frame: camera, reflection map, opaque layer, transparent layer, composite,
// bloom. Each stage reads what the one before it left in a texture or depth buffer, so the order
// is fixed.
void RenderGarageScene()
{
    const DisplayMode* mode = DisplayModeByIndex(resolutionIndex);
    const int width = mode ? mode->width : screenWidth;
    const int height = mode ? mode->height : screenHeight;
    const bool msaa = msaaSamples > 0 && msaaFramebuffer != 0;

    ControlGarageCamera();
    PlaceGarageCamera();
    garageUnderglowAlpha = UnderglowAlpha(previewCar.model, animationClock.load());
    // Made before the layers because they sample reflectionTexture on unit 1.
    RenderReflectionMap(0);

    // Opaque layer: wheels, body, trees, room and sky.
    BindLayerTarget(msaa, sceneTexture);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The full Light program must be current before the three zeros below are sent, as they go to
    // whichever program is in use.
    UseFullProgram(ProgramKindLight);
    SelectNearestLights();
    SendFloat(lightUniforms.lightNow, 0.0f);
    SendFloat(lightUniforms.glassNow, 0.0f);
    SendFloat(lightUniforms.glassAlpha, 0.0f);
    SetUnitTexture(GL_TEXTURE2_ARB, true, bmpTextures[1]);
    SetUnitTexture(GL_TEXTURE1_ARB, true, reflectionTexture);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);

    const int slotModel = carSlotModel[0];
    // A slot without a valid model gets a default record, so the table is not read out of range.
    const AxleRecord axle = slotModel >= 0 && slotModel < kCarModelCount ? carAxleTable[slotModel] : AxleRecord{};
    DrawWheels(axle);
    DrawBody();
    DrawTreesAndRoom();
    DrawSky();
    if (msaa) ResolveInto(sceneTexture, width, height);

    // Transparent layer over the kept depth.
    BindLayerTarget(msaa, transparentTexture);
    // Clears colour only; the opaque layer's depth must survive so that the car and room hide the
    // glass and floor behind them.
    glClear(GL_COLOR_BUFFER_BIT);
    DrawTransparentLayer();
    if (msaa) ResolveInto(transparentTexture, width, height);

    // The leftover units off before the screen-size passes.
    SetUnitTexture(GL_TEXTURE2_ARB, false, 0);
    SetUnitTexture(GL_TEXTURE1_ARB, false, 0);
    Composite(width, height);

    // The bloom, as in the race: the bright pass blurs down the reduction itself.
    RunPostProcessPass(2, compositeTexture, postDownsampleTexture, 0);
    RunPostProcessPass(3, postDownsampleTexture, postTextureA, 1);
    RunPostProcessPass(2, postTextureA, postTextureB, 2);
    // postTextureA is reused as the last target, which works because its earlier content has
    // already been read into postTextureB.
    RunPostProcessPass(2, postTextureB, postTextureA, 3);

    // Leaves the window's framebuffer bound, sized and cleared; the finished picture stays in the
    // textures and is not drawn to the window here.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    SetViewportAndProjection(width, height);
    glClear(GL_COLOR_BUFFER_BIT);
}
