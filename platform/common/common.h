// Pieces shared by both variants of the platform layer: POSIX services and the SDL video and event
// code. Only platform/ includes this header.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace plat {

uint32_t MonotonicMilliseconds();
std::string DocumentsFolder();
bool MakeFolder(const std::string& path);
void SpawnShellOpen(const std::string& path);

// The Windows virtual-key code of an SDL key, or 0 when the game has none for it.
int VirtualKeyFromSdl(SDL_Keycode key);
// The single-byte code (Windows-1251) of one UTF-8 character starting at text; 0 when it has none.
// *length receives the bytes the character takes (at least 1 while text is not empty).
uint16_t CharCodeFromUtf8(const char* text, int* length);

// Translates one SDL event into up to kMaxTranslated game messages; returns their count.
// A text event with several characters gives one Char message per character (up to the maximum).
constexpr int kMaxTranslated = 8;
int TranslateSdlEvent(const SDL_Event& sdlEvent, SysEvent* out);

// POSIX UDP sockets and the sleep shared by both variants (platform/common/udp.cpp).
int UdpOpen();
bool UdpBind(int socket, uint32_t address, uint16_t port);
bool UdpSetBroadcast(int socket, bool on);
int UdpSendTo(int socket, const void* data, int size, uint32_t address, uint16_t port);
int UdpReceive(int socket, void* buffer, int capacity, uint32_t* fromAddress, uint16_t* fromPort);
void UdpClose(int* socket);
bool OwnIpv4(uint32_t* address, uint32_t* netmask);
void SleepMilliseconds(uint32_t milliseconds);

// SDL video shared by both variants. VideoInit also installs the hook for the display's loss.
void InstallDisplayLossHook();
bool VideoInit();
bool VideoShutdown();
bool VideoGetDisplayMode(int index, int* width, int* height);
bool VideoSetFullscreenMode(int width, int height);
void VideoRestoreDesktopMode();
SysWindowResult VideoCreateWindow(const char* title, int width, int height, bool fullscreen,
                                  const SysPixelFormat& format);
bool VideoDestroyWindow();
bool VideoWindowExists();
void VideoShowWindow();
void VideoPlaceWindow(int x, int y, int width, int height);
void VideoShowCursor(bool shown);
void VideoDisableScreenSaver();
SysGlContext VideoCreateGlContext(bool share);
bool VideoMakeCurrent(SysGlContext context);
bool VideoDeleteGlContext(SysGlContext context);
void VideoSwapBuffers();

}  // namespace plat
