// Shared by the frame benchmark and the picture check: the game started with the multisample buffers,
// the picture settings of a case, the copies the test driver reads, and what a menu frame shows of
// the garage.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "render/garage.h"
#include "render/postprocess.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "tests/races/race_session.h"
#include "tests/scene/scene_fixture.h"

namespace frames {

// The multisample count the driver gave for anti-aliasing 8 (it offers what it has).
inline int32_t offeredSamples = 0;

inline bool StartGame()
{
    scene::WantedSamples() = 8;
    static const bool started = [] {
        const bool ok = scene::StartSceneGame().ok;
        offeredSamples = msaaSamples;
        msaaSamples = 0;
        return ok;
    }();
    return started;
}

// The shipped settings words, or every effect at its best (anti-aliasing, motion blur, smoke, the
// buildings in the reflection map). The traffic setting is chosen when a race is loaded.
inline void UsePictureSettings(bool everyEffect)
{
    const int32_t* w = kBuiltInSettingsWords;
    carReflection = everyEffect ? 2 : w[2];
    motionBlur = everyEffect ? 1 : w[8];
    blurSmoke = everyEffect ? 1 : w[9];
    msaaSamples = everyEffect ? offeredSamples : 0;
}

inline int32_t TrafficSetting(bool everyEffect) { return everyEffect ? 2 : kBuiltInSettingsWords[7]; }

// The frame's copies of the step it drew, which is all the test driver looks at.
inline void CopiesOfTheDrawnFrame(races::FrameCopies& copies)
{
    for (int i = 0; i < MaxRaceCars; i++) {
        copies.carMatrix[i] = *raceCarMatrixDraws[i];
        copies.status[i] = raceStatusDraw[i];
    }
}

// What a menu frame shows behind its widgets: the garage's composite with the bloom added.
inline void ShowGarageComposite()
{
    const DisplayMode size = RaceFrameSize();
    PushScreenView();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE_ARB);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, compositeTexture);
    DrawScreenQuad(static_cast<float>(size.width), static_cast<float>(size.height));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 0.15f);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, postTextureA);
    DrawScreenQuad(static_cast<float>(glowTextureSize[0]), static_cast<float>(glowTextureSize[1]));
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    PopScreenView();
}

}  // namespace frames
