// The splash and loading screen shown while the start-up load runs. Main thread.
#pragma once

// Draws one frame of the splash and loading screen and advances splashTimer.
void DrawSplashLoadingScreen();
