// The real window under Xvfb: two contexts that share textures across threads, and every failure
// of the window's creation reported with its message and without a crash.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "assets/texture.h"
#include "shell_test_support.h"

namespace {

// Takes the place of the renderer's start-up in the failure table; OpenGameWindow treats the 0 as
// a failed start.
int32_t RendererFails() { return 0; }

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        // The only display mode on offer: the 1024 x 768 opens find it, and the 1920 x 1200 one is
        // refused.
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
    }
    void TearDown() override
    {
        // Covers a test that an ASSERT ended before its own CloseGameWindow; after a failed open
        // there is no window to close.
        if (SysWindowExists())
            CloseGameWindow();
        SysTestFailAt("");
    }
};

TEST_F(GameWindow, ATextureMadeOnTheWorkersContextIsVisibleOnTheMainOne)
{
    ASSERT_TRUE(OpenGameWindow("Vortaline", 1024, 768, 32, true));
    EXPECT_EQ(SysTestMessageCount(), 0);
    ASSERT_NE(mainRc, nullptr);
    ASSERT_NE(loaderRc, nullptr);

    GLuint name = 0;
    std::thread worker([&name] {
        // An ASSERT here leaves only the lambda, not the test. The name then stays 0, which the
        // check after the join catches.
        ASSERT_TRUE(SysMakeCurrent(loaderRc));
        const unsigned char texels[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 6};
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        // Completes the upload before the other context uses the texture; without it the main
        // thread could read texels that are not there yet.
        glFinish();
        // A context can be current on one thread at a time, so the worker lets go of it before it
        // ends and the window can release it.
        SysMakeCurrent(nullptr);
    });
    worker.join();

    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    unsigned char back[16] = {};
    // Binding again after the join is what makes the other context's changes to a shared object
    // visible here.
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    // Bytes 0 and 5 are the red of the first texel and the green of the second; 12 and 15 are the
    // ends of the fourth, whose values differ per channel and so show a wrong order.
    EXPECT_EQ(back[0], 255);
    EXPECT_EQ(back[5], 255);
    EXPECT_EQ(back[12], 9);
    EXPECT_EQ(back[15], 6);
    glDeleteTextures(1, &name);

    CloseGameWindow();
    EXPECT_FALSE(SysWindowExists());
    EXPECT_EQ(mainRc, nullptr);
    EXPECT_EQ(SysTestMessageCount(), 0);  // a clean release shows nothing
}

// A window opened again in the same process starts its GL names afresh: the texture sets of the
// window before must not be deleted through their old names, which now name the new window's own.
TEST_F(GameWindow, AWindowOpenedAgainKeepsTheTexturesItMade)
{
    if (!std::filesystem::exists("base/textures/tex00.bmp")) GTEST_SKIP() << "no generated base/";
    ASSERT_TRUE(OpenGameWindow("Vortaline", 1024, 768, 32, true));
    ASSERT_EQ(LoadBmpTextureSet(), 1);
    CloseGameWindow();
    // GL ignores the name 0 on deletion, so a zeroed set leaves the next load nothing stale to
    // delete.
    auto zero = [](GLuint name) { return name == 0; };
    EXPECT_TRUE(std::all_of(std::begin(bmpTextures), std::end(bmpTextures), zero));
    EXPECT_TRUE(std::all_of(std::begin(menuBmpTextures), std::end(menuBmpTextures), zero));

    ASSERT_TRUE(OpenGameWindow("Vortaline", 1024, 768, 32, true));
    // Made before the set is loaded again, so it can receive a name that the first window's set
    // had used. The bind matters too: glIsTexture is false for a name that was generated but never
    // bound.
    GLuint own = 0;
    glGenTextures(1, &own);
    glBindTexture(GL_TEXTURE_2D, own);
    const unsigned char texel[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    ASSERT_EQ(LoadBmpTextureSet(), 1);
    EXPECT_TRUE(glIsTexture(own)) << "the set's load deleted a texture of the new window";
    for (GLuint name : menuBmpTextures) EXPECT_TRUE(name != 0 && glIsTexture(name));
    glDeleteTextures(1, &own);
}

TEST_F(GameWindow, EveryFailureShowsItsMessageAndLeavesNothingOpen)
{
    struct Case {
        const char* step;
        const char* text;
        SysIcon icon;
    };
    const Case cases[] = {
        {"video", "Failed To Register The Window Class.", SysIcon::Warning},
        {"pixelformat", "Can't Find A Suitable PixelFormat.", SysIcon::Warning},
        {"window", "Window Creation Error.", SysIcon::Warning},
        {"context", "Can't Create A GL Rendering Context.", SysIcon::Warning},
        {"loadercontext", "Can't Create A GL Texture Loading Context.", SysIcon::Warning},
        {"makecurrent", "Can't Activate The GL Rendering Context.", SysIcon::Warning},
        {"renderer", "Initialization Failed.", SysIcon::Warning},
    };
    // TearDown runs only after the last row, so each row resets the state before it and clears the
    // failure and shuts video down after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ResetShellState();
        const int modes[][2] = {{1024, 768}};
        SysTestSetDisplayModes(modes, 1);
        SysTestFailAt(c.step);
        // Compared as a string, by content; comparing the two char pointers would depend on where
        // the literals are stored. This failure comes from the replaced callee.
        if (std::string(c.step) == "renderer")
            frameCallees.initRenderer = RendererFails;
        EXPECT_FALSE(OpenGameWindow("Vortaline", 1024, 768, 32, true));
        EXPECT_FALSE(SysWindowExists());
        EXPECT_EQ(mainRc, nullptr);
        // Must stop the test when there is no message, since the index below would be -1.
        ASSERT_GE(SysTestMessageCount(), 1);
        const SysRecordedMessage last = SysTestMessage(SysTestMessageCount() - 1);
        EXPECT_EQ(last.caption, "ERROR");
        EXPECT_EQ(last.text, c.text);
        EXPECT_EQ(last.icon, c.icon);
        EXPECT_EQ(SysTestMessageCount(), 1);  // the release before the message reports nothing
        SysTestFailAt("");
        SysShutdownVideo();
    }
}

TEST_F(GameWindow, AFullScreenSizeTheDisplayLacksEndsTheProgram)
{
    // Full screen at a size missing from the fixture's list: one message with the Error icon,
    // where the failed creation steps show Warning.
    EXPECT_FALSE(OpenGameWindow("Vortaline", 1920, 1200, 32, true));
    ASSERT_EQ(SysTestMessageCount(), 1);
    EXPECT_EQ(SysTestMessage(0).text, "The display mode 1920 x 1200 is not available.\nProgram Will Now Close.");
    EXPECT_EQ(SysTestMessage(0).icon, SysIcon::Error);
    EXPECT_FALSE(SysWindowExists());
    SysShutdownVideo();
}

}  // namespace
