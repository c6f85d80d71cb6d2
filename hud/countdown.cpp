// The start countdown before every race: banners, beeps, flashes and the release of the cars.
#include "hud/countdown.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/scene.h"
#include "hud/font.h"
#include "hud/racehud.h"
#include "net/net.h"
#include "render/camera.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "sim/rules.h"

float countdownFlash = 0.0f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBannerY = 365.0f;
constexpr float kReleaseTime = 11.0f;      // the cars go once the timer passes this
constexpr float kPhaseEndTime = 13.0f;     // the countdown phase ends here
constexpr float kMaxAdvanceStep = 9.5f;    // frames of this many hundredths or more do not advance

struct CountdownWindow {
    const char* text;
    float start, end;   // shown strictly inside
    float sineRate;     // radians per second of the swell
    float swellBase;    // s = base + (1 - base) * sin(...)
    float xRate;        // units per second from x 300
    float alphaPower;
    float scale;
    int32_t colour;
};

constexpr CountdownWindow kWindows[] = {
    {"3", 7.5f, 8.5f, kPi, 0.5f, 200.0f, 0.5f, 3.0f, TextRed},
    {"2", 8.5f, 9.5f, kPi, 0.0f, 200.0f, 0.5f, 3.0f, TextRed},
    {"1", 9.5f, 10.5f, kPi, 0.0f, 200.0f, 0.5f, 3.0f, TextRed},
    {"Start!", 10.5f, 12.5f, kPi * 0.5f, 0.5f, 100.0f, 0.75f, 2.5f, TextGreen},
};

// Sound n (0..3) is due once t passes its time, inside its banner's window.
constexpr float kSoundTimes[] = {7.9f, 8.9f, 9.9f, 10.9f};

}  // namespace

bool CountdownBannerAt(float t, HudBanner& out)
{
    for (const CountdownWindow& w : kWindows) {
        if (!(t > w.start && t < w.end)) continue;
        const float s = w.swellBase + (1.0f - w.swellBase) * std::sin((t - w.start) * w.sineRate);
        out.text = w.text;
        out.x = 300.0f + w.xRate * (t - w.start);
        out.y = kBannerY;
        out.alpha = std::pow(s, w.alphaPower);
        out.scale = w.scale * s;
        out.colour = w.colour;
        return true;
    }
    return false;
}

float CountdownFlashAt(float t, float previous)
{
    for (float start : {8.0f, 9.0f, 10.0f, 11.0f})
        if (t >= start && t <= start + 0.5f) return 1.0f - std::sin((t - start) * kPi);
    if (t > 10.5f && t < 12.5f) return 0.0f;
    return previous;
}

int32_t CountdownSoundAt(float t, int32_t count, int32_t* sound)
{
    *sound = 0;
    if (count < 0 || count > 3) return count;
    const CountdownWindow& w = kWindows[count];
    if (t > w.start && t < w.end && t > kSoundTimes[count]) {
        *sound = count < 3 ? 1 : 2;
        return count + 1;
    }
    return count;
}

void DrawStartCountdown()
{
    const float t = racePhaseTimer.load();

    PushHudView();

    HudBanner banner;
    if (CountdownBannerAt(t, banner))
        PrintText(banner.x, banner.y, banner.colour, banner.alpha, 2, banner.scale, true, TextAlignCentre, "%s",
                  banner.text);
    countdownFlash = CountdownFlashAt(t, countdownFlash);

    int32_t sound = 0;
    countdownBeepCount = CountdownSoundAt(t, countdownBeepCount, &sound);
    if (sound && soundOn) (sound == 1 ? menuSound9 : menuSound10).Play();

    PopHudView();

    AdvanceStartCountdown(renderFrameStep);
}

void AdvanceStartCountdown(float frameStep)
{
    // A network client takes the timer from its host.
    if (frameStep < kMaxAdvanceStep && netRole.load() != NetRoleClient) racePhaseTimer.fetch_add(0.01f * frameStep);
    float now = racePhaseTimer.load();
    if (now > kReleaseTime) raceCountdown.store(0);
    // Only this thread's value is replaced: a finish stored by the worker meanwhile is kept.
    if (now > kPhaseEndTime) racePhaseTimer.compare_exchange_strong(now, 0.0f);
}
