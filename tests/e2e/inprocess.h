// The in-process runner: GameMain() as the program runs it, on the test platform (real window, GL
// and OpenAL Soft, the real worker and loaders on base/), with a fixed clock step per frame and a
// hook before every swap that records the trail, takes pictures and plays the journey's steps.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "journey.h"

namespace journey {

struct RunOptions {
    std::string folder;                 // this run's folder name under <build>/e2e
    std::vector<std::string> journeys;  // scripts played one after another in one run of the game
    unsigned seed = 1;                  // both threads' random sequences
    uint32_t frameMs = 40;              // the clock step of every frame
    int defaultLimit = 900;             // frames a wait may take unless its step says otherwise
    int frameCap = 30000;               // frames of the whole run
    bool userFiles = true;              // write menu.inf and career.inf into the fresh documents folder
    bool anisotropy = false;            // keep the driver's anisotropic filtering (see run_folder.h)
    // Called after the shipped files were read and before the fixtures are written: adjust the
    // settings and career globals the fixtures are made from.
    std::function<void()> adjustFixtures;
    // Called on every frame, after the trail sample (main thread, before the swap).
    std::function<void(int frame)> onFrame;
};

struct Outcome {
    bool loaded = false;          // every script was read
    bool passed = false;          // every step ran before its limit
    std::string failure;          // the first failure, with the step and the trail so far
    int exitCode = -1000;
    Trail trail;
    std::vector<JourneyStats> journeys;
    std::map<std::string, Picture> shots;
    int frames = 0;
    double wallSeconds = 0.0;
    double medianMenuFrameMs = 0.0;   // wall time between swaps while a menu was shown
    double medianRaceFrameMs = 0.0;   // and while the race was shown
    int maxAnisotropy = 0;            // as the game found the driver's
    std::string folder;               // the run's folder: trail.txt and the PNGs
    std::string work;                 // its working folder (base/, play.url)

    std::vector<int32_t> Screens() const { return ScreensShown(trail); }
    const Picture& Shot(const std::string& name) const;
};

// Plays the journeys in a fresh HOME and working folder; returns what happened.
Outcome RunInProcess(const RunOptions& options);

// A short summary line for the test log: result, frames, seconds per journey.
std::string Summary(const Outcome& outcome);

// True when the generated base/ exists and a display is there.
bool CanRun(std::string* reason);

}  // namespace journey
