// The rotating loading spinner with its label, shown while the worker loads. Main thread.
#pragma once

constexpr int kSpinnerTexture = 49;      // textureTable entry of one spinner segment
constexpr float kSpinnerPhaseEnd = 18.0f;

extern float spinnerPhase;  // running ring position 0..18, shared by every spinner; 0 at start

// Draws the spinner centred at (x, y) in the 800 x 600 view, faded by alpha, and advances
// spinnerPhase by 0.12 x dt100. `time` is not read. Leaves blending on, from the label.
void DrawLoadingSpinner(float x, float y, float time, float alpha);
