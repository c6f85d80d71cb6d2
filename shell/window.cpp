// The game window with its two shared GL contexts, and the window procedure that turns the
// platform's messages into the key, mouse and activation state the game polls.
#include <epoxy/gl.h>

#include <string>

#include "assets/texture.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"

std::atomic<uint8_t> keyDown[kKeyCodeCount] = {};
uint8_t leftButtonDown = 0;
uint8_t rightButtonDown = 0;
uint8_t clickLatch = 0;
uint8_t mouseMoved = 0;
ScreenPoint cursorPos = {0, 0};
ScreenPoint buttonEventPos[2] = {};
uint8_t typedCharFlag = 0;
uint16_t typedChar = 0;
uint8_t appActive = 1;
uint8_t fullscreen = 1;

SysGlContext mainRc = nullptr;
SysGlContext loaderRc = nullptr;
DisplayMode openedWindowMode = {0, 0};

namespace {

SysPixelFormat pixelFormat{};
bool pixelFormatFilled = false;
bool mainRcCurrent = false;  // GL calls are made only while the main context is current here

// Typed characters wait here while an earlier one has not yet been through a frame; one is handed
// over per frame, and characters beyond the room are dropped.
constexpr int kTypedCharQueueSize = 16;
uint16_t typedCharQueue[kTypedCharQueueSize] = {};
int typedCharQueued = 0;
bool typedCharHeld = false;  // typedChar arrived after the last frame's end

constexpr const char* kErrorCaption = "ERROR";
constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";

// Closes what exists so far, then reports a failure of the window's creation.
bool FailOpen(const char* text)
{
    CloseGameWindow();
    SysMessageBox(kErrorCaption, text, SysIcon::Warning);
    return false;
}

void SetButtonEventPos()
{
    buttonEventPos[0] = {menuCursorX, menuCursorY};
    buttonEventPos[1] = {menuCursorX, menuCursorY};
}

}  // namespace

bool OpenGameWindow(const char* title, int width, int height, int colourBitsArg, bool fullscreenFlag)
{
    fullscreen = fullscreenFlag ? 1 : 0;

    if (!SysInitVideo()) {
        SysMessageBox(kErrorCaption, "Failed To Register The Window Class.", SysIcon::Warning);
        return false;
    }
    if (fullscreen && !SysSetFullscreenMode(width, height, colourBitsArg)) {
        // Names the mode, so a player whose stored mode the display lacks knows what to change.
        const std::string text = "The display mode " + std::to_string(width) + " x " + std::to_string(height) +
                                 " is not available.\nProgram Will Now Close.";
        SysMessageBox(kErrorCaption, text.c_str(), SysIcon::Error);
        return false;
    }
    if (fullscreen)
        SysShowCursor(false);

    if (!pixelFormatFilled) {
        pixelFormat = {colourBitsArg, 1, 24, 0, true};
        pixelFormatFilled = true;
    }
    switch (SysCreateWindow(title, width, height, fullscreen != 0, pixelFormat)) {
    case SysWindowResult::Ok: break;
    case SysWindowResult::NoPixelFormat: return FailOpen("Can't Find A Suitable PixelFormat.");
    case SysWindowResult::Failed: return FailOpen("Window Creation Error.");
    }

    mainRc = SysCreateGlContext(false);
    if (!mainRc)
        return FailOpen("Can't Create A GL Rendering Context.");
    // Made with the main context current, so it shares display lists and textures with it.
    loaderRc = SysCreateGlContext(true);
    if (!loaderRc)
        return FailOpen("Can't Create A GL Texture Loading Context.");
    if (!SysMakeCurrent(mainRc))
        return FailOpen("Can't Activate The GL Rendering Context.");
    mainRcCurrent = true;

    SysShowWindow();
    SysDisableScreenSaver();
    openedWindowMode = {width, height};
    frameCallees.setViewportAndProjection(width, height);
    if (!frameCallees.initRenderer())
        return FailOpen("Initialization Failed.");
    return true;
}

void CloseGameWindow()
{
    // GL objects are deleted only with the main context current, and only those that exist.
    if (mainRcCurrent) {
        ReleaseRendererObjects();
        FreeFont1Lists();
        FreeFont2Lists();
        for (Texture& texture : textureTable)
            texture.Release();
        ReleaseBmpTextures();
    }

    if (fullscreen) {
        SysRestoreDesktopMode();
        SysShowCursor(true);
    }

    if (mainRc) {
        if (!SysMakeCurrent(nullptr))
            SysMessageBox(kShutdownCaption, "Release Of DC And RC Failed.", SysIcon::Information);
        mainRcCurrent = false;
        if (!SysDeleteGlContext(mainRc))
            SysMessageBox(kShutdownCaption, "Release Rendering Context Failed.", SysIcon::Information);
        mainRc = nullptr;
    }
    // The worker has been joined before the window closes, so its context can go with the window.
    if (loaderRc) {
        SysDeleteGlContext(loaderRc);
        loaderRc = nullptr;
    }
    if (SysWindowExists() && !SysDestroyWindow())
        SysMessageBox(kShutdownCaption, "Could Not Release hWnd.", SysIcon::Information);
    if (!SysShutdownVideo())
        SysMessageBox(kShutdownCaption, "Could Not Unregister Class.", SysIcon::Information);
}

bool IsDisplayModeAvailable(int width, int height)
{
    int w = 0, h = 0;
    for (int i = 0; SysGetDisplayMode(i, &w, &h); ++i)
        if (w == width && h == height)
            return true;
    return false;
}

void EndTypedCharFrame()
{
    typedCharFlag = 0;
    typedCharHeld = false;
    if (typedCharQueued == 0)
        return;
    typedChar = typedCharQueue[0];
    typedCharFlag = 1;
    typedCharHeld = true;
    --typedCharQueued;
    for (int k = 0; k < typedCharQueued; ++k)
        typedCharQueue[k] = typedCharQueue[k + 1];
}

void WindowProc(const SysEvent& event)
{
    switch (event.kind) {
    case SysEventKind::Activate:
        appActive = 1;
        if (!startupLoading.load()) {
            if (musicOn)
                musicSource.Play();
            if (soundOn && requestedScreen.load() == ScreenRace)
                ambientSound.Play();
        }
        // The mode the window was opened with: the options may have edited screenWidth since.
        SysSetFullscreenMode(openedWindowMode.width, openedWindowMode.height, colourBits);
        SysPlaceWindow(0, 0, openedWindowMode.width, openedWindowMode.height);
        break;
    case SysEventKind::Deactivate:
        appActive = 0;
        if (musicOn)
            musicSource.Pause();
        if (soundOn)
            ambientSound.Pause();
        SysRestoreDesktopMode();
        // Keys and buttons released while the window is away never arrive: count them as up now.
        for (auto& key : keyDown)
            key.store(0, std::memory_order_relaxed);
        leftButtonDown = 0;
        rightButtonDown = 0;
        break;
    case SysEventKind::Close:
        quitMessagePosted = true;
        quitExitCode = 0;
        break;
    case SysEventKind::KeyDown:
        if (event.key > 0 && event.key < kKeyCodeCount)
            keyDown[event.key].store(1, std::memory_order_relaxed);
        break;
    case SysEventKind::KeyUp:
        if (event.key > 0 && event.key < kKeyCodeCount)
            keyDown[event.key].store(0, std::memory_order_relaxed);
        break;
    case SysEventKind::Char:
        // The character stays until a frame has run; the key release that follows it does not clear it.
        if (!typedCharHeld) {
            typedCharFlag = 1;
            typedChar = event.ch;
            typedCharHeld = true;
        } else if (typedCharQueued < kTypedCharQueueSize) {
            typedCharQueue[typedCharQueued++] = event.ch;
        }
        break;
    case SysEventKind::Size:
        frameCallees.setViewportAndProjection(event.x, event.y);
        break;
    case SysEventKind::MouseMove:
        mouseMoved = 1;
        cursorPos = {event.x, event.y};
        break;
    case SysEventKind::ButtonDown:
        if (event.button == 0)
            leftButtonDown = 1;
        else
            rightButtonDown = 1;
        clickLatch = 1;
        SetButtonEventPos();
        break;
    case SysEventKind::ButtonUp:
        if (event.button == 0)
            leftButtonDown = 0;
        else
            rightButtonDown = 0;
        SetButtonEventPos();
        break;
    default:
        break;
    }
}
