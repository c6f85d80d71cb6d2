// The platform layer: every operating-system service the game uses, as plain functions.
// Two variants implement it: platform/sdl (SDL2 + POSIX) and platform/test (recorded, scripted).
// No SDL or system header is included here. Called from the main thread unless a line says otherwise.
#pragma once

#include <cstdint>
#include <string>

// ---- Clock, files, shell --------------------------------------------------------------------

// Milliseconds from a monotonic clock; wraps like a 32-bit tick counter. Any thread.
uint32_t SysMilliseconds();

enum class SysIcon { Warning, Error, Information };

// Shows a modal message box without owner; the test variant records caption, text and icon.
void SysMessageBox(const char* caption, const char* text, SysIcon icon = SysIcon::Warning);

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents), without a trailing '/'.
std::string SysDocumentsFolder();

// Creates a folder (one level); true when it exists afterwards.
bool SysMakeFolder(const std::string& path);

// Asks the desktop to open a file with its associated program; not waited for, failure ignored.
// The test variant records the path and starts nothing.
void SysShellOpen(const std::string& path);

// ---- Video: display modes, window, GL contexts ---------------------------------------------

// An OpenGL context; null is "no context".
using SysGlContext = void*;

// Starts the video subsystem (the window class); false on failure.
bool SysInitVideo();
// Called once when the connection to the display breaks (its server went away), on whichever thread
// noticed; the process then ends with exit code 1, without running static destructors. Null: none.
void SysSetDisplayLostHandler(void (*handler)());
// Stops it again (after the window is destroyed); false on failure.
bool SysShutdownVideo();

// The display mode at an index of the primary display; false past the last one.
bool SysGetDisplayMode(int index, int* width, int* height);

// Chooses the full-screen mode width x height (colour depth cannot change here); false when the
// primary display has no such mode. Applied to the window at once when it exists.
bool SysSetFullscreenMode(int width, int height, int colourBits);
// Back to the desktop's own mode (the window leaves full screen).
void SysRestoreDesktopMode();

struct SysPixelFormat {
    int colourBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
    bool doubleBuffer;
};

enum class SysWindowResult { Ok, NoPixelFormat, Failed };

// Creates the game window at (0, 0), full screen or with a frame, with this pixel format.
SysWindowResult SysCreateWindow(const char* title, int width, int height, bool fullscreen,
                                const SysPixelFormat& format);
// Destroys the window; false when there was none to destroy.
bool SysDestroyWindow();
bool SysWindowExists();
// Shows the window, raises it and gives it the focus.
void SysShowWindow();
// Places the window at (x, y) with this size.
void SysPlaceWindow(int x, int y, int width, int height);
void SysShowCursor(bool shown);
// Keeps the screen saver and monitor power-down off while the game runs.
void SysDisableScreenSaver();

// A new GL context on the window; with share set it shares lists and textures with the context
// current on this thread. The new context is left current. Null on failure.
SysGlContext SysCreateGlContext(bool share);
// Makes a context current on the calling thread (null: none). Any thread.
bool SysMakeCurrent(SysGlContext context);
bool SysDeleteGlContext(SysGlContext context);
// Swaps the window's buffers.
void SysSwapBuffers();
// Sets the swap interval of the current context (0: no wait for the vertical blank); false when the
// driver cannot change it.
bool SysSetSwapInterval(int interval);

// ---- Events ---------------------------------------------------------------------------------

enum class SysEventKind {
    None,
    Quit,        // the application is asked to end (WM_QUIT)
    Close,       // the window's close button (WM_CLOSE)
    Activate,    // focus gained or restored
    Deactivate,  // focus lost or minimised
    KeyDown,     // key: Windows virtual-key code
    KeyUp,
    SysKeyDown,  // a key with Alt held, or F10: never enters the key state
    SysKeyUp,
    Char,        // ch: single-byte character code (Windows-1251), 8 backspace, 9 tab, 13 enter, 27 escape
    Size,        // x, y: new client size
    MouseMove,   // x, y: cursor position
    ButtonDown,  // button: 0 left, 1 right; x, y: cursor position
    ButtonUp,
    Other,       // anything else (middle button, wheel, ...)
};

struct SysEvent {
    SysEventKind kind = SysEventKind::None;
    int key = 0;
    uint16_t ch = 0;
    int button = 0;
    int x = 0;
    int y = 0;
};

// Takes one message from the queue; false when the queue is empty.
bool SysPollEvent(SysEvent* event);

// ---- Network: UDP over IPv4, and a short sleep -----------------------------------------------
// IPv4 addresses are 32-bit values whose four bytes in memory are the octets in order (network
// byte order); ports are plain numbers. A socket is a descriptor, -1 when none is open.

constexpr uint32_t kSysBroadcastAddress = 0xffffffffu;  // 255.255.255.255
constexpr int kSysSocketBufferBytes = 65536;            // send and receive buffers of every socket

// A new non-blocking UDP socket with 64 KB buffers; -1 on failure.
int SysUdpOpen();
// Binds a socket to an address (0: any) and a port; false on failure or on a closed socket.
bool SysUdpBind(int socket, uint32_t address, uint16_t port);
// Sets or clears the socket's broadcast permission; false on failure or on a closed socket.
bool SysUdpSetBroadcast(int socket, bool on);
// Sends one datagram; the bytes sent, or -1 on failure or on a closed socket.
int SysUdpSendTo(int socket, const void* data, int size, uint32_t address, uint16_t port);
// Takes one waiting datagram into buffer (at most capacity bytes) without waiting. Returns its true
// length, which is larger than capacity when it was cut short, and its source; -1 when none is
// waiting, on an error or on a closed socket.
int SysUdpReceive(int socket, void* buffer, int capacity, uint32_t* fromAddress, uint16_t* fromPort);
// Closes the socket when one is open and leaves -1 behind; safe to call again.
void SysUdpClose(int* socket);
// This machine's IPv4 address and netmask: the source a broadcast would leave from, else the first
// interface that is up, not loopback and can broadcast. False when there is none (loopback only).
bool SysOwnIpv4(uint32_t* address, uint32_t* netmask);
// Waits this many milliseconds. Any thread.
void SysSleepMilliseconds(uint32_t milliseconds);

// ---- Test variant only ---------------------------------------------------------------------
// These exist only in platform/test; the game never calls them.

struct SysRecordedMessage {
    std::string caption;
    std::string text;
    SysIcon icon;
};

void SysTestReset();                                   // clears records, script and clock override
void SysTestSetClock(uint32_t milliseconds);           // from now on SysMilliseconds returns this
void SysTestAdvanceClock(uint32_t milliseconds);
void SysTestUseRealClock();
void SysTestPushEvent(const SysEvent& event);          // appended to the scripted queue
void SysTestSetWindowless(bool windowless);            // window and contexts without SDL (no GL)
void SysTestSetDisplayModes(const int (*modes)[2], int count);  // replaces the display's modes;
                                                       // full screen is then only pretended
void SysTestFailAt(const char* step);                  // "video", "window", "pixelformat", "context",
                                                       // "loadercontext", "makecurrent", or "" for none
int SysTestMessageCount();
SysRecordedMessage SysTestMessage(int index);
int SysTestShellOpenCount();
std::string SysTestShellOpenPath(int index);
int SysTestSwapCount();
void SysTestSetSwapClockStep(uint32_t milliseconds);   // each SysSwapBuffers then advances the injected
                                                       // clock by this, after the swap hook; 0 stops it
void SysTestSetSwapHook(void (*hook)());               // called on the swapping thread before each swap;
                                                       // null removes it
std::string SysTestFullscreenLog();                    // "set WxH;" and "desktop;" in call order
// Sockets of the test variant. Every bind goes to this address and port instead (port 0: the one
// asked for), so parallel tests never bind 0.0.0.0:2000; 0, 0 stops it.
void SysTestSetSocketBind(uint32_t address, uint16_t port);
void SysTestSetOwnIpv4(uint32_t address, uint32_t netmask);   // SysOwnIpv4 returns these; 0 stops it
// A send to the broadcast address goes to each of these loopback addresses and ports instead;
// without any a broadcast is dropped (counted as sent) unless real broadcasts are allowed.
void SysTestSetBroadcastFanout(const uint32_t* addresses, const uint16_t* ports, int count);
void SysTestAllowRealBroadcast(bool allowed);
// While the clock is injected a sleep only advances it; the hook (null removes it) runs first, on the
// sleeping thread, so a test can play other peers between the cycles of a wait.
void SysTestSetSleepHook(void (*hook)(uint32_t milliseconds));
