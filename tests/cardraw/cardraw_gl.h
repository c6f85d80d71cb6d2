// The game window opened for real under Xvfb (the renderer start-up with its programs and fixed
// textures), the worker's start-up load run on this thread (textures, tables, car slot 0, traffic,
// prop and wheel-support models), a 160 x 120 view with a fixed camera, and pixel read-back.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <filesystem>

#include "assets/route.h"
#include "assets/scene.h"
#include "assets/texture.h"
#include "frontend/career.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "render/camera.h"
#include "render/cardraw.h"
#include "render/raceframe.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "render/shadows.h"
#include "render/trafficdraw.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sim/racecar.h"
#include "sim/traffic.h"

namespace cardrawtest {

constexpr int kViewW = 160;
constexpr int kViewH = 120;

struct Pixels {
    unsigned char rgba[kViewW * kViewH * 4];
    const unsigned char* At(int x, int y) const { return rgba + 4 * (y * kViewW + x); }
    // Sum of one channel over the columns x0..x1 - 1 and rows y0..y1 - 1.
    long Sum(int channel, int x0 = 0, int x1 = kViewW, int y0 = 0, int y1 = kViewH) const
    {
        long s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) s += At(x, y)[channel];
        return s;
    }
    // Pixels whose alpha is above 0 (drawn by an opaque piece) in the given columns and rows.
    int Covered(int x0 = 0, int x1 = kViewW, int y0 = 0, int y1 = kViewH) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y)[3] > 0;
        return n;
    }
};

inline Pixels ReadView()
{
    Pixels p;
    glFinish();
    glReadPixels(0, 0, kViewW, kViewH, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba);
    return p;
}

class CarDrawGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY") || !std::filesystem::exists("base/cars/16/car.sbm")) return;
        SysTestReset();
        SysTestSetWindowless(false);
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        frameCallees = DefaultFrameCallees();
        rendererHooks = DefaultRendererHooks();
        screenWidth = 1024;
        screenHeight = 768;
        glowTextureSize[0] = 256;
        glowTextureSize[1] = 192;
        antiAliasSamples = 0;
        musicOn = 0;
        if (!OpenGameWindow("Vortaline", screenWidth, screenHeight, 32, true)) return;
        RunStartupLoad();
        LoadCarLightPositions();
        ready = true;
    }
    static void TearDownTestSuite()
    {
        if (SysWindowExists()) CloseGameWindow();
        SysShutdownVideo();
        rendererHooks = DefaultRendererHooks();
        ready = false;
    }

    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
        if (!std::filesystem::exists("base/cars/16/car.sbm")) GTEST_SKIP() << "no generated base/";
        ASSERT_TRUE(ready) << "window or start-up load failed";
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        currentScreen = ScreenRace;
        cityTraffic = 0;
        trafficCarCount = 0;
        renderFrameStep = 0.0f;
        // Every race car parked far below the view with its lamps off, model 0, wheels at rest.
        for (int i = 0; i < MaxRaceCars; ++i) {
            RaceCar& car = raceCars[i];
            car.index = i;
            car.model = 0;
            car.headlightLevel = car.brakeLights = car.reverseLights = car.brakeLight = 0.0f;
            car.steerAngle = 0.0f;
            for (int w = 0; w < 4; ++w) {
                car.wheelDropDraw[w] = 1.0f;
                car.wheelSpinDraw[w] = 0.0f;
            }
            car.leanXDraw = car.leanZDraw = car.leanBoostDraw = 0.0f;
            PlaceRacer(i, 0.0f, -500.0f, 0.0f);
        }
        for (int i = 0; i < kTrafficCarRecords; ++i) {
            TrafficCar& car = trafficCars[i];
            car.model = 0;
            car.variant = 0;
            car.headlightLevel = car.leftLamp = car.rightLamp = 0.0f;
            car.steer = 0.0f;
            for (int w = 0; w < 4; ++w) {
                car.wheelDrop[w] = 1.0f;
                car.wheelSpin[w] = 0.0f;
            }
            PlaceTraffic(i, 0.0f, -500.0f, 0.0f);
        }
    }
    void TearDown() override
    {
        if (ready) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }

    static void PlaceRacer(int i, float x, float y, float z) { *raceCarMatrixDraws[i] = Placed(x, y, z); }
    static void PlaceTraffic(int i, float x, float y, float z) { *trafficCarMatrixDraws[i] = Placed(x, y, z); }
    static Matrix4 Placed(float x, float y, float z)
    {
        Matrix4 m;
        m.m[12] = x;
        m.m[13] = y;
        m.m[14] = z;
        return m;
    }

    // Loads car model `model` into race slot `slot` (the slot's models follow raceCars[slot].model).
    static void LoadRacer(int slot, int model)
    {
        raceCars[slot].model = model;
        LoadCarSlotModels(slot);
    }

    // The view: 160 x 120 at the window's corner, cleared to transparent black, depth test and culling
    // on as the scene leaves them, the camera at eye looking at target.
    static void View(float ex, float ey, float ez, float tx, float ty, float tz)
    {
        glViewport(0, 0, kViewW, kViewH);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(50.0, double(kViewW) / kViewH, 0.5, 300.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(ex, ey, ez, tx, ty, tz, 0, 1, 0);
        cameraEye.Set(ex, ey, ez);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        glActiveTextureARB(GL_TEXTURE0_ARB);
        glEnable(GL_TEXTURE_2D);
    }

    // After a lit car pass: fixed function, units 2 and 1 off, unit 0 on and active.
    static void ExpectLitPassEnded()
    {
        GLint program = -1, active = 0;
        program = static_cast<GLint>(glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
        EXPECT_EQ(program, 0);
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        EXPECT_EQ(active, GL_TEXTURE0_ARB);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE2_ARB}) {
            glActiveTextureARB(unit);
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit - GL_TEXTURE0_ARB;
        }
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }

    static void ExpectDepthWritesOnBlendOff()
    {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }

    static inline bool ready = false;
};

}  // namespace cardrawtest
