// The real-program runner: a driver thread plays the steps through XTEST and xwd while GameMain()
// runs on the test's thread (or the shipped program in a child process); a sampling thread reads the
// hand-over atomics every millisecond.
#include "real_runner.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <thread>
#include <time.h>

#include "../picture_probes.h"
#include "../run_folder.h"
#include "assets/texture.h"
#include "frontend/screens.h"
#include "shell/shell.h"
#include "sim/rules.h"
#include "support/png_writer.h"
#include "xtest_input.h"
#include "xwd.h"

extern char** environ;

namespace journey {

namespace fs = std::filesystem;

const Picture& RealOutcome::Shot(const std::string& name) const
{
    static const Picture none;
    const auto it = shots.find(name);
    return it == shots.end() ? none : it->second;
}

namespace {

using Clock = std::chrono::steady_clock;

std::string ToHex(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

constexpr double kRaceStepLimit = 1.0 / 17.0;    // longer race steps are capped and run nothing
constexpr double kSlowFor = 2.0;                 // seconds over a limit before the run stops
constexpr double kWarmUp = 3.0;                  // seconds after entering a screen that are not measured

// Runs a program with its arguments, waits for it; its exit status, or -1. Output is kept in *out.
int RunTool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double CpuSeconds(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One of the game's frames as the sampler saw it: what a frame cost the machine (the whole process's
// CPU, the software rasterizer's threads included, and the game's main thread) beside the time it
// took, so a run stopped by the frame-rate rule shows whether the game or the machine grew slower.
struct FrameSample {
    double wall;
    float seconds;     // the game's frame time
    int32_t screen;
    float processCpuMs, mainCpuMs;
    float phaseTimer;  // the race phase's seconds
    uint8_t over;      // the race has ended
    float load;        // the machine's one-minute load
    bool counted;      // measured by the frame-rate rule (a settled screen past its first seconds)
};

// The 2-s stretch of measured race frames whose fastest frame was slowest: the frame-rate rule stops
// a run when that frame is over the step cap.
struct SlowestWindow {
    double from = -1.0;      // wall seconds of its first frame; -1: no race frames for 2 s
    double fastestMs = 0.0;
    double medianMs = 0.0;
    double cpuMs = 0.0;      // median process CPU per frame in it
    double load = 0.0;
};

SlowestWindow FindSlowestRaceWindow(const std::vector<FrameSample>& frames)
{
    SlowestWindow w;
    for (size_t i = 0; i < frames.size(); i++) {
        std::vector<double> ms, cpu;
        for (size_t j = i; j < frames.size() && frames[j].counted && frames[j].screen == ScreenRace; j++) {
            ms.push_back(1000.0 * frames[j].seconds);
            cpu.push_back(frames[j].processCpuMs);
            if (frames[j].wall - frames[i].wall < kSlowFor) continue;
            const double fastest = *std::min_element(ms.begin(), ms.end());
            if (w.from < 0.0 || fastest > w.fastestMs)
                w = SlowestWindow{frames[i].wall, fastest, Median(ms), Median(cpu), frames[j].load};
            break;
        }
    }
    return w;
}

struct Real {
    RealOptions options;
    RealOutcome* out = nullptr;
    std::vector<Step> steps;
    std::vector<size_t> journeyStart;
    Clock::time_point start;

    // Written by the sampler, read by the driver.
    std::atomic<int> frames{0};
    std::atomic<bool> slow{false};
    std::atomic<bool> gameEnded{false};
    std::atomic<bool> stopSampling{false};
    std::atomic<int> keyDownsSeen{0}, keyUpsSeen{0};   // the game's key changes so far
    std::mutex sampleMutex;   // guards the trail, the frame times and the slow message
    std::vector<double> menuFrameMs, raceFrameMs;
    std::vector<FrameSample> frameLog;
    clockid_t mainCpuClock{};   // the thread that runs GameMain()
    bool haveMainCpuClock = false;

    // The key log: what the driver sent (with the time the X client took) and what the game saw.
    std::vector<std::string> keyLog;   // guarded by sampleMutex

    XTestInput input;
    bool failed = false;
    std::string windowId;
    std::map<std::string, double> marks;

    double Wall() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

    // ---- The passive sampler (in-process game only) ----
    void LogKey(const std::string& line)
    {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%8.3f %6d ", Wall(), frames.load());
        std::lock_guard lock(sampleMutex);
        keyLog.push_back(stamp + line);
    }

    void Sample()
    {
        uint8_t keysSeen[kKeyCodeCount] = {};
        int heldFrames[kKeyCodeCount] = {};
        double heldGameSeconds[kKeyCodeCount] = {};   // what a held key adds to a drum's hold timer
        int32_t drumSeen = menuIndex;
        uint32_t lastClock = frameClockLast.load();
        double overSince = -1.0;
        bool overInRace = false;
        double loadingArrival = -1.0;
        int32_t shownScreen = ScreenNone;
        double shownSince = 0.0;   // when the current screen was entered
        std::vector<double> recent;   // frame seconds while over the limit
        double lastProcessCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        double lastMainCpu = haveMainCpuClock ? CpuSeconds(mainCpuClock) : 0.0;
        double loadReadAt = -1.0;
        double loads[1] = {0.0};
        while (!stopSampling.load()) {
            const int32_t cur = currentScreen.load(), req = requestedScreen.load(), phase = loadPhase.load();
            const uint32_t clock = frameClockLast.load();
            const double now = Wall();
            for (int vk = 0; vk < kKeyCodeCount; vk++) {
                const uint8_t down = keyDown[vk].load(std::memory_order_relaxed);
                if (down == keysSeen[vk]) continue;
                keysSeen[vk] = down;
                if (down) {
                    heldFrames[vk] = 0;
                    heldGameSeconds[vk] = 0.0;
                    LogKey("seen   vk 0x" + ToHex(vk) + " down");
                    keyDownsSeen.fetch_add(1);
                } else {
                    char held[96];
                    std::snprintf(held, sizeof held, " up, held %d frames, %.3f s of game time", heldFrames[vk],
                                  heldGameSeconds[vk]);
                    LogKey("seen   vk 0x" + ToHex(vk) + held);
                    keyUpsSeen.fetch_add(1);
                }
            }
            // Read while the main thread writes it: the log shows each step of the drums.
            if (const int32_t drum = menuIndex; drum != drumSeen) {
                LogKey("drum   " + std::to_string(drumSeen) + " -> " + std::to_string(drum) + " on screen " +
                       std::to_string(cur));
                drumSeen = drum;
            }
            {
                std::lock_guard lock(sampleMutex);
                Trail& t = out->trail;
                if (cur == ScreenRaceLoading && (t.empty() || t.back().current != ScreenRaceLoading)) loadingArrival = now;
                if (cur != shownScreen) {
                    shownScreen = cur;
                    shownSince = now;
                }
                if (clock != lastClock) {
                    lastClock = clock;
                    frames.fetch_add(1);
                    if (cur == ScreenRace && loadingArrival >= 0.0) {
                        out->raceStartSeconds.push_back(now - loadingArrival);
                        loadingArrival = -1.0;
                    }
                    const double seconds = frameSeconds.load();
                    const bool race = cur == ScreenRace;
                    for (int vk = 0; vk < kKeyCodeCount; vk++)
                        if (keysSeen[vk]) {
                            heldFrames[vk]++;
                            if (seconds <= kMenuFrameLimit) heldGameSeconds[vk] += seconds;
                        }
                    const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
                    const double mainCpu = haveMainCpuClock ? CpuSeconds(mainCpuClock) : 0.0;
                    if (now - loadReadAt >= 1.0 && getloadavg(loads, 1) == 1) loadReadAt = now;
                    frameLog.push_back(FrameSample{now, static_cast<float>(seconds), cur,
                                                   static_cast<float>(1000.0 * (processCpu - lastProcessCpu)),
                                                   static_cast<float>(1000.0 * (mainCpu - lastMainCpu)),
                                                   racePhaseTimer.load(), raceOver.load(),
                                                   static_cast<float>(loads[0]), false});
                    lastProcessCpu = processCpu;
                    lastMainCpu = mainCpu;
                    // A screen's first seconds are left out: the GL driver compiles what it draws
                    // for the first time there (the race's first frames most of all).
                    const bool counted = !startupLoading.load() && phase == LoadPhaseIdle && cur == req &&
                                         cur != ScreenNone && now - shownSince > kWarmUp;
                    if (counted) (race ? raceFrameMs : menuFrameMs).push_back(1000.0 * seconds);
                    frameLog.back().counted = counted;
                    const double limit = race ? kRaceStepLimit : kMenuFrameLimit;
                    if (counted && seconds > limit) {
                        if (overSince < 0.0 || overInRace != race) {
                            overSince = now;
                            overInRace = race;
                            recent.clear();
                        }
                        recent.push_back(seconds);
                    } else {
                        overSince = -1.0;
                    }
                    if (overSince >= 0.0 && now - overSince >= kSlowFor && !slow.load() && out->slowMessage.empty()) {
                        char message[300];
                        std::snprintf(message, sizeof message,
                                      "%s frames took %.0f ms (median of %zu frames over %.1f s), over the limit of "
                                      "%.0f ms: %s",
                                      race ? "race" : "menu", 1000.0 * Median(recent), recent.size(), now - overSince,
                                      1000.0 * limit,
                                      race ? "steps above 1/17 s are capped and run nothing"
                                           : "frames above 0.1 s give dt100 0 and freeze every fade");
                        out->slowMessage = message;
                        // VT_E2E_SLOW_OK=1 (by hand, on a loaded machine) reports it and plays on.
                        const char* slowOk = std::getenv("VT_E2E_SLOW_OK");
                        slow = !(slowOk && slowOk[0] == '1');
                    }
                }
                if (t.empty() || t.back().current != cur || t.back().requested != req || t.back().phase != phase)
                    t.push_back(TrailEntry{frames.load(), clock, now, cur, req, phase});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // ---- The driver ----
    bool Stopped() const { return slow.load() || gameEnded.load(); }

    void Fail(const Step& s, const std::string& why)
    {
        if (failed) return;
        failed = true;
        TakeShot("failure");
        std::string trail;
        {
            std::lock_guard lock(sampleMutex);
            trail = TrailText(out->trail);
        }
        out->failure = JourneyOf(s) + " line " + std::to_string(s.line) + " \"" + s.text + "\": " + why +
                       (options.shipped ? std::string() : " (" + GameState() + ")") + "\nlast picture: " + out->folder + "/failure.png\ntrail so far:\n" + trail;
    }

    std::string GameState() const
    {
        char text[200];
        std::snprintf(text, sizeof text, "frame %d, current %d, requested %d, load phase %d, splash %.2f, frame time %.3f s",
                      frames.load(), currentScreen.load(), requestedScreen.load(), loadPhase.load(), splashTimer.load(),
                      frameSeconds.load());
        return text;
    }

    std::string JourneyOf(const Step& s) const
    {
        const size_t index = static_cast<size_t>(&s - steps.data());
        size_t j = 0;
        while (j + 1 < journeyStart.size() && journeyStart[j + 1] <= index) j++;
        return options.journeys[j];
    }

    void TakeShot(const std::string& name)
    {
        const std::string dump = out->folder + "/" + name + ".xwd";
        if (RunTool({"xwd", "-root", "-silent", "-out", dump}) != 0) return;
        Picture p;
        std::string error;
        if (!ReadXwd(dump, &p, &error)) return;
        testpng::WritePng(out->folder + "/" + name + ".png", p.width, p.height, p.rgb.data(), 3, false);
        fs::remove(dump);
        out->shots[name] = std::move(p);
    }

    void Xdotool(std::vector<std::string> args)
    {
        const bool typing = args[0] == "type";
        std::string what;
        for (const std::string& a : args) what += " " + a;
        const double sent = Wall();
        args.insert(args.begin(), {"timeout", "20", "xdotool"});
        RunTool(args);
        if (!typing) return;
        char took[48];
        std::snprintf(took, sizeof took, " (the X client took %.0f ms)", 1000.0 * (Wall() - sent));
        LogKey("sent  " + what + took);
    }

    void SendKey(const Step& s, bool down)
    {
        if (!input.Key(s.key->keysym, down)) Fail(s, std::string("the X server has no key ") + s.key->keysym);
        LogKey(std::string("sent   ") + s.key->keysym + (down ? " down" : " up"));
    }

    // Waits until the sampler has seen what the game holds change (a key count, a button) past
    // before; false (the step failed) when it does not within 20 s.
    bool WaitSeen(const Step& s, const std::string& what, const std::function<bool()>& seen)
    {
        const double deadline = Wall() + 20.0;
        while (!seen()) {
            if (Stopped() || failed) return false;
            if (Wall() > deadline) {
                Fail(s, "the game did not see " + what + " within 20 s (is its window focused?)");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A press as short as the game allows: released once the game has seen it down and then taken two
    // readings of its clock, so a whole frame ran with it; the release follows at once. The game thus
    // finds a key down for two or three frames, at most 0.3 s of its time (frames over 0.1 s add
    // none), however slow the machine: short of the drums' repeat after 0.35 s of hold. A release sent
    // by a wall-clock delay let the hold grow with the game's frame rate and the machine's load, and a
    // drum stepped twice.
    void PressKey(const Step& s)
    {
        const int downs = keyDownsSeen.load(), ups = keyUpsSeen.load();
        SendKey(s, true);
        // The shipped program's frames are not seen, so its key is held a whole second: a frame
        // slower than the usual three (a busy machine) still finds it down, where a release
        // queued behind the press would be taken in the same pass and the key never seen.
        if (options.shipped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            SendKey(s, false);
            WaitFrames(2);
            return;
        }
        if (!WaitSeen(s, std::string("key ") + s.key->name + " down", [&] { return keyDownsSeen.load() > downs; }))
            return;
        WaitFrames(2);
        SendKey(s, false);
        if (!WaitSeen(s, std::string("key ") + s.key->name + " up", [&] { return keyUpsSeen.load() > ups; }))
            return;
        WaitFrames(2);
    }

    // The same for the left button, the drums' arrows repeating as their keys do.
    void Click(const Step& s, int x, int y)
    {
        input.MoveTo(x, y);
        WaitFrames(2);
        input.Button(1, true);
        if (options.shipped) {
            WaitFrames(3);
        } else {
            // Read while the main thread writes it: a stale value only waits a millisecond longer.
            if (!WaitSeen(s, "the left button down", [] { return leftButtonDown != 0; })) return;
            WaitFrames(2);
        }
        input.Button(1, false);
        if (!options.shipped && !WaitSeen(s, "the left button up", [] { return leftButtonDown == 0; })) return;
        WaitFrames(2);
    }

    // Waits a number of the game's frames (its clock readings; the shipped program: 100 ms each).
    void WaitFrames(int n)
    {
        if (options.shipped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * n));
            return;
        }
        const int target = frames.load() + n;
        const double deadline = Wall() + 0.5 * n + 5.0;
        while (frames.load() < target && !Stopped() && Wall() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The shipped program has no trail: its screens are known by their pictures.
    bool PictureShows(int32_t screen)
    {
        TakeShot("probe");
        const Picture& p = out->shots["probe"];
        if (p.Empty()) return false;
        auto button = [&](float x, float y) { return ButtonFramePixels(p, x, y) > 400; };
        if (screen == ScreenMainMenu) return button(155, 82) && button(305, 82);
        if (screen == ScreenQuit) return button(200, 261) && button(585, 261);
        return false;
    }

    template <class Done>
    void WaitUntil(const Step& s, const std::string& what, Done done)
    {
        const int limit = s.limit ? s.limit : 900;
        const int startFrame = frames.load();
        // The shipped program: a limit of wall time, at the slowest menu frame allowed.
        const double deadline = Wall() + (options.shipped ? std::min(limit, 3000) * kMenuFrameLimit + 20.0
                                                          : limit * 0.5 + 30.0);
        while (!done()) {
            if (Stopped()) {
                if (!slow.load()) Fail(s, "the game ended while waiting for " + what);
                return;
            }
            if ((!options.shipped && frames.load() - startFrame > limit) || Wall() > deadline) {
                Fail(s, "no " + what + " within " + std::to_string(limit) + " frames");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(options.shipped ? 1000 : 2));
        }
    }

    void RunStep(const Step& s)
    {
        const int x = WindowPixelFor(s.number, kPointerX[0]), y = WindowPixelFor(s.number2, kPointerY[0]);
        switch (s.kind) {
        case StepKind::Press:
            PressKey(s);
            break;
        case StepKind::Hold:
            SendKey(s, true);
            break;
        case StepKind::Release:
            SendKey(s, false);
            break;
        case StepKind::Type:
            // One key after another, each held long enough for a frame to see its character.
            Xdotool({"type", "--delay", "300", "--", s.value});
            WaitFrames(2);
            break;
        case StepKind::Move:
            input.MoveTo(x, y);
            break;
        case StepKind::Click:
            Click(s, x, y);
            break;
        case StepKind::WaitScreen:
            if (options.shipped) {
                // Twice a second apart: a fade-in shows the buttons before the screen takes input. Each
                // picture holds the X server a moment, so they are taken no more often than that.
                int seen = 0;
                WaitUntil(s, "picture of screen " + ScreenLabel(s.number), [&] {
                    seen = PictureShows(s.number) ? seen + 1 : 0;
                    return seen >= 2;
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            } else {
                WaitUntil(s, "settled screen " + ScreenLabel(s.number), [&] { return ScreenSettled(s.number); });
            }
            break;
        case StepKind::WaitArrive:
            WaitUntil(s, "screen " + ScreenLabel(s.number), [&] { return currentScreen.load() == s.number; });
            break;
        case StepKind::WaitPhase:
            WaitUntil(s, "load phase " + std::to_string(s.number), [&] { return loadPhase.load() == s.number; });
            break;
        case StepKind::WaitFrames:
            WaitFrames(s.number);
            break;
        case StepKind::WaitRaceTimer:
            WaitUntil(s, "race timer", [&] {
                return currentScreen.load() == ScreenRace && racePhaseTimer.load() >= s.seconds;
            });
            break;
        case StepKind::WaitSeconds: {
            const float start = animationClock.load();
            WaitUntil(s, "game time", [&] { return animationClock.load() - start >= s.seconds; });
            break;
        }
        case StepKind::WaitSplash:
            if (!options.shipped) WaitUntil(s, "splash time", [&] { return splashTimer.load() >= s.seconds; });
            break;
        case StepKind::Shot:
            TakeShot(s.value);
            break;
        case StepKind::WaitFinish:
            WaitUntil(s, "finish of the race", [&] { return currentScreen.load() == ScreenRace && raceOver.load(); });
            break;
        case StepKind::Expect: {
            std::string message;
            if (!CheckExpect(s, marks, &message)) Fail(s, message);
            break;
        }
        case StepKind::WaitUntil: {
            std::string message;
            WaitUntil(s, "the expected value", [&] { return CheckExpect(s, marks, &message); });
            break;
        }
        case StepKind::Mark: {
            double number = 0.0;
            std::string text, message;
            if (!ReadField(s, &number, &text, &message)) Fail(s, message);
            marks[MarkKey(s)] = number;
            break;
        }
        case StepKind::Drive:
            break;   // the real program is not driven: "stand" and "off" press nothing
        case StepKind::Close: {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            break;
        }
        }
    }

    // The window focused (no window manager runs under Xvfb) and the pointer parked off the widgets.
    bool FocusWindow()
    {
        std::string ids;
        RunTool({"timeout", "120", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Vortaline$"}, &ids);
        windowId = ids.substr(0, ids.find('\n'));
        if (windowId.empty()) return false;
        Xdotool({"windowfocus", "--sync", windowId});
        return ParkPointer();
    }

    // SDL reports the pointer where it finds it when the window shows (a fresh server's centre, over
    // an option row, whose focus follows it), and a move to where the pointer already is reports
    // nothing: it is moved twice, then, in this process, until the game has seen it at the spot.
    bool ParkPointer()
    {
        constexpr int kParkX = 1010, kParkY = 12;
        for (int attempt = 0; attempt < 20; attempt++) {
            input.MoveTo(kParkX - 10, kParkY + 10);
            input.MoveTo(kParkX, kParkY);
            if (options.shipped) return true;
            // Read while the main thread writes it: a stale value only asks for another move.
            const double until = Wall() + 1.0;
            while (Wall() < until && !Stopped()) {
                if (cursorPos.x == kParkX && cursorPos.y == kParkY) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    }

    void Drive()
    {
        std::string error;
        if (!input.Open(&error)) {
            failed = true;
            out->failure = "no X input for the journey: " + error;
            return;
        }
        if (!FocusWindow()) {
            failed = true;
            out->failure = "the game's window did not show, or did not see the pointer parked";
            return;
        }
        size_t journey = 0;
        double journeyWall = Wall();
        int journeyFrame = frames.load();
        auto endJourney = [&](bool passed) {
            JourneyStats st;
            st.name = options.journeys[journey];
            st.passed = passed;
            st.frames = frames.load() - journeyFrame;
            st.wallSeconds = Wall() - journeyWall;
            out->journeys.push_back(st);
            journey++;
            journeyWall = Wall();
            journeyFrame = frames.load();
        };
        for (size_t i = 0; i < steps.size(); i++) {
            if (journey + 1 < journeyStart.size() && i == journeyStart[journey + 1]) endJourney(true);
            const bool last = i + 1 == steps.size();
            if (Stopped() && !(last && gameEnded.load())) {
                if (!slow.load() && !failed) Fail(steps[i], "the game ended before this step");
                break;
            }
            RunStep(steps[i]);
            if (failed || slow.load()) break;
        }
        if (journey < options.journeys.size()) endJourney(!failed && !slow.load());
        if (failed || slow.load()) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            if (!options.shipped) SDL_PushEvent(&quit);
        }
    }
};

void WriteFrameLog(const std::string& path, const std::vector<FrameSample>& frames)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fputs("# wall s, frame ms, screen, process CPU ms, main thread CPU ms, race phase s, race over, load, "
               "measured\n", f);
    for (const FrameSample& s : frames)
        std::fprintf(f, "%8.3f %6.1f %3d %7.1f %6.1f %6.2f %d %5.1f %d\n", s.wall, 1000.0f * s.seconds, s.screen,
                     s.processCpuMs, s.mainCpuMs, s.phaseTimer, s.over, s.load, s.counted ? 1 : 0);
    std::fclose(f);
}

void WriteKeyLog(const std::string& path, const std::vector<std::string>& lines)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return;
    std::fputs("# wall s (a sent line: when the X client returned), frames seen, event\n", f);
    for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

void WriteOpenerStub(const std::string& folder)
{
    fs::create_directories(folder + "/bin");
    const std::string stub = folder + "/bin/xdg-open";
    FILE* f = std::fopen(stub.c_str(), "w");
    std::fprintf(f,
                 "#!/bin/sh\n"
                 "# Stands in for the desktop's opener: records what it was asked to open and the user files then,\n"
                 "# appended in one write, so a reader finds the whole record or none of it.\n"
                 "record=\"open $1\"\n"
                 "for f in \"$HOME/Documents/Vortaline/menu.inf\" \"$HOME/Documents/Vortaline/career.inf\"; do\n"
                 "  if [ -f \"$f\" ]; then line=\"size $(wc -c < \"$f\") $(basename \"$f\")\"; else line=\"missing $(basename \"$f\")\"; fi\n"
                 "  record=\"$record\n$line\"\n"
                 "done\n"
                 "printf '%%s\\n' \"$record\" >> \"%s/opener.log\"\n",
                 folder.c_str());
    std::fclose(f);
    fs::permissions(stub, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace

bool CanRunReal(std::string* reason)
{
    if (!HaveDisplayAndBase(reason)) return false;
    if (RunTool({"sh", "-c", "command -v xdotool && command -v xwd"}) != 0) {
        *reason = "xdotool or xwd missing (scripts/setup.sh installs xdotool and x11-apps)";
        return false;
    }
    return true;
}

RealOutcome RunRealProgram(const RealOptions& options)
{
    RealOutcome out;
    Real r;
    r.options = options;
    r.out = &out;
    Plan plan;
    if (!LoadPlan(options.journeys, &plan, &out.failure)) return out;
    for (const Step& s : plan.steps)
        if (s.kind == StepKind::Drive && s.value == "race") {
            out.failure = "line " + std::to_string(s.line) + " \"" + s.text + "\": the real program is not driven";
            return out;
        }
    r.steps = plan.steps;
    r.journeyStart = plan.journeyStart;
    out.loaded = true;

    const RunFolder run = PrepareRunFolder("e2e-x", options.folder, options.userFiles, options.adjustFixtures);
    out.folder = run.folder;
    out.work = run.work;
    WriteOpenerStub(run.folder);
    const std::string path = run.folder + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);

    WithholdAnisotropy();   // the shipped program inherits it
    r.start = Clock::now();
    if (options.shipped) {
        std::vector<char*> argv;
        std::string program = BuildPath("vortaline");
        argv.push_back(program.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            out.failure = "could not start " + program;
            LeaveRunFolder(run);
            return out;
        }
        std::thread driver([&r] { r.Drive(); });
        // The child ends on its own after "Yes"; one that does not is stopped after the driver is done.
        int status = 0;
        std::thread waiter([&] {
            waitpid(pid, &status, 0);
            r.gameEnded = true;
        });
        driver.join();
        const double deadline = r.Wall() + 60.0;
        while (!r.gameEnded.load() && r.Wall() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!r.gameEnded.load()) kill(pid, SIGKILL);
        waiter.join();
        out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        r.haveMainCpuClock = pthread_getcpuclockid(pthread_self(), &r.mainCpuClock) == 0;
        std::thread sampler([&r] { r.Sample(); });
        std::thread driver([&r] { r.Drive(); });
        out.exitCode = GameMain();
        out.maxAnisotropy = maxAnisotropy;
        r.gameEnded = true;
        driver.join();
        r.stopSampling = true;
        sampler.join();
        out.medianMenuFrameMs = Median(r.menuFrameMs);
        out.medianRaceFrameMs = Median(r.raceFrameMs);
        std::vector<double> raceCpu;
        for (const FrameSample& f : r.frameLog)
            if (f.screen == ScreenRace && f.counted) raceCpu.push_back(f.processCpuMs);
        out.medianRaceFrameCpuMs = Median(raceCpu);
        const SlowestWindow w = FindSlowestRaceWindow(r.frameLog);
        if (w.from >= 0.0) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "slowest 2-s race stretch from %.1f s: fastest frame %.0f ms, median %.0f ms, %.0f ms of CPU "
                          "per frame, load %.1f",
                          w.from, w.fastestMs, w.medianMs, w.cpuMs, w.load);
            out.slowestRaceWindow = text;
        }
        WriteFrameLog(run.folder + "/frames.txt", r.frameLog);
        WriteKeyLog(run.folder + "/keys.txt", r.keyLog);
    }
    out.frames = r.frames.load();
    out.wallSeconds = r.Wall();
    out.tooSlow = r.slow.load();
    out.passed = !r.failed && !out.tooSlow;
    {
        // The game starts the opener as it quits and does not wait for it: its record may come a
        // moment after the game has ended.
        const std::string logPath = run.folder + "/opener.log";
        std::error_code ec;
        for (int i = 0; i < 200 && !(fs::exists(logPath, ec) && fs::file_size(logPath, ec) > 0); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream log(logPath);
        for (std::string line; std::getline(log, line);) out.openerLog.push_back(line);
    }
    if (FILE* f = std::fopen((run.folder + "/trail.txt").c_str(), "w")) {
        std::fputs(TrailText(out.trail).c_str(), f);
        std::fputs(Summary(out).c_str(), f);
        std::fclose(f);
    }
    LeaveRunFolder(run);
    return out;
}

std::string Summary(const RealOutcome& o)
{
    char line[640];
    std::snprintf(line, sizeof line,
                  "run: %d frames, %.1f s, median menu frame %.1f ms, race frame %.1f ms (%.0f ms of CPU), race start "
                  "%.2f s, anisotropy %d, exit %d%s%s%s%s",
                  o.frames, o.wallSeconds, o.medianMenuFrameMs, o.medianRaceFrameMs, o.medianRaceFrameCpuMs,
                  o.raceStartSeconds.empty() ? -1.0 : o.raceStartSeconds.front(), o.maxAnisotropy, o.exitCode,
                  o.slowestRaceWindow.empty() ? "" : "\n", o.slowestRaceWindow.c_str(),
                  o.tooSlow || !o.slowMessage.empty() ? "\ntoo slow: " : "", o.slowMessage.c_str());
    return SummaryText(o.journeys, line);
}

}  // namespace journey
