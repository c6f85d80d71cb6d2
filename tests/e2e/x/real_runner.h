// The real-program runner: GameMain() on the SDL platform (or the shipped executable in a child
// process) under Xvfb, played through XTEST (one kept connection; xdotool finds the window and types)
// and pictured by xwd. A passive thread samples the hand-over atomics every millisecond for the trail,
// the frame times and the key log.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../journey.h"

namespace journey {

struct RealOptions {
    std::string folder;                 // this run's folder under <build>/e2e-x
    std::vector<std::string> journeys;
    bool userFiles = true;
    std::function<void()> adjustFixtures;
    bool shipped = false;               // run <build>/vortaline instead of GameMain() in this process
};

constexpr double kMenuFrameLimit = 0.1;   // longer menu frames give dt100 0: every fade stops

struct RealOutcome {
    bool loaded = false;
    bool passed = false;
    std::string failure;
    bool tooSlow = false;               // the frame-rate rule stopped the run
    std::string slowMessage;
    int exitCode = -1000;
    Trail trail;                        // sampled; empty for the shipped program
    std::vector<JourneyStats> journeys;
    std::map<std::string, Picture> shots;
    int frames = 0;                     // clock readings of the game
    double wallSeconds = 0.0;
    double medianMenuFrameMs = 0.0;
    double medianRaceFrameMs = 0.0;
    double medianRaceFrameCpuMs = 0.0;  // the whole process's CPU per race frame (all its threads)
    std::string slowestRaceWindow;      // the race's slowest 2-s stretch, in words; empty without one
    int maxAnisotropy = -1;             // as the game found the driver's; -1: the shipped program's is not seen
    std::vector<double> raceStartSeconds;   // from each arrival at race loading to the first race frame
    std::vector<std::string> openerLog; // what the xdg-open stub recorded, one line each
    std::string folder, work;

    std::vector<int32_t> Screens() const { return ScreensShown(trail); }
    const Picture& Shot(const std::string& name) const;
};

RealOutcome RunRealProgram(const RealOptions& options);

std::string Summary(const RealOutcome& outcome);

// True when a display, base/, xdotool and xwd are there.
bool CanRunReal(std::string* reason);

}  // namespace journey
