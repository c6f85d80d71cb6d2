// The platform layer on SDL2 and POSIX.
#include "platform/common/common.h"

#include <cstdio>

// Implements the Sys functions for the real program, mostly by passing each call straight on to
// its counterpart in plat. Window, socket and clock state therefore lives behind those functions
// and not here. The exceptions are the message box, which has a console fallback, the swap
// interval, which goes directly to SDL, and event polling. Polling keeps a small buffer between
// calls, because one SDL event may turn into several SysEvents that are handed out one at a time.
uint32_t SysMilliseconds()
{
    return plat::MonotonicMilliseconds();
}

void SysMessageBox(const char* caption, const char* text, SysIcon icon)
{
    Uint32 flags = SDL_MESSAGEBOX_WARNING;
    if (icon == SysIcon::Error)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == SysIcon::Information)
        flags = SDL_MESSAGEBOX_INFORMATION;
    // If SDL cannot show the box, the message still reaches the user on stderr.
    if (SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

std::string SysDocumentsFolder()
{
    return plat::DocumentsFolder();
}

bool SysMakeFolder(const std::string& path)
{
    return plat::MakeFolder(path);
}

void SysShellOpen(const std::string& path)
{
    plat::SpawnShellOpen(path);
}

bool SysInitVideo() { return plat::VideoInit(); }
bool SysShutdownVideo() { return plat::VideoShutdown(); }
bool SysGetDisplayMode(int index, int* width, int* height) { return plat::VideoGetDisplayMode(index, width, height); }
// The colour depth is dropped, because modes are matched by width and height alone.
bool SysSetFullscreenMode(int width, int height, int) { return plat::VideoSetFullscreenMode(width, height); }
void SysRestoreDesktopMode() { plat::VideoRestoreDesktopMode(); }

SysWindowResult SysCreateWindow(const char* title, int width, int height, bool fullscreen,
                                const SysPixelFormat& format)
{
    return plat::VideoCreateWindow(title, width, height, fullscreen, format);
}

bool SysDestroyWindow() { return plat::VideoDestroyWindow(); }
bool SysWindowExists() { return plat::VideoWindowExists(); }
void SysShowWindow() { plat::VideoShowWindow(); }
void SysPlaceWindow(int x, int y, int width, int height) { plat::VideoPlaceWindow(x, y, width, height); }
void SysShowCursor(bool shown) { plat::VideoShowCursor(shown); }
void SysDisableScreenSaver() { plat::VideoDisableScreenSaver(); }
SysGlContext SysCreateGlContext(bool share) { return plat::VideoCreateGlContext(share); }
bool SysMakeCurrent(SysGlContext context) { return plat::VideoMakeCurrent(context); }
bool SysDeleteGlContext(SysGlContext context) { return plat::VideoDeleteGlContext(context); }
void SysSwapBuffers() { plat::VideoSwapBuffers(); }
// SDL applies the interval to the current GL context, so this fails when the calling thread has
// none.
bool SysSetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

namespace {

// Entries from pendingNext up to pendingCount are translated but not yet delivered. The array has
// room for the largest translation of one SDL event.
SysEvent pending[plat::kMaxTranslated];
int pendingCount = 0;
int pendingNext = 0;

}  // namespace

bool SysPollEvent(SysEvent* event)
{
    // Leftovers go out before SDL is asked again. This keeps events in order and stops the next
    // translation from overwriting them.
    if (pendingNext < pendingCount) {
        *event = pending[pendingNext++];
        return true;
    }
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return false;
    // With a count of 2, this call returns pending[0], the next returns pending[1], and the one
    // after that polls SDL again. The first entry is used without a check, so a translation must
    // always yield at least one event.
    pendingCount = plat::TranslateSdlEvent(e, pending);
    pendingNext = 1;
    *event = pending[0];
    return true;
}

int SysUdpOpen() { return plat::UdpOpen(); }
bool SysUdpBind(int socket, uint32_t address, uint16_t port) { return plat::UdpBind(socket, address, port); }
bool SysUdpSetBroadcast(int socket, bool on) { return plat::UdpSetBroadcast(socket, on); }
int SysUdpSendTo(int socket, const void* data, int size, uint32_t address, uint16_t port)
{
    return plat::UdpSendTo(socket, data, size, address, port);
}
int SysUdpReceive(int socket, void* buffer, int capacity, uint32_t* fromAddress, uint16_t* fromPort)
{
    return plat::UdpReceive(socket, buffer, capacity, fromAddress, fromPort);
}
void SysUdpClose(int* socket) { plat::UdpClose(socket); }
bool SysOwnIpv4(uint32_t* address, uint32_t* netmask) { return plat::OwnIpv4(address, netmask); }
void SysSleepMilliseconds(uint32_t milliseconds) { plat::SleepMilliseconds(milliseconds); }
