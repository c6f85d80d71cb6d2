// The frame clock: elapsed time, the long-frame rule, the first reading and the timer's wrap.
#include <gtest/gtest.h>

#include "shell_test_support.h"

namespace {

TEST(FrameClock, FrameTimes)
{
    struct Case {
        uint32_t ms;
        float dt100;
        float dtSeconds;
    };
    // A frame of 100 ms still counts in full; from 101 ms both steps are 0 while frameSeconds
    // keeps the real length. At 50 ms dt100 is 5, which moves animationClock from 1.0 to 1.05.
    const Case cases[] = {{50, 5.0f, 0.05f}, {100, 10.0f, 0.1f}, {101, 0.0f, 0.0f}, {2000, 0.0f, 0.0f}, {0, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        ResetShellState();
        SysTestSetClock(123456);
        // Sets the base, so that the next reading measures c.ms alone.
        UpdateFrameClock();  // the first reading
        animationClock = 1.0f;
        SysTestAdvanceClock(c.ms);
        UpdateFrameClock();
        EXPECT_FLOAT_EQ(frameSeconds.load(), c.ms / 1000.0f);
        EXPECT_FLOAT_EQ(dt100.load(), c.dt100);
        EXPECT_FLOAT_EQ(dtSeconds.load(), c.dtSeconds);
        EXPECT_FLOAT_EQ(animationClock.load(), 1.0f + 0.01f * c.dt100);
    }
}

TEST(FrameClock, TheFirstReadingIsAboutZero)
{
    ResetShellState();
    SysTestSetClock(987654321);
    EXPECT_EQ(ReadFrameClock(), 0.0f);
    SysTestAdvanceClock(16);
    EXPECT_FLOAT_EQ(ReadFrameClock(), 0.016f);
}

TEST(FrameClock, TheTimerWrapGivesTheSmallDifference)
{
    ResetShellState();
    // The difference is taken in unsigned 32 bits: 0x10 - 0xFFFFFFF0 wraps to 0x20, which is 32
    // ms.
    SysTestSetClock(0xFFFFFFF0u);
    ReadFrameClock();
    SysTestSetClock(0x10u);
    EXPECT_FLOAT_EQ(ReadFrameClock(), 0.032f);
}

}  // namespace
