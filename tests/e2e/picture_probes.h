// What the journeys check besides their trails: the files a run leaves, and pixel probes of its
// pictures (a screen is known by its button frames at their places and one mark of its own; no golden
// images). Pictures are 1024 x 768 (resolution 0), menu space 800 x 600.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "journey.h"
#include "run_folder.h"

namespace journey {

// A user file of a run's fresh documents folder.
inline std::vector<uint8_t> UserFile(const std::string& runFolder, const char* name)
{
    return ReadFileBytes(runFolder + "/home/Documents/Vortaline/" + name);
}

// After a first start the user's files are the shipped ones (the settings with anisotropic
// filtering written as 1).
inline void ExpectShippedFilesCopied(const std::string& runFolder, const std::string& work)
{
    std::vector<uint8_t> menu = ReadFileBytes(work + "/base/menu.inf");
    ASSERT_EQ(menu.size(), 92u);
    menu[44] = 1, menu[45] = menu[46] = menu[47] = 0;
    EXPECT_EQ(UserFile(runFolder, "menu.inf"), menu);
    EXPECT_EQ(UserFile(runFolder, "career.inf"), ReadFileBytes(work + "/base/career.inf"));
}

// Both files whole, as the game writes them.
inline void ExpectFilesWhole(const std::string& runFolder)
{
    EXPECT_EQ(UserFile(runFolder, "menu.inf").size(), 92u);
    EXPECT_EQ(UserFile(runFolder, "career.inf").size(), static_cast<size_t>(kCareerFileSize));
}

// The button frame's colour is its own: a teal whose green leads red by far and blue not at all,
// also where a screen's panel darkens it.
inline bool IsFrameTeal(int r, int g, int b)
{
    return g > 40 && g > r + 28 && b > g / 2 && b < g + 10;
}

// The pointer is pure magenta.
inline bool IsMagenta(int r, int g, int b)
{
    return r > 180 && b > 180 && g < 80;
}

// Teal pixels inside the 140 x 70 frame of a button centred at menu point (x, y), y up.
inline int ButtonFramePixels(const Picture& p, float x, float y)
{
    const float top = 600.0f - y;
    return p.Count(WindowX(x - 70), WindowY(top - 35), WindowX(x + 70), WindowY(top + 35), IsFrameTeal);
}

// Teal pixels in a box of menu space (x0, y0)-(x1, y1), y up.
inline int TealPixels(const Picture& p, float x0, float y0, float x1, float y1)
{
    return p.Count(WindowX(x0), WindowY(600 - y1), WindowX(x1), WindowY(600 - y0), IsFrameTeal);
}

// Mean brightness of a box of menu space, y up.
inline double MenuBrightness(const Picture& p, float x0, float y0, float x1, float y1)
{
    return p.Brightness(WindowX(x0), WindowY(600 - y1), WindowX(x1), WindowY(600 - y0));
}

inline void ExpectButtons(const Picture& p, const std::vector<std::pair<float, float>>& buttons, const char* screen)
{
    ASSERT_FALSE(p.Empty()) << screen << ": no picture";
    for (const auto& [x, y] : buttons)
        EXPECT_GT(ButtonFramePixels(p, x, y), 400) << screen << ": no button frame at (" << x << ", " << y << ")";
}

inline void ExpectNoButtons(const Picture& p, const char* screen)
{
    ASSERT_FALSE(p.Empty()) << screen << ": no picture";
    EXPECT_LT(p.Count(0, 0, p.width, p.height, IsFrameTeal), 400) << screen << ": button frames shown";
}

inline void ExpectDrawn(const Picture& p, const char* what)
{
    ASSERT_FALSE(p.Empty()) << what << ": no picture";
    EXPECT_GT(p.Spread(), 8.0) << what << ": the picture is nearly uniform";
}

inline void ExpectSplash(const Picture& p)
{
    ExpectDrawn(p, "splash");
    ExpectNoButtons(p, "splash");
}

// The loading screen is another picture than the splash image.
inline void ExpectLoadingScreen(const Picture& loading, const Picture& splash)
{
    ExpectDrawn(loading, "loading");
    ASSERT_FALSE(splash.Empty());
    int differing = 0;
    for (size_t i = 0; i < loading.rgb.size() && i < splash.rgb.size(); i += 3)
        differing += std::abs(loading.rgb[i + 1] - splash.rgb[i + 1]) > 40 ? 1 : 0;
    EXPECT_GT(differing, static_cast<int>(loading.rgb.size() / 3 / 4)) << "the loading screen looks like the splash";
}

inline void ExpectMainMenu(const Picture& p)
{
    ExpectDrawn(p, "main menu");
    ExpectButtons(p, {{155, 82}, {305, 82}}, "main menu");
}

inline bool IsWarningYellow(int r, int g, int b)
{
    return r > 200 && g > 150 && g < 235 && b < 90;
}

inline bool IsCountdownRed(int r, int g, int b)
{
    return r > 170 && g < 90 && b < 90;
}

inline bool IsCardGold(int r, int g, int b)
{
    return r > 140 && g > 100 && g < r && b < 70;
}

// Pixels of a box of menu space (y up) for which pred holds.
template <class Pred>
int MenuPixels(const Picture& p, float x0, float y0, float x1, float y1, Pred pred)
{
    return p.Count(WindowX(x0), WindowY(600 - y1), WindowX(x1), WindowY(600 - y0), pred);
}

inline void ExpectNameCards(const Picture& p)
{
    ExpectDrawn(p, "name entry");
    ExpectButtons(p, {{460, 233}}, "name entry");
    EXPECT_GT(MenuPixels(p, 330, 200, 550, 420, IsCardGold), 2000) << "name entry: no rating card";
    EXPECT_GT(MenuPixels(p, 265, 57, 301, 93, IsWarningYellow), 50) << "name entry: no warning sign";
}

inline void ExpectGarageHub(const Picture& p)
{
    ExpectDrawn(p, "hub");
    ExpectButtons(p, {{150, 23}, {468, 23}, {618, 23}}, "hub");
}

inline void ExpectRaceInfo(const Picture& p)
{
    ExpectDrawn(p, "race information");
    ExpectButtons(p, {{185, 140}, {560, 140}}, "race information");
}

inline bool IsDialOrange(int r, int g, int b)
{
    return r > 200 && g > 90 && g < 170 && b < 80;
}

// The race picture: its rev counter's orange ring at the lower right.
inline void ExpectRaceHud(const Picture& p)
{
    ExpectDrawn(p, "race");
    EXPECT_GT(MenuPixels(p, 580, 0, 780, 200, IsDialOrange), 500) << "race: no rev counter";
}

// The countdown's red "3" above the player's car, in the race picture.
inline void ExpectCountdownThree(const Picture& p)
{
    ExpectRaceHud(p);
    EXPECT_GT(MenuPixels(p, 370, 330, 430, 400, IsCountdownRed), 400) << "countdown: no red digit";
}

inline void ExpectResultsTable(const Picture& p)
{
    ExpectDrawn(p, "results table");
    ExpectButtons(p, {{560, 140}}, "results table");
}

inline void ExpectCarMarket(const Picture& p)
{
    ExpectDrawn(p, "car market");
    ExpectButtons(p, {{155, 82}, {305, 82}}, "car market");
}

inline void ExpectPoliceGarage(const Picture& p)
{
    ExpectDrawn(p, "police chase");
    ExpectButtons(p, {{150, 23}, {618, 23}}, "police chase");
    EXPECT_GT(MenuPixels(p, 107, 497, 143, 533, IsWarningYellow), 50) << "police chase: no warning sign";
}

inline bool IsBandCyan(int r, int g, int b)
{
    return r < 90 && g > 140 && b > 200;
}

// The pause screen: its drum band's cyan edges across the race picture, which shows none there.
inline void ExpectPauseOverlay(const Picture& p)
{
    ExpectDrawn(p, "pause");
    EXPECT_GT(MenuPixels(p, 220, 50, 560, 190, IsBandCyan), 2000) << "pause: no drum band";
}

// The banner's green as it reaches the screen: text green under the banner's fade, about (50, 135, 45).
inline bool IsBannerGreen(int r, int g, int b)
{
    return r < 100 && g > 110 && b < 100 && g > r + 40 && g > b + 40;
}

// The arrest's banners: "Race interrupted!" over the green "You arrested!".
inline void ExpectRaceInterrupted(const Picture& p)
{
    ExpectDrawn(p, "arrest");
    EXPECT_GT(MenuPixels(p, 225, 462, 435, 492, IsBannerGreen), 50) << "arrest: no green banner";
}

inline void ExpectRestartNotice(const Picture& first, const Picture& second)
{
    ExpectDrawn(first, "graphics");
    ExpectButtons(first, {{185, 140}, {560, 140}}, "graphics");
    // The notice pulses; of two pictures about half a pulse apart at least one shows the sign at half
    // strength or more. The pictures are taken by another process, so their moments wander from the
    // game's clock: the sign is known by its hue, however bright.
    const auto yellowish = [](int r, int g, int b) { return r >= g && g > b + 40 && r > b + 60 && r > 90; };
    const int sign = std::max(MenuPixels(first, 72, 32, 108, 68, yellowish),
                              MenuPixels(second, 72, 32, 108, 68, yellowish));
    EXPECT_GT(sign, 200) << "graphics: no restart notice";
}

inline void ExpectPressOnTheRow(const Picture& p)
{
    ExpectDrawn(p, "controls");
    ExpectButtons(p, {{185, 140}, {560, 140}}, "controls");
}

inline void ExpectQuitBanner(const Picture& p)
{
    ExpectDrawn(p, "quit");
    ExpectButtons(p, {{200, 261}, {585, 261}}, "quit");
}

}  // namespace journey
