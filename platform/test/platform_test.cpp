// The test variant of the platform layer: message boxes and shell opens recorded, an injectable
// clock, scripted events, and a window that is either real (SDL, for GL tests under Xvfb) or none.
#include "platform/common/common.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Replaces the outside world with state that a test can set and inspect. The SysTest functions
// write settings, scripted events and clock values, and the Sys functions consult them first,
// falling through to plat when nothing is overridden. recordMutex guards the recorded messages,
// shell opens, full-screen log and event script, while socketMutex further down guards the network
// settings. Clock, swap and hook values are atomics, so they can be used from several threads
// without a lock. SysTestReset clears most of this between tests.
std::mutex recordMutex;
std::vector<SysRecordedMessage> messages;
std::vector<std::string> shellOpens;
std::string fullscreenLog;
std::deque<SysEvent> script;
std::atomic<int> swapCount{0};

// While this is set, clockValue is the time. Writers store the value before the flag, so a reader
// that sees the flag also sees a value that belongs to it.
std::atomic<bool> clockOverridden{false};
std::atomic<uint32_t> clockValue{0};
std::atomic<uint32_t> swapClockStep{0};
std::atomic<void (*)()> swapHook{nullptr};

// This and the settings down to haveModeOverride have no lock, so change them only while no other
// thread is using the layer.
bool windowless = false;
bool fakeWindow = false;
bool fakeVideo = false;
std::string failStep;
std::vector<std::pair<int, int>> modeOverride;
// Kept apart from the list so that an empty override can stand for a display without modes.
bool haveModeOverride = false;

// Stand-in context handles of the window-less run.
int fakeContexts[2];
int fakeContextsMade = 0;

// The named step keeps failing on each call until another name is set or the test is reset.
bool Fails(const char* step)
{
    return failStep == step;
}

// Keeps every library loaded so far (the GL driver among them) until the process ends, so the
// leak check at exit can still name the library that made an allocation.
void PinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name and is skipped. RTLD_NOLOAD only finds
            // libraries that are already loaded, and RTLD_NODELETE keeps them mapped even after
            // their last dlclose.
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            // Returning 0 continues the walk; another value would end it at this library.
            return 0;
        },
        nullptr);
}

}  // namespace

uint32_t SysMilliseconds()
{
    if (clockOverridden.load(std::memory_order_acquire))
        return clockValue.load(std::memory_order_acquire);
    return plat::MonotonicMilliseconds();
}

void SysMessageBox(const char* caption, const char* text, SysIcon icon)
{
    std::lock_guard lock(recordMutex);
    // Null becomes an empty string here, because building a std::string from a null pointer is
    // undefined.
    messages.push_back({caption ? caption : "", text ? text : "", icon});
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
    std::lock_guard lock(recordMutex);
    shellOpens.push_back(path);
}

bool SysInitVideo()
{
    // Tested before the windowless branch, so the failure can be provoked with and without a real
    // window.
    if (Fails("video"))
        return false;
    if (windowless) {
        fakeVideo = true;
        return true;
    }
    return plat::VideoInit();
}

bool SysShutdownVideo()
{
    // Checks how video was started and not the current windowless setting, so a pretended start is
    // also ended as one if the setting changed in between.
    if (fakeVideo) {
        fakeVideo = false;
        return true;
    }
    return plat::VideoShutdown();
}

bool SysGetDisplayMode(int index, int* width, int* height)
{
    // A test's own list wins over everything. Without one, a windowless run offers the single mode
    // 1024x768 at index 0, and otherwise the real display answers.
    if (haveModeOverride || windowless) {
        if (!haveModeOverride) {
            if (index != 0)
                return false;
            *width = 1024;
            *height = 768;
            return true;
        }
        if (index < 0 || index >= static_cast<int>(modeOverride.size()))
            return false;
        *width = modeOverride[index].first;
        *height = modeOverride[index].second;
        return true;
    }
    return plat::VideoGetDisplayMode(index, width, height);
}

bool SysSetFullscreenMode(int width, int height, int)
{
    {
        // Logged before the mode is looked up, so refused requests show up in the log too. For
        // example, 800 by 600 adds "set 800x600;".
        std::lock_guard lock(recordMutex);
        fullscreenLog += "set " + std::to_string(width) + "x" + std::to_string(height) + ";";
    }
    // With a mode list of the test's own, full screen is only pretended (the window stays framed).
    if (windowless || haveModeOverride) {
        int w = 0, h = 0;
        // Ends at the first index that SysGetDisplayMode rejects, which is the one after the last
        // mode.
        for (int i = 0; SysGetDisplayMode(i, &w, &h); ++i)
            if (w == width && h == height)
                return true;
        return false;
    }
    return plat::VideoSetFullscreenMode(width, height);
}

void SysRestoreDesktopMode()
{
    {
        std::lock_guard lock(recordMutex);
        fullscreenLog += "desktop;";
    }
    if (!windowless && !haveModeOverride)
        plat::VideoRestoreDesktopMode();
}

SysWindowResult SysCreateWindow(const char* title, int width, int height, bool fullscreen,
                                const SysPixelFormat& format)
{
    if (Fails("pixelformat"))
        return SysWindowResult::NoPixelFormat;
    if (Fails("window"))
        return SysWindowResult::Failed;
    if (windowless) {
        if (fakeWindow)
            return SysWindowResult::Failed;
        fakeWindow = true;
        return SysWindowResult::Ok;
    }
    // With an overridden mode list the real window is created framed, so the display never has to
    // switch to a made-up mode.
    const SysWindowResult result =
        plat::VideoCreateWindow(title, width, height, fullscreen && !haveModeOverride, format);
    // Creating an OpenGL window can load the driver, so pinning comes after it. Context creation
    // may load more and pins again.
    PinLoadedLibraries();
    return result;
}

bool SysDestroyWindow()
{
    if (windowless) {
        // The old state is returned, so a second destroy reports false as the real window does.
        const bool had = fakeWindow;
        fakeWindow = false;
        return had;
    }
    return plat::VideoDestroyWindow();
}

bool SysWindowExists()
{
    return windowless ? fakeWindow : plat::VideoWindowExists();
}

void SysShowWindow()
{
    if (!windowless)
        plat::VideoShowWindow();
}

void SysPlaceWindow(int x, int y, int width, int height)
{
    if (!windowless)
        plat::VideoPlaceWindow(x, y, width, height);
}

void SysShowCursor(bool shown)
{
    if (!windowless)
        plat::VideoShowCursor(shown);
}

void SysDisableScreenSaver()
{
    if (!windowless)
        plat::VideoDisableScreenSaver();
}

SysGlContext SysCreateGlContext(bool share)
{
    // A shared context answers to its own step name, which lets a test fail it while the unshared
    // one succeeds.
    if (Fails(share ? "loadercontext" : "context"))
        return nullptr;
    if (windowless) {
        if (!fakeWindow)
            return nullptr;
        // The lowest bit of the counter alternates between the two handles: calls 1 and 2 get
        // different ones, and call 3 gets the first again. They only serve as distinct non-null
        // addresses.
        return &fakeContexts[(fakeContextsMade++) & 1];
    }
    SysGlContext context = plat::VideoCreateGlContext(share);
    if (context)
        PinLoadedLibraries();
    return context;
}

bool SysMakeCurrent(SysGlContext context)
{
    // Releasing with null is exempt from the forced failure, so clean-up can still detach a
    // context.
    if (context && Fails("makecurrent"))
        return false;
    if (windowless)
        return true;
    return plat::VideoMakeCurrent(context);
}

bool SysDeleteGlContext(SysGlContext context)
{
    if (windowless)
        return context != nullptr;
    return plat::VideoDeleteGlContext(context);
}

void SysSwapBuffers()
{
    // The hook runs before the count goes up, so during the first swap it still reads 0 from
    // SysTestSwapCount. The clock moves last, which means the hook also sees the time before this
    // frame's step.
    if (void (*hook)() = swapHook.load(std::memory_order_acquire))
        hook();
    swapCount.fetch_add(1);
    if (!windowless)
        plat::VideoSwapBuffers();
    if (const uint32_t step = swapClockStep.load(std::memory_order_acquire))
        SysTestAdvanceClock(step);
}

bool SysSetSwapInterval(int interval)
{
    // A windowless run has no context to set, so it answers like a driver that cannot change the
    // interval.
    return !windowless && SDL_GL_SetSwapInterval(interval) == 0;
}

bool SysPollEvent(SysEvent* event)
{
    // Real window events (focus under Xvfb comes and goes on its own) are dropped; tests script theirs.
    if (!windowless && plat::VideoWindowExists()) {
        // Pumping first brings waiting system events into SDL's queue. A flush alone would miss
        // them, and they would turn up later.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    std::lock_guard lock(recordMutex);
    if (script.empty())
        return false;
    *event = script.front();
    script.pop_front();
    return true;
}

// ---- Sockets --------------------------------------------------------------------------------

namespace {

// Guards the settings below except sleepHook, which is atomic. The socket functions copy what they
// need and release the lock before they make a system call.
std::mutex socketMutex;
uint32_t bindAddress = 0;
uint16_t bindPort = 0;
bool bindOverridden = false;
uint32_t ownAddress = 0;
uint32_t ownNetmask = 0;
std::vector<std::pair<uint32_t, uint16_t>> fanout;
bool realBroadcast = false;
std::atomic<void (*)(uint32_t)> sleepHook{nullptr};

// SysTestReset calls this while holding recordMutex, so the lock order is recordMutex, then
// socketMutex. Code that takes them the other way round could deadlock.
void ResetSocketSeams()
{
    std::lock_guard lock(socketMutex);
    bindAddress = 0;
    bindPort = 0;
    bindOverridden = false;
    ownAddress = 0;
    ownNetmask = 0;
    fanout.clear();
    realBroadcast = false;
    sleepHook = nullptr;
}

}  // namespace

int SysUdpOpen() { return plat::UdpOpen(); }

bool SysUdpBind(int socket, uint32_t address, uint16_t port)
{
    {
        std::lock_guard lock(socketMutex);
        if (bindOverridden) {
            address = bindAddress;
            if (bindPort != 0) port = bindPort;
        }
    }
    return plat::UdpBind(socket, address, port);
}

bool SysUdpSetBroadcast(int socket, bool on) { return plat::UdpSetBroadcast(socket, on); }

int SysUdpSendTo(int socket, const void* data, int size, uint32_t address, uint16_t port)
{
    if (address == kSysBroadcastAddress) {
        std::vector<std::pair<uint32_t, uint16_t>> to;
        bool real = false;
        {
            std::lock_guard lock(socketMutex);
            // Copied under the lock, so the sends below run without holding it.
            to = fanout;
            real = realBroadcast;
        }
        if (!real) {
            // A closed socket fails as in a real send, even when there is no target to send to.
            if (socket < 0) return -1;
            for (const auto& [a, p] : to)
                if ((a & 0xffu) == 127u) plat::UdpSendTo(socket, data, size, a, p);
            return size;
        }
    }
    return plat::UdpSendTo(socket, data, size, address, port);
}

int SysUdpReceive(int socket, void* buffer, int capacity, uint32_t* fromAddress, uint16_t* fromPort)
{
    return plat::UdpReceive(socket, buffer, capacity, fromAddress, fromPort);
}

void SysUdpClose(int* socket) { plat::UdpClose(socket); }

bool SysOwnIpv4(uint32_t* address, uint32_t* netmask)
{
    {
        std::lock_guard lock(socketMutex);
        // Address 0 means no override, in which case the real interfaces are searched.
        if (ownAddress != 0) {
            if (address) *address = ownAddress;
            if (netmask) *netmask = ownNetmask;
            return true;
        }
    }
    return plat::OwnIpv4(address, netmask);
}

void SysSleepMilliseconds(uint32_t milliseconds)
{
    // Runs before the time moves and with no lock held, so the hook may push events, send
    // datagrams or change settings itself.
    if (auto hook = sleepHook.load()) hook(milliseconds);
    if (clockOverridden.load(std::memory_order_acquire)) {
        // Adds the full wait at once and returns without sleeping: at 1000, a sleep of 50 leaves
        // the clock at 1050.
        clockValue.fetch_add(milliseconds, std::memory_order_acq_rel);
        return;
    }
    plat::SleepMilliseconds(milliseconds);
}

void SysTestSetSocketBind(uint32_t address, uint16_t port)
{
    std::lock_guard lock(socketMutex);
    bindAddress = address;
    bindPort = port;
    // Either value alone turns the override on, so a port can be forced while the address is 0,
    // which binds to any interface.
    bindOverridden = address != 0 || port != 0;
}

void SysTestSetOwnIpv4(uint32_t address, uint32_t netmask)
{
    std::lock_guard lock(socketMutex);
    ownAddress = address;
    ownNetmask = netmask;
}

void SysTestSetBroadcastFanout(const uint32_t* addresses, const uint16_t* ports, int count)
{
    std::lock_guard lock(socketMutex);
    fanout.clear();
    // Both arrays must hold count entries, as they are read in pairs. A count of 0 leaves the list
    // empty, and broadcasts are then dropped.
    for (int k = 0; k < count; k++) fanout.emplace_back(addresses[k], ports[k]);
}

void SysTestAllowRealBroadcast(bool allowed)
{
    std::lock_guard lock(socketMutex);
    realBroadcast = allowed;
}

void SysTestSetSleepHook(void (*hook)(uint32_t)) { sleepHook = hook; }

void SysTestReset()
{
    // The windowless setting and the pretended window and video state are not touched here, so a
    // test that needs a particular one has to set it.
    std::lock_guard lock(recordMutex);
    messages.clear();
    shellOpens.clear();
    fullscreenLog.clear();
    script.clear();
    swapCount = 0;
    swapClockStep = 0;
    swapHook = nullptr;
    clockOverridden = false;
    failStep.clear();
    haveModeOverride = false;
    modeOverride.clear();
    ResetSocketSeams();
}

void SysTestSetClock(uint32_t milliseconds)
{
    // The value has to be stored before the flag. In the other order a thread could see the
    // override switched on and read an old time.
    clockValue.store(milliseconds, std::memory_order_release);
    clockOverridden.store(true, std::memory_order_release);
}

void SysTestAdvanceClock(uint32_t milliseconds)
{
    // Adds to the last injected value and not to the real time, then switches the override on.
    // Call SysTestSetClock first when the starting point matters: 1000 advanced by 16 gives 1016.
    clockValue.fetch_add(milliseconds, std::memory_order_acq_rel);
    clockOverridden.store(true, std::memory_order_release);
}

void SysTestSetSwapClockStep(uint32_t milliseconds)
{
    // If the real clock is still in use, injection starts at its current reading, so time does not
    // jump at the first swap. A step of 0 leaves the clock source alone.
    if (milliseconds && !clockOverridden.load(std::memory_order_acquire))
        SysTestSetClock(plat::MonotonicMilliseconds());
    swapClockStep.store(milliseconds, std::memory_order_release);
}

void SysTestSetSwapHook(void (*hook)())
{
    swapHook.store(hook, std::memory_order_release);
}

void SysTestUseRealClock()
{
    clockOverridden.store(false, std::memory_order_release);
}

void SysTestPushEvent(const SysEvent& event)
{
    std::lock_guard lock(recordMutex);
    script.push_back(event);
}

void SysTestSetWindowless(bool on)
{
    windowless = on;
}

void SysTestSetDisplayModes(const int (*modes)[2], int count)
{
    modeOverride.clear();
    for (int i = 0; i < count; ++i)
        modeOverride.emplace_back(modes[i][0], modes[i][1]);
    // Set even for a count of 0, after which each mode lookup fails.
    haveModeOverride = true;
}

void SysTestFailAt(const char* step)
{
    // Null is accepted and clears the chosen step.
    failStep = step ? step : "";
}

int SysTestMessageCount()
{
    std::lock_guard lock(recordMutex);
    return static_cast<int>(messages.size());
}

SysRecordedMessage SysTestMessage(int index)
{
    std::lock_guard lock(recordMutex);
    // An index out of range yields an empty record, so a test can compare its fields without
    // checking the count first.
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return {};
    // Returned by value, so the result stays valid when another thread records a message after the
    // lock is released.
    return messages[index];
}

int SysTestShellOpenCount()
{
    std::lock_guard lock(recordMutex);
    return static_cast<int>(shellOpens.size());
}

std::string SysTestShellOpenPath(int index)
{
    std::lock_guard lock(recordMutex);
    if (index < 0 || index >= static_cast<int>(shellOpens.size()))
        return {};
    return shellOpens[index];
}

int SysTestSwapCount()
{
    return swapCount.load();
}

std::string SysTestFullscreenLog()
{
    std::lock_guard lock(recordMutex);
    return fullscreenLog;
}
