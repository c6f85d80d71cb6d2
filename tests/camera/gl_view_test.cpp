// The render side of the camera: the view the main thread loads into GL from the render copies.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "camera_fixture.h"

namespace {

using namespace cameratest;

// A hidden window with a compatibility context, kept for the whole process.
class GlWindow {
public:
    GlWindow()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window = SDL_CreateWindow("camera", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (context) SDL_GL_MakeCurrent(window, context);
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

GlWindow& Gl()
{
    static GlWindow gl;
    return gl;
}

class RenderView : public CameraTest {
protected:
    void SetUp() override
    {
        if (!Gl().context) {
            if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
            FAIL() << "no GL context: " << SDL_GetError();
        }
        CameraTest::SetUp();
    }
    // The modelview matrix after loading the render camera's view onto the identity.
    static void LoadView(float out[16])
    {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        UpdateCamera(3, 1);
        glGetFloatv(GL_MODELVIEW_MATRIX, out);
    }
};

TEST_F(RenderView, LooksFromTheEyeAlongTheSwayedDirection)
{
    cameraEye = MakeV3(10.0f, 3.0f, -4.0f);
    cameraDir = MakeV3(0.0f, -0.6f, 0.8f);
    cameraTarget = MakeV3(500.0f, 500.0f, 500.0f);   // not used for drawing
    cameraUp = MakeV3(0.0f, 1.0f, 0.0f);
    simCameraEye = MakeV3(-7.0f, 0.0f, 0.0f);       // the worker's live camera is not read
    float m[16];
    LoadView(m);
    Matrix4 want;
    want.LookAt(Vec3(10.0f, 3.0f, -4.0f), Vec3(10.0f, 2.4f, -3.2f), Vec3(0.0f, 1.0f, 0.0f));
    for (int k = 0; k < 16; k++) EXPECT_NEAR(m[k], want.m[k], 1e-5f) << k;
}

TEST_F(RenderView, ZeroDirectionOrUpNeverPutsNaNIntoTheMatrix)
{
    struct Case {
        const char* what;
        neV3 dir, up;
    };
    const Case cases[] = {
        {"nothing drawn yet", MakeV3(0, 0, 0), MakeV3(0, 0, 0)},
        {"up still zero", MakeV3(1, 0, 0), MakeV3(0, 0, 0)},
        {"looking straight down", MakeV3(0, -1, 0), MakeV3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cameraEye = MakeV3(1.0f, 2.0f, 3.0f);
        cameraDir = c.dir;
        cameraUp = c.up;
        float m[16];
        LoadView(m);
        // A proper rotation: finite, and the rows of the upper 3x3 of unit length.
        for (float v : m) EXPECT_TRUE(std::isfinite(v));
        for (int r = 0; r < 3; r++) EXPECT_NEAR(m[r] * m[r] + m[4 + r] * m[4 + r] + m[8 + r] * m[8 + r], 1.0f, 1e-5f);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
