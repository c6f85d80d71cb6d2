// The game window opened for real under Xvfb (1024 x 768, the post size 256 x 192), which runs the
// renderer start-up; the start-up's hooks, the window and the test platform are put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/screens.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "shell/settings.h"
#include "shell/shell.h"

// What the exit hook throws in place of ending the process.
struct ProcessExit {
    int code;
};

inline void ThrowProcessExit(int code)
{
    throw ProcessExit{code};
}

class RendererWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SysTestReset();
        SysTestSetWindowless(false);
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        frameCallees = DefaultFrameCallees();
        rendererHooks = DefaultRendererHooks();
        rendererHooks.exitProcess = ThrowProcessExit;
        screenWidth = 1024;
        screenHeight = 768;
        glowTextureSize[0] = 256;
        glowTextureSize[1] = 192;
        antiAliasSamples = 0;
    }
    void TearDown() override
    {
        if (SysWindowExists())
            CloseGameWindow();
        SysShutdownVideo();
        rendererHooks = DefaultRendererHooks();
        SysTestFailAt("");
    }

    // Opens the window and runs the renderer start-up; false when the start-up failed.
    bool Open()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        return OpenGameWindow("Vortaline", screenWidth, screenHeight, 32, true);
    }

    static std::vector<SysRecordedMessage> Messages()
    {
        std::vector<SysRecordedMessage> out;
        for (int i = 0; i < SysTestMessageCount(); ++i)
            out.push_back(SysTestMessage(i));
        return out;
    }
};

#define REQUIRE_DISPLAY()                                                          \
    do {                                                                           \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run"; \
    } while (0)
