// The folders a journey runs in: a fresh HOME (the documents folder inside it, user-dirs.dirs not
// consulted) with the fixtures written by the game's own file code, and a working folder with base/
// and play.url, all under the build folder so the trail and the pictures stay there.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "shell/settings.h"

namespace journey {

struct RunFolder {
    std::string folder;   // <build>/<root>/<name>
    std::string home;
    std::string work;
    std::filesystem::path previous;   // the working folder before
};

inline std::string BuildPath(const std::string& rest)
{
    return std::string(VT_BUILD_DIR) + "/" + rest;
}

// True when a display, the generated base/ and play.url are there; else the reason.
inline bool HaveDisplayAndBase(std::string* reason)
{
    namespace fs = std::filesystem;
    if (!std::getenv("DISPLAY")) {
        *reason = "no display: run under xvfb-run";
        return false;
    }
    if (!fs::exists(BuildPath("base/world/races/30.ai")) || !fs::exists(BuildPath("base/textures")) ||
        !fs::exists(BuildPath("play.url"))) {
        *reason = "no generated base/ and play.url in the build folder";
        return false;
    }
    return true;
}

// Makes the folders, enters the working folder and sets HOME. With userFiles the shipped settings
// and career are read, adjusted by `adjust` and written as the user's files; without, the user has
// none yet (a first start).
inline RunFolder PrepareRunFolder(const std::string& root, const std::string& name, bool userFiles,
                                  const std::function<void()>& adjust)
{
    namespace fs = std::filesystem;
    RunFolder r;
    const fs::path folder = BuildPath(root + "/" + name);
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    fs::create_directories(folder / "work");
    fs::create_directory_symlink(BuildPath("base"), folder / "work" / "base");
    fs::copy_file(BuildPath("play.url"), folder / "work" / "play.url");
    r.folder = folder.string();
    r.home = (folder / "home").string();
    r.work = (folder / "work").string();
    r.previous = fs::current_path();
    fs::current_path(folder / "work");
    setenv("HOME", r.home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    if (userFiles) {
        LoadSettings();
        LoadCareer();
        if (adjust) adjust();
        SaveSettings();
        SaveCareer();
    }
    return r;
}

// Software GL here filters textures anisotropically in software, at up to 16 samples a lookup: on
// the oblique road and garage floor that alone made a race frame about five times and a menu frame
// about twice as dear. A run that does not look at texture filtering withholds the driver's
// extension, so the game takes its path for a driver without anisotropy (the in-process first
// start and quit keep the driver whole, so the journeys cover both). The driver reads this once per
// process, when its first context is made; a test process runs one game, and a program it starts
// inherits the setting.
inline void WithholdAnisotropy()
{
    constexpr const char* kWithheld = "-GL_EXT_texture_filter_anisotropic -GL_ARB_texture_filter_anisotropic";
    const char* before = std::getenv("MESA_EXTENSION_OVERRIDE");
    const std::string value = before && *before ? std::string(before) + " " + kWithheld : kWithheld;
    setenv("MESA_EXTENSION_OVERRIDE", value.c_str(), 1);
}

inline void LeaveRunFolder(const RunFolder& r)
{
    std::filesystem::current_path(r.previous);
}

}  // namespace journey
