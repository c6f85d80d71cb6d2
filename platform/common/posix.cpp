// POSIX services of the platform layer: clock, documents folder, folders, the desktop's file opener.
#include "platform/common/common.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace plat {

uint32_t MonotonicMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("$HOME/..." or an absolute path), or "".
std::string XdgDocumentsFolder(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string file = (configHome && configHome[0] == '/') ? std::string(configHome) : home + "/.config";
    file += "/user-dirs.dirs";
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return "";
    std::string result;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        const char key[] = "XDG_DOCUMENTS_DIR=\"";
        if (std::strncmp(p, key, sizeof key - 1) != 0)
            continue;
        p += sizeof key - 1;
        const char* end = std::strchr(p, '"');
        if (!end)
            break;
        std::string value(p, end);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            result = value;
        break;
    }
    std::fclose(f);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    // A documents folder equal to home itself means the user has none of its own.
    if (result == home)
        return "";
    return result;
}

}  // namespace

std::string DocumentsFolder()
{
    const std::string home = HomeFolder();
    std::string xdg = XdgDocumentsFolder(home);
    return xdg.empty() ? home + "/Documents" : xdg;
}

bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat st{};
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

void SpawnShellOpen(const std::string& path)
{
    // The path goes to xdg-open as one argument; no shell sees it.
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            full = std::string(cwd) + "/" + path;
    }
    char program[] = "xdg-open";
    char* argv[] = {program, full.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
        // Not waited for; reap it without blocking so it does not linger as a zombie while we exit.
        waitpid(pid, nullptr, WNOHANG);
    }
}

}  // namespace plat
