// Window messages: SDL events as virtual-key codes and characters, and the window procedure's state.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/common.h"
#include "shell/sound.h"
#include "shell_test_support.h"

namespace {

// Only the keycode and the modifiers are filled in; scancode, repeat count and the rest stay zero,
// so the translation has nothing else to go by. With mod left out, no modifier is held.
SDL_Event KeyEvent(SDL_Keycode key, bool down, Uint16 mod = 0)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

// Runs each row through the translation as a key press and looks at the first message that comes
// out, then checks the release of a key pressed together with Alt.
TEST(SdlTranslation, KeysAsVirtualKeyCodes)
{
    struct Case {
        SDL_Keycode key;
        Uint16 mod;
        SysEventKind kind;
        int vk;
    };
    // SDL's letter keycodes are lower-case ASCII, so SDLK_a is 0x61 where the virtual-key code is
    // 0x41. Digits agree in both (SDLK_3 is 0x33), and the left and right shift keys fold into the
    // single code 0x10.
    const Case cases[] = {
        {SDLK_a, 0, SysEventKind::KeyDown, 0x41},
        {SDLK_z, 0, SysEventKind::KeyDown, 0x5A},
        {SDLK_LSHIFT, 0, SysEventKind::KeyDown, 0x10},
        {SDLK_RSHIFT, 0, SysEventKind::KeyDown, 0x10},
        {SDLK_RCTRL, 0, SysEventKind::KeyDown, 0x11},
        {SDLK_SEMICOLON, 0, SysEventKind::KeyDown, 0xBA},
        {SDLK_LEFTBRACKET, 0, SysEventKind::KeyDown, 0xDB},
        {SDLK_QUOTE, 0, SysEventKind::KeyDown, 0xDE},
        {SDLK_UP, 0, SysEventKind::KeyDown, 0x26},
        {SDLK_F5, 0, SysEventKind::KeyDown, 0x74},
        {SDLK_3, 0, SysEventKind::KeyDown, 0x33},
        {SDLK_x, KMOD_LALT, SysEventKind::SysKeyDown, 0x58},  // Alt+X never reaches the key state
        {SDLK_F10, 0, SysEventKind::SysKeyDown, 0x79},
        {SDLK_LALT, 0, SysEventKind::SysKeyDown, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        // One SDL event can turn into several messages, so the array has room for the largest
        // number a call may write.
        SysEvent out[plat::kMaxTranslated];
        // At least one, not exactly one: the table looks at the key message alone. The ASSERT
        // leaves the test before out[0] is read when nothing was written.
        ASSERT_GE(plat::TranslateSdlEvent(KeyEvent(c.key, true, c.mod), out), 1);
        EXPECT_EQ(out[0].kind, c.kind);
        EXPECT_EQ(out[0].key, c.vk);
    }
    // A release always counts, also with Alt held.
    SysEvent out[plat::kMaxTranslated];
    // Alt turns the press of X into SysKeyDown but leaves its release a plain KeyUp. Otherwise a
    // key pressed before Alt and released while Alt is held would stay down in keyDown, because it
    // is KeyUp that clears the entry.
    ASSERT_EQ(plat::TranslateSdlEvent(KeyEvent(SDLK_x, false, KMOD_LALT), out), 1);
    EXPECT_EQ(out[0].kind, SysEventKind::KeyUp);
    EXPECT_EQ(out[0].key, 0x58);
}

// SDL reports no text input for Backspace, so the translation itself must add the character. The
// key message comes first and the character, code 8, second.
TEST(SdlTranslation, BackspaceAlsoTypesItsCharacter)
{
    SysEvent out[plat::kMaxTranslated];
    ASSERT_EQ(plat::TranslateSdlEvent(KeyEvent(SDLK_BACKSPACE, true), out), 2);
    EXPECT_EQ(out[0].kind, SysEventKind::KeyDown);
    EXPECT_EQ(out[0].key, 0x08);
    EXPECT_EQ(out[1].kind, SysEventKind::Char);
    EXPECT_EQ(out[1].ch, 8);
}

// SDL delivers text as UTF-8, and one event may hold several characters, each giving its own Char
// message. Я is the bytes D0 AF, which decode to U+042F; 0x42F - 0x350 = 0xDF. The same offset
// gives 0xC0 for А and 0xFF for я, while ё (U+0451) lies outside that run and has its own code,
// 0xB8.
TEST(SdlTranslation, TypedTextAsSingleByteCodes)
{
    struct Case {
        const char* utf8;
        std::vector<uint16_t> codes;
    };
    const Case cases[] = {
        {"a", {'a'}},
        {"Q", {'Q'}},
        {"\xD0\xAF", {0xDF}},          // Я
        {"\xD0\x90\xD1\x8F", {0xC0, 0xFF}},  // Ая
        {"\xD1\x91", {0xB8}},          // ё
        {"\xE2\x82\xAC", {}},          // € has no code here
        {"\xD0", {}},                  // cut short
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The text sits in a fixed array inside the event, so the copy is bounded by its size and
        // is zero-terminated.
        SDL_strlcpy(e.text.text, c.utf8, sizeof e.text.text);
        SysEvent out[plat::kMaxTranslated];
        const int n = plat::TranslateSdlEvent(e, out);
        std::vector<uint16_t> got;
        // Only Char messages are collected. A row that expects no codes therefore passes whether
        // the call writes nothing or writes a message of another kind.
        for (int i = 0; i < n; ++i)
            if (out[i].kind == SysEventKind::Char)
                got.push_back(out[i].ch);
        EXPECT_EQ(got, c.codes) << c.utf8;
    }
}

// Losing the focus and being minimised both become Deactivate, so the window procedure has one
// case for leaving. Each call overwrites out[0], so each check has to follow its own call.
TEST(SdlTranslation, WindowAndMouseEvents)
{
    SDL_Event e{};
    SysEvent out[plat::kMaxTranslated];
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::Deactivate);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::Deactivate);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::Activate);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::Close);

    // SDL_Event is a union: the button fields share storage with the window fields used above, so
    // the whole event is cleared before it changes type.
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 10;
    e.button.y = 20;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::ButtonDown);
    // The button number is the shell's own, not SDL's, where the right button is 3. The window
    // procedure takes 1 as the right button.
    EXPECT_EQ(out[0].button, 1);
    e.button.button = SDL_BUTTON_MIDDLE;
    plat::TranslateSdlEvent(e, out);
    EXPECT_EQ(out[0].kind, SysEventKind::Other);
}

// Feeds messages straight to WindowProc, with no window and no loop, and reads the result from the
// shell's globals. Those globals outlive a test, so each one starts from a full reset.
class WindowProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        SysTestSetWindowless(true);
        // ResetShellState leaves this value alone, so it is set here; activation restores the
        // display mode from it.
        openedWindowMode = {1024, 768};
    }
    static SysEvent Message(SysEventKind kind, int key = 0)
    {
        SysEvent e;
        e.kind = kind;
        e.key = key;
        return e;
    }
};

// A real X client sends the key release right after every typed letter: the character must outlive
// that message and any other until a frame has seen it, and is gone after that frame's end.
TEST_F(WindowProcedure, ACharacterIsSeenByTheNextFrameOnly)
{
    SysEvent c = Message(SysEventKind::Char);
    // A code above 0x7F also shows that the value arrives without sign extension.
    c.ch = 0xC1;
    WindowProc(c);
    WindowProc(Message(SysEventKind::KeyUp, 0x41));
    WindowProc(Message(SysEventKind::MouseMove));
    EXPECT_EQ(typedCharFlag, 1);
    EXPECT_EQ(typedChar, 0xC1);
    EXPECT_EQ(mouseMoved, 1);
    EndTypedCharFrame();
    EXPECT_EQ(typedCharFlag, 0);
}

// Characters typed faster than frames run are handed over one per frame, in order; a burst beyond
// the queue's room loses only its tail.
TEST_F(WindowProcedure, CharactersArrivingMeanwhileWaitOnePerFrame)
{
    // No frame ends inside this loop, so nothing is drained. The first letter is handed over at
    // once, 16 wait, and the other 23 of the 40 are dropped. The last letter kept is number 16
    // counting from zero, 'Q'.
    for (int i = 0; i < 40; ++i) {
        SysEvent c = Message(SysEventKind::Char);
        c.ch = uint16_t('A' + i % 26);
        WindowProc(c);
        WindowProc(Message(SysEventKind::KeyUp, 'A' + i % 26));
    }
    int seen = 0;
    // The limit of 40 frames ends the loop even if the flag stays set; the count below then fails
    // instead of the test hanging.
    for (int frame = 0; frame < 40 && typedCharFlag; ++frame) {
        EXPECT_EQ(typedChar, uint16_t('A' + seen % 26)) << "frame " << frame;
        ++seen;
        EndTypedCharFrame();
    }
    EXPECT_EQ(seen, 17);  // the one handed over at once and the 16 that waited
    EXPECT_EQ(typedCharFlag, 0);

    // After an overflow and a full drain the queue must be back in its empty state, where a new
    // character is handed over at once.
    SysEvent later = Message(SysEventKind::Char);
    later.ch = 'z';
    WindowProc(later);
    EXPECT_EQ(typedCharFlag, 1);
    EXPECT_EQ(typedChar, 'z');
}

TEST_F(WindowProcedure, ButtonsSetTheClickLatchAndTheEventPosition)
{
    // The recorded position comes from the menu cursor as it stands when the button message
    // arrives, so the cursor is placed first. Both entries of buttonEventPos are checked, although
    // a single button went down.
    menuCursorX = 300;
    menuCursorY = 200;
    SysEvent down = Message(SysEventKind::ButtonDown);
    down.button = 1;
    WindowProc(down);
    EXPECT_EQ(rightButtonDown, 1);
    EXPECT_EQ(clickLatch, 1);
    EXPECT_EQ(buttonEventPos[0].x, 300);
    EXPECT_EQ(buttonEventPos[1].y, 200);
    SysEvent up = Message(SysEventKind::ButtonUp);
    up.button = 1;
    WindowProc(up);
    EXPECT_EQ(rightButtonDown, 0);
    EXPECT_EQ(clickLatch, 1);  // only the menus clear it
}

TEST_F(WindowProcedure, KeysAndSystemKeys)
{
    WindowProc(Message(SysEventKind::KeyDown, 0x26));
    // The system key has to leave keyDown untouched: its entry is still 0 afterwards, while the
    // plain key's entry is 1.
    WindowProc(Message(SysEventKind::SysKeyDown, 0x58));
    EXPECT_EQ(keyDown[0x26].load(), 1);
    EXPECT_EQ(keyDown[0x58].load(), 0);
    WindowProc(Message(SysEventKind::KeyUp, 0x26));
    EXPECT_EQ(keyDown[0x26].load(), 0);
}

// Once the focus is gone, releases go to another window. Without clearing the state here, a key
// held at that moment would still count as down on return.
TEST_F(WindowProcedure, LosingFocusReleasesKeysAndButtonsAndTheDisplayMode)
{
    WindowProc(Message(SysEventKind::KeyDown, 0x26));
    SysEvent down = Message(SysEventKind::ButtonDown);
    WindowProc(down);
    WindowProc(Message(SysEventKind::Deactivate));
    EXPECT_EQ(appActive, 0);
    EXPECT_EQ(keyDown[0x26].load(), 0);
    EXPECT_EQ(leftButtonDown, 0);
    // The log holds every display mode change in order, so this also proves there was just one.
    EXPECT_EQ(SysTestFullscreenLog(), "desktop;");
}

TEST_F(WindowProcedure, ActivationRestoresTheModeTheWindowWasOpenedWith)
{
    appActive = 0;
    // These differ from openedWindowMode on purpose: a restore from the settings would log
    // 1280x1024 instead of 1024x768.
    screenWidth = 1280;  // edited in the options, not yet in effect
    screenHeight = 1024;
    WindowProc(Message(SysEventKind::Activate));
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(SysTestFullscreenLog(), "set 1024x768;");
}

TEST(DisplayModes, AvailableAtAnyDepthOfThePrimaryDisplay)
{
    ResetShellState();
    SysTestSetWindowless(true);
    // The repeated 1024x768 stands for one size offered at two depths. The count passed on the
    // next line must match the number of rows.
    const int modes[][2] = {{800, 600}, {1024, 768}, {1024, 768}, {1920, 1080}};
    SysTestSetDisplayModes(modes, 4);
    EXPECT_TRUE(IsDisplayModeAvailable(1024, 768));
    EXPECT_TRUE(IsDisplayModeAvailable(1920, 1080));
    EXPECT_FALSE(IsDisplayModeAvailable(1280, 1024));
    EXPECT_FALSE(IsDisplayModeAvailable(0, 0));
}

}  // namespace

// Activation, the pause key and the key capture with their sounds, on OpenAL Soft's null device.
namespace {

// Plays real sources and asks OpenAL for their state, so the checks see what the mixer holds and
// not a flag of the shell. Set-up and tear-down mirror each other: device, then sources; sources,
// then device.
class ShellSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetShellState();
        SysTestSetWindowless(true);
        openedWindowMode = {1024, 768};
        // If the device does not open, the fatal failure ends the set-up and the test body is
        // skipped, so no check runs without a device.
        ASSERT_TRUE(OpenAudioDevice());
        // A short looping tone, so a played source stays playing. CTest runs these tests in
        // parallel processes: each writes its own file, or one would remove another's mid-load.
        wavPath = ::testing::TempDir() + "shell_tone_" + std::to_string(getpid()) + ".wav";
        WriteTone(wavPath.c_str());
        for (SoundSource* s : {&musicSource, &ambientSound, &menuSound1, &menuSound4, &menuSound7})
            s->Load(wavPath.c_str(), true);
    }
    void TearDown() override
    {
        // The sources belong to the device's context, so they are released while it is still open.
        for (SoundSource* s : {&musicSource, &ambientSound, &menuSound1, &menuSound4, &menuSound7})
            s->Release();
        CloseAudioDevice();
        std::remove(wavPath.c_str());
    }
    // Writes a one-second mono 16-bit PCM file: 22050 samples at 22050 Hz.
    static void WriteTone(const char* path)
    {
        constexpr uint32_t samples = 22050;
        FILE* f = std::fopen(path, "wb");
        // Both helpers write the number as it lies in memory. WAV fields are little-endian, so
        // this relies on a little-endian host.
        auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus 44100
        // of samples make 44136.
        u32(36 + samples * 2);
        std::fwrite("WAVEfmt ", 1, 8, f);
        // The format block is 16 bytes long: PCM, one channel, sample rate, bytes per second
        // (22050 * 2 = 44100), bytes per sample frame, bits per sample. Change one of them and the
        // derived ones must follow.
        u32(16);
        u16(1);
        u16(1);
        u32(22050);
        u32(44100);
        u16(2);
        u16(16);
        std::fwrite("data", 1, 4, f);
        u32(samples * 2);
        // A square wave that flips every 25 samples, so one period is 50 samples and the tone is
        // 22050 / 50 = 441 Hz. The cast stores -8000 as its two's complement bit pattern.
        for (uint32_t i = 0; i < samples; ++i)
            u16(static_cast<uint16_t>((i / 25) % 2 ? 8000 : -8000));
        std::fclose(f);
    }
    static ALint State(const SoundSource& s)
    {
        // A failed query leaves 0, which equals none of OpenAL's state constants, so it cannot
        // pass for a real state.
        ALint state = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        return state;
    }
    static SysEvent Message(SysEventKind kind)
    {
        SysEvent e;
        e.kind = kind;
        return e;
    }
    std::string wavPath;
};

// Activation itself still takes effect and only the sounds are held back. AL_INITIAL means the
// source has not been played at all since it was loaded.
TEST_F(ShellSound, ActivationDuringTheStartupLoadResumesNoSound)
{
    startupLoading = 1;
    WindowProc(Message(SysEventKind::Activate));
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(State(musicSource), AL_INITIAL);
    EXPECT_EQ(State(ambientSound), AL_INITIAL);
}

TEST_F(ShellSound, LeavingAndReturningPausesAndResumesMusicAndAmbientInARace)
{
    startupLoading = 0;
    requestedScreen = currentScreen = ScreenRace;
    // Pausing affects only a playing source, so both have to be started before the window is left.
    musicSource.Play();
    ambientSound.Play();
    WindowProc(Message(SysEventKind::Deactivate));
    EXPECT_EQ(State(musicSource), AL_PAUSED);
    EXPECT_EQ(State(ambientSound), AL_PAUSED);
    WindowProc(Message(SysEventKind::Activate));
    EXPECT_EQ(State(musicSource), AL_PLAYING);
    EXPECT_EQ(State(ambientSound), AL_PLAYING);
}

// Nothing was played or paused beforehand, so the music goes from AL_INITIAL straight to playing:
// activation starts it without needing an earlier pause.
TEST_F(ShellSound, OnThePauseScreenOnlyTheMusicResumes)
{
    startupLoading = 0;
    requestedScreen = currentScreen = ScreenPause;
    WindowProc(Message(SysEventKind::Activate));
    EXPECT_EQ(State(musicSource), AL_PLAYING);
    EXPECT_EQ(State(ambientSound), AL_INITIAL);
}

TEST_F(ShellSound, EscapePausesTheMusicAndPlaysMenuSoundsOneAndSeven)
{
    startupLoading = 0;
    requestedScreen = currentScreen = ScreenRace;
    musicSource.Play();
    // 0x1B is the virtual-key code of Escape. The reset left inputLatch at 0, so the key counts as
    // freshly pressed.
    keyDown[0x1B] = 1;
    HandleFixedKeys();
    EXPECT_EQ(State(musicSource), AL_PAUSED);
    EXPECT_EQ(State(menuSound1), AL_PLAYING);
    EXPECT_EQ(State(menuSound7), AL_PLAYING);
}

TEST_F(ShellSound, TheKeyCaptureSoundOnlyWithSoundOn)
{
    for (uint8_t on : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(on));
        // The tone loops and would keep playing from one round to the next, so each round starts
        // from silence.
        menuSound4.Stop();
        soundOn = on;
        requestedScreen = currentScreen = ScreenControls;
        keyCaptureActive = 1;
        // Virtual-key codes of letters equal their upper-case ASCII codes, so the character can
        // index keyDown directly.
        keyDown['A'] = 1;
        HandleFixedKeys();
        EXPECT_EQ(keyCaptureActive, 0);
        // Compared as "playing or not", because a silent source may be in the initial or the
        // stopped state. The capture ends in both rounds; soundOn decides only about the sound.
        EXPECT_EQ(State(menuSound4) == AL_PLAYING, on == 1);
    }
}

}  // namespace
