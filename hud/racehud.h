// The race HUD: puts the finished race frame on the screen and draws the gauges and texts over it.
// Main thread only, last step of every race frame.
#pragma once

extern float countdownFlash;   // picture flash of the start countdown, 0..1

// Expects GL_TEXTURE_2D on unit 0, rectangle texturing and blending off.
void DrawHud();
