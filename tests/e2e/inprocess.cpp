// The in-process runner: the journey's steps run in the swap hook on the main thread, one frame at a
// time; events go through the SDL translation the real program uses and then into the test queue.
#include "inprocess.h"

#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/common/common.h"
#include "assets/texture.h"
#include "races/race_session.h"
#include "run_folder.h"
#include "support/png_writer.h"
#include "render/camera.h"
#include "shell/random.h"
#include "shell/shell.h"
#include "sim/simstep.h"

namespace journey {

namespace fs = std::filesystem;

// An unknown name yields one shared empty picture instead of an error, so a test can pass the
// result straight to a probe. Otherwise the reference points into the map and lives only as long
// as this Outcome.
const Picture& Outcome::Shot(const std::string& name) const
{
    static const Picture none;
    const auto it = shots.find(name);
    return it == shots.end() ? none : it->second;
}

namespace {

using Clock = std::chrono::steady_clock;

// One SDL event may become none, one or several game events; they are queued in the order the
// translation wrote them.
void PushSdl(const SDL_Event& e)
{
    SysEvent out[plat::kMaxTranslated];
    const int n = plat::TranslateSdlEvent(e, out);
    for (int i = 0; i < n; i++) SysTestPushEvent(out[i]);
}

void PushKey(SDL_Keycode sym, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    PushSdl(e);
}

// The event is zeroed first, so the single byte is followed by a terminator and reads as a
// one-character string.
void PushText(char c)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = c;
    PushSdl(e);
}

void PushPointer(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    PushSdl(e);
}

// The SDL key of a virtual-key code the game binds (the names table holds every bindable key).
SDL_Keycode SdlKeyForVk(int vk)
{
    for (const KeyName& k : kKeyNames)
        if (plat::VirtualKeyFromSdl(k.sdl) == vk) return k.sdl;
    // Reached when the bound key is not in the names table, so a binding the scripts cannot name
    // has no key to press.
    return SDLK_UNKNOWN;
}

// Reads the frame just drawn, before it is swapped. Needs the GL context current on the calling
// thread, which holds inside the swap hook, and puts back the GL state it changes apart from the
// default framebuffer's read buffer.
Picture ReadBackBuffer()
{
    Picture p;
    const DisplayMode* mode = DisplayModeByIndex(resolutionIndex);
    p.width = mode ? mode->width : 1024;
    p.height = mode ? mode->height : 768;
    std::vector<uint8_t> rows(static_cast<size_t>(p.width) * p.height * 3);
    GLint readFramebuffer = 0, readBuffer = 0, packAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows must be packed without padding to fit the buffer. With an alignment of 4, a 1366 pixel
    // row of 4098 bytes would take 4100 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    // Restored after the rebind, because the read buffer is part of the state of whichever
    // framebuffer is bound.
    glReadBuffer(readBuffer);
    // GL rows run from the bottom.
    p.rgb.resize(rows.size());
    const size_t stride = static_cast<size_t>(p.width) * 3;
    // Turns the picture over so row 0 is the top: at height 768, row 0 is copied from GL row 767
    // and row 767 from GL row 0.
    for (int y = 0; y < p.height; y++)
        std::memcpy(&p.rgb[y * stride], &rows[(p.height - 1 - y) * stride], stride);
    return p;
}

// The state of one run, advanced by OnSwap once per frame. The steps of all journeys lie in one
// list; stepIndex walks it, and phase, typed, waitUntil and stepStartFrame belong to the running
// step and are reset when it completes. The Outcome is borrowed from RunInProcess and must outlive
// the game's main loop.
struct Runner {
    RunOptions options;
    Outcome* out = nullptr;
    std::vector<Step> steps;
    std::vector<size_t> journeyStart;   // first step of each journey
    size_t stepIndex = 0;
    int phase = 0;            // progress inside the running step
    int stepStartFrame = 0;
    int waitUntil = 0;
    float clockMark = 0.0f;   // the animation clock when a "wait seconds" began
    size_t typed = 0;
    int frame = 0;
    Clock::time_point start;
    // Negative until the first swap, which has no earlier one to be measured against.
    double lastSwapWall = -1.0;
    bool failed = false;
    // Set once a close was requested, by a failure or by a close step. No step runs afterwards, so
    // a close step has to be the last of the plan or the rest counts as not reached.
    bool closing = false;
    size_t journey = 0;
    int journeyStartFrame = 0;
    double journeyStartWall = 0.0;
    std::vector<double> menuFrameMs, raceFrameMs;

    // Kept for the whole run, so a journey can compare with a mark from an earlier one; marking
    // the same field again replaces the value.
    std::map<std::string, double> marks;
    std::string driveMode = "off";
    races::TestDriver driver;
    // The bindings Drive has pressed and not yet released, by index into keyBindings. Keys pressed
    // by script steps are not tracked here.
    bool held[kKeyBindingCount] = {};

    double Wall() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

    // Adds an entry only when a screen number or the load phase differs from the last entry, so
    // the trail lists transitions. A change that comes and goes between two swaps is not seen.
    void Sample()
    {
        const TrailEntry e{frame, SysMilliseconds(), Wall(), currentScreen.load(), requestedScreen.load(),
                           loadPhase.load()};
        Trail& t = out->trail;
        if (t.empty() || t.back().current != e.current || t.back().requested != e.requested ||
            t.back().phase != e.phase) {
            t.push_back(e);
            // Written as it grows, so a long run can be followed; rewritten whole at the end.
            if (FILE* f = std::fopen((out->folder + "/trail.txt").c_str(), "a")) {
                std::fputs(TrailText({e}).c_str(), f);
                std::fclose(f);
            }
        }
    }

    // The time between two swaps is booked to the screen current at the second one. Frames during
    // startup loading are left out, but still move the reference time, so the first counted frame
    // does not include the whole load.
    void TimeFrame()
    {
        const double now = Wall();
        if (lastSwapWall >= 0.0) {
            const double ms = 1000.0 * (now - lastSwapWall);
            if (!startupLoading.load()) (currentScreen.load() == ScreenRace ? raceFrameMs : menuFrameMs).push_back(ms);
        }
        lastSwapWall = now;
    }

    void ReleaseDrivingKeys()
    {
        for (int k = 0; k < kKeyBindingCount; k++)
            if (held[k]) {
                PushKey(SdlKeyForVk(keyBindings[k]), false);
                held[k] = false;
            }
    }

    // The closed-loop driver: reads the race frame's copies, presses the bound keys through events.
    void Drive()
    {
        // Both numbers must be the race: as soon as another screen is requested, the held keys are
        // released.
        const bool racing = currentScreen.load() == ScreenRace && requestedScreen.load() == ScreenRace;
        // A standing player holds no key, as in the real program: holding the brake would take the car
        // into reverse once another car shoves it.
        if (driveMode != "race" || !racing) {
            ReleaseDrivingKeys();
            return;
        }
        races::FrameCopies copies;
        for (int i = 0; i < MaxRaceCars; i++) {
            copies.carMatrix[i] = *raceCarMatrixDraws[i];
            copies.status[i] = raceStatusDraw[i];
        }
        driver.mode = races::TestDriver::Mode::Race;
        const races::TestDriver::Keys keys = driver.Decide(copies);
        // The order must be that of keyBindings: left, right, accelerate, brake, nitro. Any
        // further bindings stay false.
        const bool want[kKeyBindingCount] = {keys.left, keys.right, keys.accelerate, keys.brake, keys.nitro};
        // Only changes are sent, so a key held over many frames gives one down event and later one
        // up event.
        for (int k = 0; k < kKeyBindingCount; k++)
            if (want[k] != held[k]) {
                PushKey(SdlKeyForVk(keyBindings[k]), want[k]);
                held[k] = want[k];
            }
    }

    std::string PicturePath(const std::string& name) const { return out->folder + "/" + name + ".png"; }

    void TakeShot(const std::string& name)
    {
        Picture p = ReadBackBuffer();
        // The file is written before the pixels are moved into the map; after the move p is empty.
        // A second shot of the same name replaces both.
        testpng::WritePng(PicturePath(name), p.width, p.height, p.rgb.data(), 3, false);
        out->shots[name] = std::move(p);
    }

    std::string JourneyName() const { return journey < options.journeys.size() ? options.journeys[journey] : "?"; }

    // Takes the picture and composes the message before asking the game to close, so both show the
    // state at the failure. Advance may still return true afterwards, so its callers check the
    // failed flag.
    void Fail(const Step& step, const std::string& why)
    {
        failed = true;
        TakeShot("failure");
        out->failure = JourneyName() + " line " + std::to_string(step.line) + " \"" + step.text + "\": " + why +
                       " (frame " + std::to_string(frame) + ", current " + std::to_string(currentScreen.load()) +
                       ", requested " + std::to_string(requestedScreen.load()) + ", load phase " +
                       std::to_string(loadPhase.load()) + ")\nlast picture: " + PicturePath("failure") +
                       "\ntrail so far:\n" + TrailText(out->trail);
        Close();
    }

    // Only queues the close event, once; the game then shuts down in its own time and GameMain
    // returns.
    void Close()
    {
        if (closing) return;
        closing = true;
        SysEvent close;
        close.kind = SysEventKind::Close;
        SysTestPushEvent(close);
    }

    // Runs the step one frame further; true once it is complete.
    bool Advance(const Step& s)
    {
        const int limit = s.limit ? s.limit : options.defaultLimit;
        // The condition is tested before the limit, so it still counts on the last frame. With a
        // limit of 900 and a step begun at frame 100, the failure comes at frame 1001.
        auto waitFor = [&](bool done, const char* what) {
            if (done) return true;
            if (frame - stepStartFrame > limit) Fail(s, std::string("no ") + what + " within " + std::to_string(limit) + " frames");
            return false;
        };
        switch (s.kind) {
        // A press begun at frame 10 releases at 13 and completes at 15; the next step starts in
        // that same swap.
        case StepKind::Press:
            // Down for 3 frames, then up for 2, so the fixed keys see it released (the latch lets go)
            // before the next step.
            if (phase == 0) {
                PushKey(s.key->sdl, true);
                waitUntil = frame + 3;
                phase = 1;
                return false;
            }
            if (frame < waitUntil) return false;
            if (phase == 1) {
                PushKey(s.key->sdl, false);
                waitUntil = frame + 2;
                phase = 2;
                return false;
            }
            return true;
        case StepKind::Hold:
            PushKey(s.key->sdl, true);
            return true;
        case StepKind::Release:
            PushKey(s.key->sdl, false);
            return true;
        // One character takes 5 frames: down at 10, up at 13, the next one down at 15. The key
        // lookup cannot fail here, since loading the script rejects characters without a key. The
        // text event keeps the letter's case, while the key event is the same for both cases and
        // no Shift is sent.
        case StepKind::Type: {
            if (frame < waitUntil) return false;
            if (typed == s.value.size()) return true;   // the last release has had its frames
            const KeyName* key = KeyForChar(s.value[typed]);
            if (phase == 0) {
                PushKey(key->sdl, true);
                PushText(s.value[typed]);
                waitUntil = frame + 3;
                phase = 1;
                return false;
            }
            PushKey(key->sdl, false);
            phase = 0;
            waitUntil = frame + 2;
            typed++;
            return false;
        }
        case StepKind::Move:
        case StepKind::Click: {
            // The script's 800 x 600 menu point is turned into a window pixel for the current
            // resolution. At index 0, menu x 400 gives pixel 512, because 511 x 0.782 truncates to
            // 399. A click then moves at frame 10, presses at 12, releases at 15 and completes at
            // 17.
            const int index = std::clamp(resolutionIndex, 0, kDisplayModeCount - 1);
            const int x = WindowPixelFor(s.number, kPointerX[index]);
            const int y = WindowPixelFor(s.number2, kPointerY[index]);
            if (phase == 0) {
                PushPointer(SDL_MOUSEMOTION, x, y);
                if (s.kind == StepKind::Move) return true;
                // The widgets see the pointer one pass late.
                waitUntil = frame + 2;
                phase = 1;
                return false;
            }
            if (frame < waitUntil) return false;
            if (phase == 1) {
                PushPointer(SDL_MOUSEBUTTONDOWN, x, y);
                waitUntil = frame + 3;
                phase = 2;
                return false;
            }
            if (phase == 2) {
                PushPointer(SDL_MOUSEBUTTONUP, x, y);
                waitUntil = frame + 2;
                phase = 3;
                return false;
            }
            return true;
        }
        case StepKind::WaitScreen:
            // The temporary label lives until the whole return expression is done, so the pointer
            // stays valid inside waitFor.
            return waitFor(ScreenSettled(s.number), ("settled screen " + ScreenLabel(s.number)).c_str());
        case StepKind::WaitArrive:
            return waitFor(currentScreen.load() == s.number, ("screen " + ScreenLabel(s.number)).c_str());
        case StepKind::WaitPhase:
            return waitFor(loadPhase.load() == s.number, ("load phase " + std::to_string(s.number)).c_str());
        case StepKind::WaitFrames:
            // Ends by itself, so no limit applies, though the run's frame cap still does.
            return frame - stepStartFrame >= s.number;
        case StepKind::WaitRaceTimer:
            return waitFor(currentScreen.load() == ScreenRace && racePhaseTimer.load() >= s.seconds,
                           "race timer at that time");
        case StepKind::WaitSeconds:
            // The clock is noted on the first visit only; phase 1 keeps later frames from moving
            // the mark.
            if (phase == 0) {
                clockMark = animationClock.load();
                phase = 1;
            }
            return waitFor(animationClock.load() - clockMark >= s.seconds, "game time");
        case StepKind::WaitSplash:
            return waitFor(splashTimer.load() >= s.seconds, ("splash time (now " + std::to_string(splashTimer.load()) + ")").c_str());
        case StepKind::Shot:
            TakeShot(s.value);
            return true;
        case StepKind::WaitFinish:
            return waitFor(currentScreen.load() == ScreenRace && raceOver.load(), "finish of the race");
        // Checked once, with no waiting; a value that needs time to settle calls for a "wait
        // until" step.
        case StepKind::Expect: {
            std::string message;
            if (!CheckExpect(s, marks, &message)) Fail(s, message);
            return true;
        }
        // The same check as an expect, repeated every frame. A file that cannot be read yet also
        // counts as not done, and the last message ends up in the timeout text.
        case StepKind::WaitUntil: {
            std::string message;
            const bool done = CheckExpect(s, marks, &message);
            return waitFor(done, ("\"" + s.text + "\" (" + message + ")").c_str());
        }
        case StepKind::Mark: {
            double number = 0.0;
            std::string text, message;
            if (!ReadField(s, &number, &text, &message)) Fail(s, message);
            marks[MarkKey(s)] = number;
            return true;
        }
        // Presses nothing by itself: Drive runs before the steps in OnSwap, so the new mode takes
        // effect on the next swap. Starting to race or stand begins with a fresh driver.
        case StepKind::Drive:
            driveMode = s.value;
            if (driveMode != "off") driver = races::TestDriver();
            return true;
        case StepKind::Close:
            Close();
            return true;
        }
        return true;
    }

    // The name is looked up before the index moves on, and the next journey's counters start where
    // this one's end.
    void EndJourney(bool passed)
    {
        JourneyStats st;
        st.name = JourneyName();
        st.passed = passed;
        st.frames = frame - journeyStartFrame;
        st.wallSeconds = Wall() - journeyStartWall;
        out->journeys.push_back(st);
        journey++;
        journeyStartFrame = frame;
        journeyStartWall = Wall();
    }

    // Runs as many steps as complete within this frame, so an expect or shot right after a wait
    // sees the very frame that ended the wait.
    void RunSteps()
    {
        while (stepIndex < steps.size() && !failed && !closing) {
            if (!Advance(steps[stepIndex])) return;
            // The index stays on the failed step, and the journey it belongs to stays open for
            // RunInProcess to end as failed.
            if (failed) return;
            stepIndex++;
            phase = 0;
            typed = 0;
            waitUntil = 0;
            stepStartFrame = frame;
            // With journeys starting at steps 0, 12 and 30, reaching step 12 ends the first. The
            // last journey has no successor and is ended in RunInProcess, once the game has
            // returned.
            if (journey + 1 < journeyStart.size() && stepIndex == journeyStart[journey + 1]) EndJourney(true);
        }
    }

    // The order matters: the frame is counted and sampled first, so the trail and the onFrame
    // callback see the state before this frame's input. The driver's and the steps' events are
    // queued last, and a shot shows the frame drawn before them.
    void OnSwap()
    {
        frame++;
        TimeFrame();
        Sample();
        if (options.onFrame) options.onFrame(frame);
        Drive();
        RunSteps();
        if (frame >= options.frameCap && !closing && !failed && stepIndex < steps.size())
            Fail(steps[stepIndex], "the run's frame cap of " + std::to_string(options.frameCap) + " was reached");
    }
};

// The hook is a plain function without an argument, so it finds the run through this pointer. Only
// one run can be active at a time.
Runner* runner = nullptr;

void SwapHook()
{
    if (runner) runner->OnSwap();
}

}  // namespace

bool CanRun(std::string* reason)
{
    return HaveDisplayAndBase(reason);
}

Outcome RunInProcess(const RunOptions& options)
{
    Outcome out;
    Runner r;
    r.options = options;
    r.out = &out;
    Plan plan;
    // A bad script ends the run before any folder or game state is touched; loaded stays false and
    // the exit code keeps its -1000.
    if (!LoadPlan(options.journeys, &plan, &out.failure)) return out;
    r.steps = plan.steps;
    r.journeyStart = plan.journeyStart;
    out.loaded = true;

    const RunFolder run = PrepareRunFolder("e2e", options.folder, options.userFiles, options.adjustFixtures);
    const fs::path folder = run.folder;
    out.folder = run.folder;
    out.work = run.work;

    if (!options.anisotropy) WithholdAnisotropy();
    SysTestReset();
    SysTestSetWindowless(false);
    // A single mode, the one WindowX and WindowY assume when the picture probes turn menu points
    // into pixels.
    const int modes[][2] = {{1024, 768}};
    SysTestSetDisplayModes(modes, 1);
    SysTestSetClock(1000000);
    // Game time follows frames, not the wall clock: at 40 ms, 25 frames are one second, the
    // default wait limit of 900 is 36 s and the cap of 30000 is 20 minutes.
    SysTestSetSwapClockStep(options.frameMs);
    races::frameMs = options.frameMs;
    SeedGameRand(options.seed);
    // The second sequence gets its own seed, so the two do not run alike; a run's seed of 1 gives
    // 1 and 2.
    workerRandSeed = options.seed + 1;

    runner = &r;
    r.start = Clock::now();
    r.journeyStartWall = 0.0;
    SysTestSetSwapHook(SwapHook);
    // Blocks until the game quits; every step runs inside this call, from the swap hook.
    out.exitCode = GameMain();
    out.maxAnisotropy = maxAnisotropy;
    SysTestSetSwapHook(nullptr);
    SysTestSetSwapClockStep(0);
    // Cleared once the hook is removed, since it points to a local of this function.
    runner = nullptr;

    out.frames = r.frame;
    out.wallSeconds = r.Wall();
    // The last press or click may end the game (quit "Yes") before its release is due.
    if (!r.failed && r.stepIndex + 1 == r.steps.size() && r.phase > 0 &&
        (r.steps[r.stepIndex].kind == StepKind::Press || r.steps[r.stepIndex].kind == StepKind::Click))
        r.stepIndex++;
    // Steps left over mean the game quit too early, which fails the run even if its exit code is
    // 0.
    if (!r.failed && r.stepIndex < r.steps.size()) {
        const Step& s = r.steps[r.stepIndex];
        r.failed = true;
        out.failure = r.JourneyName() + " line " + std::to_string(s.line) + " \"" + s.text +
                      "\": the game ended before this step\ntrail:\n" + TrailText(out.trail);
    }
    // Ends the journey that was running. Journeys not yet begun get no entry in the statistics.
    if (r.journey < options.journeys.size()) r.EndJourney(!r.failed);
    out.passed = !r.failed;
    out.medianMenuFrameMs = Median(r.menuFrameMs);
    out.medianRaceFrameMs = Median(r.raceFrameMs);
    // Comes after the medians, times and result are filled in, because the summary written below
    // the trail reads them.
    if (FILE* f = std::fopen((folder / "trail.txt").c_str(), "w")) {
        std::fputs(TrailText(out.trail).c_str(), f);
        std::fputs(Summary(out).c_str(), f);
        std::fclose(f);
    }
    LeaveRunFolder(run);
    return out;
}

std::string Summary(const Outcome& o)
{
    char line[240];
    std::snprintf(line, sizeof line,
                  "run: %d frames, %.1f s, median menu frame %.1f ms, race frame %.1f ms, anisotropy %d, exit %d",
                  o.frames, o.wallSeconds, o.medianMenuFrameMs, o.medianRaceFrameMs, o.maxAnisotropy, o.exitCode);
    return SummaryText(o.journeys, line);
}

}  // namespace journey
