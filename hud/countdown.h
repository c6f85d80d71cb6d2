// The start countdown: "3", "2", "1", "Start!" with their beeps and flashes, and the release of the
// race. Race lifetime: countdownFlash is written by the countdown and the finish banners, read by the
// post-processing. Main thread only.
#pragma once

#include <cstdint>

extern float countdownFlash;   // picture flash 0..1; the post-processing lowers the gamma while above 0

// One swelling banner text of the countdown or the finish, in the 800 x 600 view (font 2, shadow on,
// centred).
struct HudBanner {
    const char* text;   // a fixed text of the game, printed with "%s"
    float x, y;
    float alpha;
    float scale;
    int32_t colour;     // TextColour
};

// The countdown banner shown at phase time t; false when t lies in no banner's window.
bool CountdownBannerAt(float t, HudBanner& out);

// The flash at phase time t: set inside the four flash intervals and the rest of the "Start!"
// window, else the previous value is kept.
float CountdownFlashAt(float t, float previous);

// The number of countdown sounds due by phase time t, starting from count (at most one more a call);
// sets *sound to 1 for a beep, 2 for the start sound, 0 for none.
int32_t CountdownSoundAt(float t, int32_t count, int32_t* sound);

// The countdown's clock for one frame of frameStep hundredths: advances racePhaseTimer (not for steps
// of 9.5 and more), clears raceCountdown past 11 s, ends the phase (timer 0) past 13 s.
void AdvanceStartCountdown(float frameStep);

// Draws the countdown for racePhaseTimer, plays its sounds, advances the timer by the frame's step
// (steps of 9.5 hundredths and more do not advance it), clears raceCountdown once the timer passes
// 11 s and ends the phase (timer 0) after 13 s. Called by DrawHud.
void DrawStartCountdown();
