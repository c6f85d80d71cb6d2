// The platform layer on SDL2 and POSIX.
#include "platform/platform.h"

#include <SDL.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

uint32_t SysMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void SysMessageBox(const char* caption, const char* text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

std::string SysDocumentsFolder()
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/Documents";
}

bool SysMakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat st{};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}
