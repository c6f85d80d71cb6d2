// The game started as the shell starts it, with the renderer (a 1024 x 768 window under Xvfb, both GL
// contexts, the sound set and the worker's start-up load), a race loaded through the worker's pass,
// and single-thread race frames: the worker's step, then the real race frame. Read-back helpers.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../races/race_session.h"
#include "render/camera.h"
#include "render/particles.h"
#include "render/postprocess.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "../support/png_writer.h"
#include "../support/renderer_game.h"

namespace scene {

constexpr int kWidth = testgame::kWidth;
constexpr int kHeight = testgame::kHeight;

struct SceneGame {
    bool ok = false;
    std::string error;
};

// The multisample count the first start asks for; later starts get the same game.
inline int32_t& WantedSamples()
{
    static int32_t samples = 0;
    return samples;
}

inline SceneGame& StartSceneGame()
{
    static SceneGame state;
    if (state.ok && testgame::GameOpenedBy("scene")) return state;
    state = SceneGame();
    if (!races::HaveBase()) {
        state.error = "no generated base/";
        return state;
    }
    state.ok = testgame::StartRendererGame("scene", WantedSamples(), ScreenMainMenu, &state.error);
    return state;
}

#define REQUIRE_SCENE_GAME()                                        \
    do {                                                            \
        const ::scene::SceneGame& game = ::scene::StartSceneGame(); \
        if (!game.ok) GTEST_SKIP() << game.error;                   \
    } while (0)


// The race camera's sway clock and up vector as the program starts: the game carries both from one
// race to the next, so the third race of a process would look along another heading.
inline void RenewRaceCamera()
{
    cameraSwayClock = 0.0f;
    simCameraUp = neV3();
}

// Loads a race from the chosen route with the shipped picture settings, and the particles and race
// camera as the program's first race finds them; the main context is current again afterwards.
inline bool LoadRace(int race, int traffic = 0)
{
    // The particle systems as the renderer start-up makes them: the game keeps its emitters from one
    // race to the next and moves them on in every frame it draws, so a race loaded by a test would
    // otherwise show the checkpoint columns and exhaust plumes of every frame the tests before it drew.
    if (LoadParticleEffects() != 0) return false;
    RenewRaceCamera();
    races::RaceSetup setup;
    setup.race = race;
    setup.traffic = traffic;
    motionBlur = 0;
    blurSmoke = 1;
    carReflection = 2;
    const bool ok = races::LoadAndStartRace(setup);
    SysMakeCurrent(mainRc);
    return ok;
}

inline void UnloadRace()
{
    races::UnloadRace();
    SysMakeCurrent(mainRc);
}

// One step of the worker, then the race frame (single thread, fixed frame clock).
inline void StepAndDraw()
{
    SysTestAdvanceClock(races::frameMs);
    RunWorkerPass();
    RenderRaceFrame();
}

// The RGBA8 pixels of a texture or the window (rows bottom-up).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
    // Mean of channel c over the box x0..x1, y0..y1 (ends exclusive).
    double Mean(int x0, int y0, int x1, int y1, int c) const
    {
        double sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) sum += At(x, y)[c];
        return sum / ((x1 - x0) * (y1 - y0));
    }
    double Brightness(int x0, int y0, int x1, int y1) const
    {
        return (Mean(x0, y0, x1, y1, 0) + Mean(x0, y0, x1, y1, 1) + Mean(x0, y0, x1, y1, 2)) / 3.0;
    }
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && rgba == o.rgba; }
};

inline Picture ReadTexture(uint32_t texture, uint32_t target, int width, int height)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, target, texture, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return p;
}

inline Picture ReadScreenTexture(uint32_t texture)
{
    return ReadTexture(texture, GL_TEXTURE_RECTANGLE_ARB, kWidth, kHeight);
}

// The shown frame: what the HUD put in the window's back buffer.
inline Picture ReadWindow()
{
    Picture p;
    p.width = kWidth;
    p.height = kHeight;
    p.rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

// Writes a picture as an RGB PNG; false when the file cannot be written.
inline bool WritePng(const Picture& p, const std::string& path)
{
    return testpng::WritePng(path, p.width, p.height, p.rgba.data(), 4, true);
}

}  // namespace scene
