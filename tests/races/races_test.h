// The whole-race tests' entry: the race session and the skip rules of a test that needs the game.
#pragma once

#include <gtest/gtest.h>

#include "races/race_session.h"

// Skips without the generated base/ or without a display (run the tests under xvfb-run); any other
// failure to start the game fails the test.
#define RACES_REQUIRE_GAME()                                                                   \
    do {                                                                                      \
        if (!::races::HaveBase()) GTEST_SKIP() << "no generated base/ in the build folder";    \
        const ::races::GameStart& start = ::races::StartGame();                               \
        if (!start.ok && start.error.rfind("no display", 0) == 0) GTEST_SKIP() << start.error; \
        ASSERT_TRUE(start.ok) << start.error;                                                 \
    } while (0)
