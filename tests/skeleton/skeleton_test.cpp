// The build links the game library and the test platform.
#include <gtest/gtest.h>

#include "platform/platform.h"

TEST(Skeleton, ClockAdvancesMonotonically)
{
    const uint32_t a = SysMilliseconds();
    const uint32_t b = SysMilliseconds();
    EXPECT_LE(a, b);
}
