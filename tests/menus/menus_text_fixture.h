// One screen block run on its own in the menu view of the front-end game, and what it printed;
// and route files written into a folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/career.h"
#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "hud/font.h"
#include "menu_view.h"
#include "../support/frontend_game.h"

namespace menus {

inline bool StartTextGame(std::string* error)
{
    const fegame::FrontEndGame& game = fegame::StartFrontEndGame();
    *error = game.error;
    return game.ok;
}

#define REQUIRE_TEXT_GAME()                                     \
    do {                                                        \
        std::string why;                                        \
        if (!::menus::StartTextGame(&why)) GTEST_SKIP() << why; \
    } while (0)

// Runs one screen block as the settled screen `screen`, in the 800 x 600 menu view, and returns
// what it printed.
inline std::vector<PrintedText> RunBlock(int32_t screen, void (*block)(), float fade = 1.0f)
{
    currentScreen = requestedScreen = screen;
    screenFade = fade;
    screenTextAlpha = std::sin(3.1415f * std::min(fade, 0.5f));
    EnterMenuView(testgame::kWidth, testgame::kHeight);
    std::vector<PrintedText> printed;
    printedTextCapture = &printed;
    block();
    printedTextCapture = nullptr;
    glLoadIdentity();
    return printed;
}

// The text printed at (x, y) as passed, or nullptr.
inline const PrintedText* TextAt(const std::vector<PrintedText>& printed, float x, float y)
{
    for (const PrintedText& p : printed)
        if (std::fabs(p.x - x) < 0.01f && std::fabs(p.y - y) < 0.01f)
            return &p;
    return nullptr;
}

inline int CountText(const std::vector<PrintedText>& printed, const std::string& text)
{
    int n = 0;
    for (const PrintedText& p : printed)
        n += p.text == text;
    return n;
}

// A folder with base/world/races/ for route files; the working folder moves there while a test
// needs the routes and back afterwards.
class RouteFolder {
public:
    RouteFolder()
    {
        char pattern[] = "/tmp/vt-menus-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "";
        std::filesystem::create_directories(folder_ / "base" / "world" / "races");
    }
    ~RouteFolder()
    {
        Leave();
        std::filesystem::remove_all(folder_);
    }
    // Route `race` with `points` points on a circle of `radius` metres (all at one place for radius 0).
    void Write(int race, int points, float radius) const
    {
        const std::filesystem::path path = folder_ / "base" / "world" / "races" / (std::to_string(race) + ".ai");
        FILE* f = std::fopen(path.c_str(), "wb");
        const int32_t last = points - 1;
        std::fwrite(&last, 4, 1, f);
        for (int i = 0; i < points; ++i) {
            const float a = 6.2831853f * float(i) / float(points);
            const float point[3] = {radius * std::cos(a) - 100.0f, 0.0f, radius * std::sin(a) - 400.0f};
            const int32_t kind = i % 10 == 0 ? 1 : 0;
            std::fwrite(point, 4, 3, f);
            std::fwrite(&kind, 4, 1, f);
        }
        std::fclose(f);
    }
    void Enter()
    {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void Leave()
    {
        if (!previous_.empty())
            std::filesystem::current_path(previous_);
        previous_.clear();
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

}  // namespace menus
