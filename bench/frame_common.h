// Shared by the frame benchmarks and the picture check: the game started with the multisample buffers,
// the picture settings of a case, the copies the test driver reads, a race driven past its countdown,
// and the garage frame behind the menus.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <time.h>

#include <cstdint>
#include <memory>

#include "render/garage.h"
#include "render/postprocess.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/scenepass.h"
#include "shell/settings.h"
#include "tests/races/race_session.h"
#include "tests/scene/scene_fixture.h"

namespace frames {

inline double Seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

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

// The game started for a benchmark, or the benchmark skipped with the reason.
inline bool StartOrSkip(benchmark::State& state)
{
    if (!StartGame()) state.SkipWithError(scene::StartSceneGame().error.c_str());
    return StartGame();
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

// A race of the case loaded and driven by the test driver through its countdown (undrawn), then for
// 30 drawn frames; each Step drives one more step of the worker. Null when the race does not load.
struct DrivenRace {
    std::unique_ptr<races::RaceRun> run;
    races::FrameCopies copies;

    void Step()
    {
        run->driver.Drive(copies);
        SysTestAdvanceClock(races::frameMs);
        RunWorkerPass();
    }
    void Draw()
    {
        RenderRaceFrame();
        CopiesOfTheDrawnFrame(copies);
    }
};

// prepareBuilds: the race prepared as the race-loading screen prepares it before the hand-over;
// drawnFrames: the frames drawn before the race is handed back.
inline std::unique_ptr<DrivenRace> StartDrivenRace(int race, bool everyEffect, bool prepareBuilds = true,
                                                   int drawnFrames = 30)
{
    races::RaceSetup setup;
    setup.race = race;
    setup.traffic = TrafficSetting(everyEffect);
    setup.seed = 3;
    setup.sound = false;
    if (!races::LoadAndStartRace(setup)) return nullptr;
    SysMakeCurrent(mainRc);
    UsePictureSettings(everyEffect);
    if (prepareBuilds) PrepareRaceFrames();
    auto r = std::make_unique<DrivenRace>();
    r->run = std::make_unique<races::RaceRun>();
    r->run->RunUntil(12.0f, [] { return !raceCountdown.load(); });
    r->copies = r->run->copies;
    for (int i = 0; i < drawnFrames; i++) {
        r->Step();
        r->Draw();
    }
    return r;
}

inline void EndDrivenRace()
{
    scene::UnloadRace();
    races::TestDriver::Press(false, false, false, false);
    UsePictureSettings(false);
}

// The garage behind a front-end screen with the shipped settings: the camera glides to the screen's
// view over GarageFrame's first frames.
inline void ShowScreenGarage(int32_t screen)
{
    UsePictureSettings(false);
    currentScreen = requestedScreen = screen;
    clickLatch = 0;
    carSwitchFade = 0.0f;
}

inline void GarageFrame()
{
    SysTestAdvanceClock(races::frameMs);
    ReadFrameClock();
    SetViewportAndProjection(scene::kWidth, scene::kHeight);
    RenderGarageScene();
    ShowGarageComposite();
}

}  // namespace frames
