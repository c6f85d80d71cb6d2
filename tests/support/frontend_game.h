// The front end driven as the game drives it, for tests of the machine, the widgets and the screens
// on a real GL context (Xvfb, Mesa llvmpipe), the generated base/ and OpenAL Soft's null backend.
//
// How to use it:
//   TEST(Menus, Something) {
//       REQUIRE_FRONTEND_GAME();            // starts the game once per process, or skips the test
//       fegame::ShowScreen(ScreenMainMenu); // settled on a screen: fade 1, loadPhase 1, input released
//       fegame::TextCapture texts;          // every PrintText and list print of its lifetime
//       fegame::KeyDown(0x0D);              // events go through the real WindowProc ...
//       fegame::Pass();                     // ... then one pass: clock +16 ms, the real DispatchFrame
//                                           //     (or RunFrontEndFrame with Pass(ms, PassKind::FrontEnd)),
//                                           //     then the real HandleFixedKeys (the latch release)
//       EXPECT_EQ(requestedScreen.load(), ScreenQuit);
//       fegame::Picture frame = fegame::ReadFrame();  // the back buffer after the pass, probed by
//       frame.AtMenu(400, 300);                       // menu units (y up, as the widgets draw)
//   }
// Pieces:
// - StartFrontEndGame: testgame::StartRendererGame (1024 x 768, both contexts, the sound set, the
//   built-in career, the worker's start-up load) on the injected clock, with soundOn and musicOn 0;
//   HOME is a temporary folder of the process, so career and settings saves never reach the user's.
// - ShowScreen / SettleScreen: put the machine on a screen at a fade; SettleScreen runs passes until
//   the fade is 1.
// - Pass(ms, kind): one main-loop idle pass; ms is the clock step (10 ms gives dt100 1.0; above
//   100 ms gives dt100 0). Passes(n) runs n of them. SkipGarageScene(true) leaves the garage frame
//   out of the pass (garageSceneCallee null), which makes passes much cheaper.
// - Input: KeyDown/KeyUp (VK codes), MouseAtMenu (menu point, y from the top, as menuCursorX/Y),
//   MouseAtPixel, ButtonDown/ButtonUp (left button), Typed (a character). The pointer a widget sees
//   is computed at the end of a pass, so move the mouse one pass before the click.
// - ServeLoad(): answers loadPhase as the worker does, with one RunWorkerPass on this thread; with
//   real = false the loads themselves are skipped (the answer only), with real = true the car or
//   race is really loaded in the loader context (the main context is current again afterwards).
// - BlankMenuView(): a black window in the menu view, for a widget drawn on its own between passes;
//   Deliver() hands the queued events to WindowProc without a pass.
// - Sounds: RewindSounds() puts every menu sound and the music back to their initial state;
//   WasPlayed(menuSoundN) then tells whether it was played since (the null device's state never
//   returns to initial by itself, so it does not depend on the wall clock).
// - TextCapture: collects the printed texts (hud/font.h PrintedText) while it lives; Find(text).
#pragma once

#include <gtest/gtest.h>

#include <AL/al.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/scene.h"
#include "frontend/career.h"
#include "frontend/frontend.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "platform/platform.h"
#include "render/garage.h"
#include "render/renderer.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "renderer_game.h"

namespace fegame {

constexpr int kWidth = testgame::kWidth, kHeight = testgame::kHeight;
constexpr uint32_t kPassMs = 16;   // one pass at about 60 frames a second: dt100 1.6

struct FrontEndGame {
    bool ok = false;
    std::string error;
};

inline FrontEndGame& StartFrontEndGame()
{
    // Started again when another kind of test in the process has closed it or opened its own game.
    static FrontEndGame state;
    if (state.ok && testgame::GameOpenedBy("front end")) return state;
    state = [] {
        FrontEndGame g;
        setenv("ALSOFT_DRIVERS", "null", 0);
        // Career and settings saves go to a folder of this process, never the user's own.
        // Made once: a game started again keeps the same folder.
        static char home[] = "/tmp/vt_frontend_XXXXXX";
        static const bool homeMade = mkdtemp(home) != nullptr;
        if (!homeMade) {
            g.error = "no temporary home";
            return g;
        }
        setenv("HOME", home, 1);
        if (!std::filesystem::exists("base/garage/garage.sbm") || !std::filesystem::exists("base/sound/menu1.wav")) {
            g.error = "no generated base/";
            return g;
        }
        if (!testgame::StartRendererGame("front end", 0, ScreenMainMenu, &g.error)) return g;
        SysTestSetClock(100000);
        UpdateFrameClock();
        g.ok = startupLoading.load() == 0;
        if (!g.ok) g.error = "start-up load";
        return g;
    }();
    return state;
}

#define REQUIRE_FRONTEND_GAME()                                          \
    do {                                                                 \
        const ::fegame::FrontEndGame& feGame = ::fegame::StartFrontEndGame(); \
        if (!feGame.ok) GTEST_SKIP() << feGame.error;                    \
    } while (0)

// ---- Input ------------------------------------------------------------------------------------

inline void Push(SysEventKind kind, int key = 0, int x = 0, int y = 0, uint16_t ch = 0)
{
    SysEvent e;
    e.kind = kind;
    e.key = key;
    e.x = x;
    e.y = y;
    e.ch = ch;
    SysTestPushEvent(e);
}
inline void KeyDown(int vk) { Push(SysEventKind::KeyDown, vk); }
inline void KeyUp(int vk) { Push(SysEventKind::KeyUp, vk); }
inline void Typed(uint16_t ch) { Push(SysEventKind::Char, 0, 0, 0, ch); }
inline void MouseAtPixel(int x, int y) { Push(SysEventKind::MouseMove, 0, x, y); }
inline void ButtonDown() { Push(SysEventKind::ButtonDown, 0, cursorPos.x, cursorPos.y); }
inline void ButtonUp() { Push(SysEventKind::ButtonUp, 0, cursorPos.x, cursorPos.y); }

// The first window pixel whose menu point (by the pointer table of resolutionIndex) is (mx, my).
inline ScreenPoint PixelForMenu(int mx, int my)
{
    ScreenPoint p{0, 0};
    while (MenuPointFor(resolutionIndex, {p.x, 0}).x < mx && p.x < 4096) p.x++;
    while (MenuPointFor(resolutionIndex, {0, p.y}).y < my && p.y < 4096) p.y++;
    return p;
}
// Moves the mouse to a menu point, y counted from the top (menuCursorY).
inline void MouseAtMenu(int mx, int my)
{
    const ScreenPoint p = PixelForMenu(mx, my);
    MouseAtPixel(p.x, p.y);
}

// The queued events through the real WindowProc, as the loop does before an idle pass.
inline void Deliver()
{
    SysEvent e;
    while (SysPollEvent(&e))
        if (e.kind != SysEventKind::Quit) WindowProc(e);
}

// Every key up, no button, no latch: the state after the player let go of everything.
inline void ReleaseInput()
{
    for (auto& key : keyDown) key.store(0);
    leftButtonDown = rightButtonDown = 0;
    inputLatch = 0;
    clickLatch = 0;
    keyCaptureActive = 0;
    typedCharFlag = 0;
    SysEvent e;
    while (SysPollEvent(&e)) {
    }
}

// ---- Passes -----------------------------------------------------------------------------------

enum class PassKind { Dispatch, FrontEnd };

inline void SkipGarageScene(bool skip) { garageSceneCallee = skip ? nullptr : RenderGarageScene; }

// One idle pass of the main loop: the queued events through WindowProc, the clock stepped by ms,
// the frame (DispatchFrame, or what it does around RunFrontEndFrame), then HandleFixedKeys. No swap,
// so the back buffer holds this pass's picture.
inline void Pass(uint32_t ms = kPassMs, PassKind kind = PassKind::Dispatch)
{
    Deliver();
    SysTestAdvanceClock(ms);
    if (kind == PassKind::Dispatch) {
        DispatchFrame();
    } else {
        UpdateFrameClock();
        frameCallees.clearFrame();
        SetViewportAndProjection(kWidth, kHeight);
        RunFrontEndFrame();
        glEnable(GL_DEPTH_TEST);
    }
    HandleFixedKeys();
}

inline void Passes(int count, uint32_t ms = kPassMs, PassKind kind = PassKind::Dispatch)
{
    for (int i = 0; i < count; i++) Pass(ms, kind);
}

// The machine on a screen, settled at a fade, with nothing loading and no car switch running.
inline void ShowScreen(int32_t screen, float fade = 1.0f)
{
    ReleaseInput();
    requestedScreen = screen;
    currentScreen = screen;
    screenFade = fade;
    nextMenuIndex = menuIndex = 0;
    screenArrivalSound = 0;
    firstMenuFrame = 0;
    loadPhase = LoadPhaseIdle;
    carSwitchFade = 0.0f;
    carSwitchBusy = 0;
    ClearMenuHoverFlags();
}

// Runs passes until the current screen has faded in (at most maxPasses); true when it has.
inline bool SettleScreen(int maxPasses = 200, uint32_t ms = kPassMs)
{
    for (int i = 0; i < maxPasses; i++) {
        if (screenFade >= 1.0f && requestedScreen.load() == currentScreen.load()) return true;
        Pass(ms);
    }
    return screenFade >= 1.0f && requestedScreen.load() == currentScreen.load();
}

// For a widget drawn on its own: a black window and the pass's 800 x 600 menu view (texturing
// on, depth test off, white), as the screen blocks find it.
inline void BlankMenuView()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// ---- The worker's answers ----------------------------------------------------------------------

namespace detail {
inline void NoLoad(int) {}
inline void NoUnload() {}
inline void NoCurrent(bool) {}
}  // namespace detail

// One worker pass on this thread, as the worker serves loadPhase on the current screen.
inline void ServeLoad(bool real = false)
{
    if (currentScreen.load() == ScreenRace) return;   // a race step would wait for a frame
    const WorkerCallees saved = workerCallees;
    if (!real) {
        workerCallees.loadCarSlotModels = detail::NoLoad;
        workerCallees.loadRaceScene = detail::NoLoad;
        workerCallees.unloadRaceScene = detail::NoUnload;
        workerCallees.finish = detail::NoUnload;
        workerCallees.makeLoaderCurrent = detail::NoCurrent;
    }
    RunWorkerPass();
    workerCallees = saved;
    SysMakeCurrent(mainRc);
}

// ---- Sounds -----------------------------------------------------------------------------------

inline SoundSource* const kMenuSounds[] = {&menuSound1, &menuSound2, &menuSound3, &menuSound4, &menuSound5,
                                           &menuSound6, &menuSound7, &menuSound8, &menuSound9, &menuSound10,
                                           &musicSource};

inline void RewindSounds()
{
    for (SoundSource* s : kMenuSounds)
        if (s->source) alSourceRewind(s->source);
}

// Played (or playing, paused, stopped) since the last RewindSounds.
inline bool WasPlayed(const SoundSource& s)
{
    if (!s.source) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(s.source, AL_SOURCE_STATE, &state);
    return state != AL_INITIAL;
}

// Whether any menu sound or the music was played since the last RewindSounds.
inline bool AnySoundPlayed()
{
    for (SoundSource* s : kMenuSounds)
        if (WasPlayed(*s)) return true;
    return false;
}

// ---- Printed texts ----------------------------------------------------------------------------

struct TextCapture {
    std::vector<PrintedText> texts;
    TextCapture() { printedTextCapture = &texts; }
    ~TextCapture() { printedTextCapture = nullptr; }
    TextCapture(const TextCapture&) = delete;
    TextCapture& operator=(const TextCapture&) = delete;

    void Clear() { texts.clear(); }
    // The last text printed exactly so, or null.
    const PrintedText* Find(std::string_view text) const
    {
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->text == text) return &*it;
        return nullptr;
    }
    int Count(std::string_view text) const
    {
        int n = 0;
        for (const PrintedText& t : texts) n += t.text == text;
        return n;
    }
};

// ---- Pixels -----------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;   // rows bottom first
    const uint8_t* At(int x, int y) const { return &rgba[4 * (static_cast<size_t>(y) * width + x)]; }
    // The pixel under a menu point, y counted from the bottom as the widgets draw.
    const uint8_t* AtMenu(float mx, float my) const
    {
        const int x = std::clamp(static_cast<int>(mx * width / 800.0f), 0, width - 1);
        const int y = std::clamp(static_cast<int>(my * height / 600.0f), 0, height - 1);
        return At(x, y);
    }
    // Mean of (r, g, b) over a menu box, ends exclusive.
    std::array<double, 3> MeanOverMenu(float x0, float y0, float x1, float y1) const
    {
        const int px0 = static_cast<int>(x0 * width / 800.0f), px1 = static_cast<int>(x1 * width / 800.0f);
        const int py0 = static_cast<int>(y0 * height / 600.0f), py1 = static_cast<int>(y1 * height / 600.0f);
        std::array<double, 3> sum{0, 0, 0};
        int n = 0;
        for (int y = std::max(py0, 0); y < std::min(py1, height); y++)
            for (int x = std::max(px0, 0); x < std::min(px1, width); x++, n++)
                for (int c = 0; c < 3; c++) sum[c] += At(x, y)[c];
        for (double& v : sum) v = n ? v / n : 0.0;
        return sum;
    }
    // Mean absolute difference from another picture over a menu box.
    double DifferenceOverMenu(const Picture& o, float x0, float y0, float x1, float y1) const
    {
        const int px0 = static_cast<int>(x0 * width / 800.0f), px1 = static_cast<int>(x1 * width / 800.0f);
        const int py0 = static_cast<int>(y0 * height / 600.0f), py1 = static_cast<int>(y1 * height / 600.0f);
        double sum = 0;
        int n = 0;
        for (int y = std::max(py0, 0); y < std::min(py1, height); y++)
            for (int x = std::max(px0, 0); x < std::min(px1, width); x++, n++)
                for (int c = 0; c < 3; c++) sum += std::abs(At(x, y)[c] - o.At(x, y)[c]);
        return n ? sum / (3.0 * n) : 0.0;
    }
};

// The window's back buffer as the last pass left it.
inline Picture ReadFrame()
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

}  // namespace fegame
