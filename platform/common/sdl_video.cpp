// The window, its display modes and its two shared GL contexts on SDL2.
#include "platform/common/common.h"

namespace plat {

namespace {

// Holds one SDL window and the full-screen size picked for it as file-level state, which most
// calls check before they touch SDL. VideoInit has to succeed first, because mode lookups and
// window creation refuse to run until videoStarted is set. A mode chosen before the window exists
// is remembered and given to it by VideoCreateWindow, while one chosen later goes to the live
// window at once. GL contexts are made from that window and handed to the caller, who has to
// delete them.
SDL_Window* window = nullptr;
SDL_DisplayMode chosenMode{};
bool haveChosenMode = false;
bool videoStarted = false;

// Compares the size only and takes the first hit. SDL lists modes of equal size with more colours
// and higher refresh rates first, so those win. On failure found is left untouched.
bool FindMode(int width, int height, SDL_DisplayMode* found)
{
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) {
            *found = mode;
            return true;
        }
    }
    return false;
}

}  // namespace

bool VideoInit()
{
    // SDL counts subsystem starts, so repeated calls return here and the single quit in
    // VideoShutdown stays enough.
    if (videoStarted)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    InstallDisplayLossHook();
    videoStarted = true;
    return true;
}

bool VideoShutdown()
{
    if (!videoStarted)
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
    haveChosenMode = false;
    return true;
}

bool VideoGetDisplayMode(int index, int* width, int* height)
{
    // SDL reports an error as a negative count, which makes a non-negative index fail here as
    // well.
    if (!videoStarted || index < 0 || index >= SDL_GetNumDisplayModes(0))
        return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, index, &mode) != 0)
        return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

bool VideoSetFullscreenMode(int width, int height)
{
    SDL_DisplayMode mode{};
    if (!videoStarted || !FindMode(width, height, &mode))
        return false;
    chosenMode = mode;
    haveChosenMode = true;
    if (window) {
        // The mode goes in before the switch, because SDL uses the window's stored display mode
        // when it enters full screen.
        if (SDL_SetWindowDisplayMode(window, &chosenMode) != 0)
            return false;
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            return false;
    }
    return true;
}

void VideoRestoreDesktopMode()
{
    if (window)
        SDL_SetWindowFullscreen(window, 0);
}

SysWindowResult VideoCreateWindow(const char* title, int width, int height, bool fullscreen,
                                  const SysPixelFormat& format)
{
    if (!videoStarted || window)
        return SysWindowResult::Failed;
    // 24 or 32 colour bits ask for 8-8-8, while 16 asks for 5-6-5, with the extra bit in green.
    const int channel = format.colourBits >= 24 ? 8 : 5;
    // SDL reads these attributes when it creates the window, so they have to be set first. The
    // chain stops at the first one refused.
    bool ok = SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.colourBits >= 24 ? 8 : 6) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0) == 0 &&
              SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY) == 0;
    if (!ok)
        return SysWindowResult::NoPixelFormat;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (!window)
        return SysWindowResult::Failed;
    if (fullscreen && haveChosenMode)
        SDL_SetWindowDisplayMode(window, &chosenMode);
    // Without text input SDL sends no typed characters, only key events.
    SDL_StartTextInput();
    return SysWindowResult::Ok;
}

bool VideoDestroyWindow()
{
    if (!window)
        return false;
    SDL_StopTextInput();
    SDL_DestroyWindow(window);
    // Clearing the pointer lets VideoCreateWindow run again and turns the other window calls into
    // no-ops.
    window = nullptr;
    return true;
}

bool VideoWindowExists()
{
    return window != nullptr;
}

void VideoShowWindow()
{
    if (!window)
        return;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void VideoPlaceWindow(int x, int y, int width, int height)
{
    if (!window)
        return;
    SDL_SetWindowPosition(window, x, y);
    SDL_SetWindowSize(window, width, height);
    SDL_ShowWindow(window);
}

void VideoShowCursor(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void VideoDisableScreenSaver()
{
    SDL_DisableScreenSaver();
}

SysGlContext VideoCreateGlContext(bool share)
{
    if (!window)
        return nullptr;
    // Sharing is a global SDL setting that refers to the context current on this thread, so that
    // one must be current before the call. It is reset afterwards so it cannot leak into a later
    // context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return context;
}

bool VideoMakeCurrent(SysGlContext context)
{
    // With no window left, only "no context" can be made current.
    if (!window)
        return context == nullptr && SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(window, context) == 0;
}

bool VideoDeleteGlContext(SysGlContext context)
{
    if (!context)
        return false;
    SDL_GL_DeleteContext(context);
    return true;
}

void VideoSwapBuffers()
{
    if (window)
        SDL_GL_SwapWindow(window);
}

}  // namespace plat
