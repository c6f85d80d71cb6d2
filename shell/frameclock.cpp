// The frame clock: milliseconds since the previous reading and the per-frame time values.
#include "shell/shell.h"

std::atomic<uint32_t> frameClockLast{0};
std::atomic<bool> frameClockStarted{false};
std::atomic<float> frameSeconds{0.0f};
std::atomic<float> dtSeconds{0.0f};
std::atomic<float> dt100{0.0f};
std::atomic<float> animationClock{0.0f};

float ReadFrameClock()
{
    const uint32_t now = SysMilliseconds();
    // The first reading of the process starts the clock, so it gives about 0.
    bool expected = false;
    if (frameClockStarted.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        frameClockLast.store(now, std::memory_order_release);
    // One exchange, so two threads reading in the same frame never both count the same interval.
    const uint32_t last = frameClockLast.exchange(now, std::memory_order_acq_rel);
    const uint32_t elapsed = now - last;  // unsigned: the timer's wrap gives the right small value
    return static_cast<float>(elapsed) / 1000.0f;
}

void UpdateFrameClock()
{
    const float seconds = ReadFrameClock();
    frameSeconds = seconds;
    if (seconds > 0.1f) {
        dt100 = 0.0f;
        dtSeconds = 0.0f;
    } else {
        dt100 = seconds * 100.0f;
        dtSeconds = seconds;
    }
    animationClock += 0.01f * dt100.load();
}
