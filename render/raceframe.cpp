// The race frame: the step's render copies, the hand-over, the scene, motion blur, bloom and HUD.
#include "render/raceframe.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "hud/racehud.h"
#include "render/camera.h"
#include "render/cardraw.h"
#include "render/exhaust.h"
#include "render/lights.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "render/repaint.h"
#include "render/scenepass.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/tyremarks.h"

// Draws one race frame on the main thread from copies of the simulation step's values.
// RenderRaceFrame first takes the snapshot and places the headlight, then flips renderStepToggle
// to let the worker go on, so code after the flip must read the Draw copies and not the Step
// originals. The scene ends up in compositeTexture, is copied to sceneTexture and gets the motion
// blur blended over it there. The bloom passes then reduce that picture into postTextureA, and
// DrawHud finishes the frame in the window.
Matrix4 trafficCarMatrixDraw0, trafficCarMatrixDraw1, trafficCarMatrixDraw2, trafficCarMatrixDraw3;
// Indexed in step with trafficCarMatrixSteps, so the snapshot can copy slot by slot.
Matrix4* const trafficCarMatrixDraws[kMaxTrafficMatrices] = {&trafficCarMatrixDraw0, &trafficCarMatrixDraw1,
                                                               &trafficCarMatrixDraw2, &trafficCarMatrixDraw3};
int32_t visibleCells[kMaxCellList];
float visibleCellDistanceSq[kMaxCellList];
int32_t visibleCellCount = 0;
int32_t reflectionCells[kMaxCellList];
int32_t reflectionCellCount = 0;

namespace {

void CopyCarDrawFields(RaceCar& car)
{
    car.leanXDraw = car.leanXStep;
    car.leanZDraw = car.leanZStep;
    car.leanBoostDraw = car.leanBoostStep;
    car.speedBlendDraw = car.speedBlendStep;
    car.nitroGlowDraw = car.nitroGlowStep;
    car.respawnCooldownDraw = car.respawnCooldownStep;
    std::memcpy(car.wheelDropDraw, car.wheelDropStep, sizeof car.wheelDropDraw);
    std::memcpy(car.wheelSpinDraw, car.wheelSpinStep, sizeof car.wheelSpinDraw);
    std::memcpy(car.skidHeadDraw, car.skidHeadStep, sizeof car.skidHeadDraw);
    car.velocityDraw = car.velocityStep;
}


}  // namespace

void TakeRaceSnapshot()
{
    // The clamp keeps the copies inside the arrays, and keeps a negative count from turning into a
    // huge unsigned size in memcpy.
    const int32_t cells = std::clamp(stepVisibleCellCount, 0, kMaxCellList);
    std::memcpy(visibleCells, stepVisibleCells, sizeof(int32_t) * cells);
    std::memcpy(visibleCellDistanceSq, stepVisibleCellDistanceSq, sizeof(float) * cells);
    visibleCellCount = cells;
    const int32_t reflection = std::clamp(stepReflectionCellCount, 0, kMaxCellList);
    std::memcpy(reflectionCells, stepReflectionCells, sizeof(int32_t) * reflection);
    reflectionCellCount = reflection;

    TakeCameraSnapshot();   // camera vectors, the race cars' draw matrices, renderFrameStep
    for (int i = 0; i < kMaxTrafficMatrices; i++) *trafficCarMatrixDraws[i] = *trafficCarMatrixSteps[i];
    // Every car slot is copied, whether or not a car is racing in it. A new Step and Draw pair has
    // to be added to CopyCarDrawFields, or its Draw value never changes here.
    for (int i = 0; i < MaxRaceCars; i++) CopyCarDrawFields(raceCars[i]);

    CopyWorldPropsDraw();
    SnapshotTyreEffects();
    TakeRaceStatusSnapshot();
    TakeExhaustSnapshot();
    TakeCarDrawSnapshot();  // the cars' lamp, steering and wheel values, the animation clock
}

void PlacePlayerHeadlight()
{
    const Matrix4& m = raceCarMatrixDraw0;
    neV3 axis;
    axis.Set(m.m[0], m.m[1], m.m[2]);
    const float length = VecLength(axis);
    // A matrix with a zero first axis would mean dividing by zero, so the beam then points along
    // world x.
    Vec3 dir = length > 0.0f ? Vec3(m.m[0] / length, m.m[1] / length, m.m[2] / length) : Vec3(1.0f, 0.0f, 0.0f);
    playerHeadlightPoint = Vec3(m.m[12] + 2.5f * dir.x, m.m[13] + 2.5f * dir.y, m.m[14] + 2.5f * dir.z);
    // The lamp point above uses the untilted axis; only the beam is lowered. For a level car (1,
    // 0, 0) becomes (1, -0.1, 0), about 5.7 degrees down, and is made unit length again.
    dir.y -= 0.1f;
    dir.Normalize();
    playerHeadlightDirection = dir;
}

void RenderRaceFrame()
{
    // Both calls must stay ahead of the toggle. Its release store orders the copying before the
    // flip, so a worker that acquires the new value cannot overwrite step values still being read.
    TakeRaceSnapshot();
    PlacePlayerHeadlight();
    // From here the worker runs the next step; the frame reads only its copies.
    renderStepToggle.store(renderStepToggle.load(std::memory_order_relaxed) ^ 1u, std::memory_order_release);

    const DisplayMode size = RaceFrameSize();
    SetViewportAndProjection(size.width, size.height);
    RenderReflectionMap(1);

    // The scene binds and clears its own targets; the window's buffer is cleared once below.
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    UpdateCamera(0, 1);
    SelectNearestLights();
    RenderRaceScene();

    // The HUD covers every pixel of the window with the frame; only its depth needs clearing.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);

    const bool blur = motionBlur == 1;
    if (blur) {
        // The first pass reduces the full-size composite to the post size while blurring it, and
        // the second blurs that small picture again.
        RunPostProcessPass(ProgramKindRadialBlur, compositeTexture, postTextureA, 0);
        RunPostProcessPass(ProgramKindRadialBlur, postTextureA, postTextureB, 1);
        // Each pass ends with rectangle texturing off, and the quad below needs it on.
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_RECTANGLE_ARB);
    }

    // The composite, with the motion blur over it, into sceneTexture.
    CopyScreenTexture(compositeTexture, sceneTexture);
    if (blur) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, sceneTexture, 0);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, sceneDepthBuffer);
        PushScreenView();
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The speed blend is the opacity of the blurred picture: at 0 the sharp frame stays as it
        // is, at 0.5 both count equally, and at 1 the blur replaces it.
        glColor4f(1.0f, 1.0f, 1.0f, raceCars[0].speedBlendDraw);
        glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureB);
        // The texture coordinates span the post-size picture while the quad covers the whole view,
        // so the picture is stretched to the frame size; the viewport is the one the last pass
        // left.
        DrawScreenQuad(static_cast<float>(glowTextureSize[0]), static_cast<float>(glowTextureSize[1]));
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        PopScreenView();
        glLoadIdentity();
    }
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);

    // Bloom, ending in postTextureA; the bright pass blurs down the reduction itself.
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    // The post textures can be reused now that the motion blur is already in sceneTexture. Each
    // pass writes a texture other than its source, because sampling the texture being drawn into
    // is undefined in GL. The bright pass blurs vertically, then kind 2 horizontally and kind 3
    // vertically again.
    RunPostProcessPass(ProgramKindBlur, sceneTexture, postDownsampleTexture, 0);
    RunPostProcessPass(ProgramKindHdr, postDownsampleTexture, postTextureA, 1);
    RunPostProcessPass(ProgramKindBlur, postTextureA, postTextureB, 2);
    RunPostProcessPass(ProgramKindBlur, postTextureB, postTextureA, 3);

    glEnable(GL_TEXTURE_2D);
    DrawHud();
}

void PrepareRaceFrames()
{
    PrepareRaceCarBuilds();
    PrepareRaceWorldBuilds();
    ReleasePaintStorage();
}
