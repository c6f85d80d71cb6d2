// A hidden SDL window with a compatibility GL context for the asset tests that need GL.
#pragma once

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

class TestGlContext {
public:
    TestGlContext() {
        // Video stays up for the whole process: shutting it down leaks inside the system libraries.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        window_ = SDL_CreateWindow("assets", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
    }
    ~TestGlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
    }
    TestGlContext(const TestGlContext&) = delete;
    TestGlContext& operator=(const TestGlContext&) = delete;

    bool ok() const { return context_ != nullptr; }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// Skips without a display (run the tests under xvfb-run); a display without a context is a failure.
#define REQUIRE_GL(ctx)                                                              \
    do {                                                                             \
        if (!(ctx).ok()) {                                                           \
            if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run"; \
            FAIL() << "no GL context: " << SDL_GetError();                           \
        }                                                                            \
    } while (0)

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A fresh temporary folder made the working directory for the test's lifetime, with base/textures.
class TempWorkingFolder {
public:
    TempWorkingFolder() {
        char pattern[] = "/tmp/vt_assets_XXXXXX";
        if (!mkdtemp(pattern)) return;
        path_ = pattern;
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
        if (chdir(path_.c_str()) != 0) path_.clear();
        mkdir("base", 0755);
        mkdir("base/textures", 0755);
    }
    ~TempWorkingFolder() {
        if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};
