// The loss of the X display. When its connection breaks, Xlib calls its I/O error handler and then
// ends the process from whichever thread made the call; left to itself it would run the static
// destructors while the worker thread still runs. The game's handler runs first instead, and the
// process then ends at once.
#include "platform/common/common.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace plat {

namespace {

std::atomic<void (*)()> displayLostHandler{nullptr};
std::atomic_flag displayLost = ATOMIC_FLAG_INIT;

int OnDisplayIoError(Display*)
{
    // The first thread to notice runs the handler; any other waits for it to end the process.
    if (displayLost.test_and_set()) {
        for (;;) pause();
    }
    if (void (*handler)() = displayLostHandler.load())
        handler();
    else
        std::fputs("The connection to the display was lost.\n", stderr);
    _exit(1);
}

}  // namespace

void InstallDisplayLossHook()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0)
        XSetIOErrorHandler(OnDisplayIoError);
}

}  // namespace plat

void SysSetDisplayLostHandler(void (*handler)())
{
    plat::displayLostHandler.store(handler);
}
