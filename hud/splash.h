// The splash and loading screen shown while the start-up load runs. Main thread.
#pragma once

// textureTable entries the screen draws with.
constexpr int kSplashImageTexture = 51;
constexpr int kEmblemTexture = 54;      // left half the small part, right half the large part
constexpr int kLightGlowTexture = 18;
constexpr int kTitleStripTexture = 41;  // upper half the title, lower half the sheen layer
constexpr int kSheenTexture = 42;

// The title block's two lights, blue and red, each drawn twice at the given alpha with additive
// blending (left set); an alpha of 0 or less draws that light not at all. In the block's own frame.
void DrawTitleGlows(float blue, float red);

// Splash brightness at time t: 1 up to 6 s, fading to 0 at 7 s.
float SplashBrightness(float t);
// Loading-screen fade at time t: 0 at 7 s, 1 from 9 s on.
float LoadingScreenFade(float t);

// Advances splashTimer by 0.01 x dt100, then draws one frame of the splash (t < 7) or of the
// loading screen (t > 7) in its own 800 x 600 view. Leaves blending off, the projection as it
// was and the modelview matrix the identity.
void DrawSplashLoadingScreen();
