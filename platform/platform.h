// The platform layer: every operating-system service the game uses, as plain functions.
// Two variants implement it: platform/sdl (SDL2 + POSIX) and platform/test (recorded, scripted).
// No SDL or system header is included here.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds from a monotonic clock; wraps like a 32-bit tick counter.
uint32_t SysMilliseconds();

// Shows a modal message box; the test variant records caption and text instead.
void SysMessageBox(const char* caption, const char* text);

// The user's documents folder (XDG_DOCUMENTS_DIR, else $HOME/Documents), without a trailing '/'.
std::string SysDocumentsFolder();

// Creates a folder (one level); true when it exists afterwards.
bool SysMakeFolder(const std::string& path);
