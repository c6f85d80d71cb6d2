// The splash and loading screen: the splash image, then the animated loading screen with the
// emblem, the flashing lights, the title strip with its sheen and the spinner.
#include "hud/splash.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/texture.h"
#include "frontend/spinner.h"
#include "hud/draw2d.h"
#include "shell/shell.h"

namespace {

// Draws one frame of the start-up screen. DrawSplashLoadingScreen advances the shared splash
// timer, sets up an 800 x 600 view and picks the splash image before 7 s or the loading screen
// after it. One fade reaches 0 at 7 s and the other starts from 0 there, so the change happens in
// black. The modelview matrix is not reset before drawing, so it must be the identity on entry.
constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

void DrawSplash(float t)
{
    const float b = SplashBrightness(t);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(b, b, b, 1.0f);
    BindTableTexture(kSplashImageTexture);
    DrawTexturedRect(0.0f, 0.0f, 800.0f, 600.0f, 0.0f, 0.0f, 1.0f, 1.0f);
}

void DrawLoadingScreen(float t, float clock)
{
    const float d = LoadingScreenFade(t);

    // Background: a slowly swinging grey gradient.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // The two greys swing in opposition and always add up to 0.5 * d: with sin(t) = 1 the bottom
    // edge is 0.5 * d and the top edge black.
    const float g0 = (0.25f + 0.25f * std::sin(t)) * d;
    const float g1 = (0.25f - 0.25f * std::sin(t)) * d;
    glBegin(GL_QUADS);
    glColor4f(g0, g0, g0, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(800.0f, 0.0f);
    glColor4f(g1, g1, g1, 1.0f);
    glVertex2f(800.0f, 600.0f);
    glVertex2f(0.0f, 600.0f);
    glEnd();

    // Emblem in its two parts.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, d);
    BindTableTexture(kEmblemTexture);
    DrawTexturedRect(70.0f - 40.0f, 75.0f - 40.0f, 70.0f + 40.0f, 75.0f + 40.0f, 0.0f, 0.0f, 0.5f, 1.0f);
    DrawTexturedRect(180.0f - 55.0f, 75.0f - 55.0f, 180.0f + 55.0f, 75.0f + 55.0f, 0.5f, 0.0f, 1.0f, 1.0f);

    // Title block at (200, 280).
    glTranslatef(200.0f, 280.0f, 0.0f);

    // Two lights flashing in turn.
    DrawTitleGlows(d * std::sin(7.0f * clock), d * std::cos(7.0f * clock));

    // The title: the strip's upper half.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, d);
    BindTableTexture(kTitleStripTexture);
    DrawTexturedRect(0.0f, 0.0f, 400.0f, 100.0f, 0.0f, 0.5f, 1.0f, 1.0f);

    // The sheen: the strip's lower half with the moving gradient added on unit 1.
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(kSheenTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glActiveTexture(GL_TEXTURE0);
    BindTableTexture(kTitleStripTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // q swings between -0.5 and 0.5 and slides a window an eighth of the sheen texture high over
    // the strip; at q = 0.5 it covers v from -0.5 to -0.375.
    const float q = 0.5f * std::sin(2.5f * t - 0.75f * kPi);
    glBegin(GL_QUADS);
    glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.0f);
    glMultiTexCoord2f(GL_TEXTURE1, 0.0f, -q);
    glVertex2f(0.0f, 0.0f);
    glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 0.0f);
    glMultiTexCoord2f(GL_TEXTURE1, 1.0f, -q);
    glVertex2f(400.0f, 0.0f);
    glMultiTexCoord2f(GL_TEXTURE0, 1.0f, 0.5f);
    glMultiTexCoord2f(GL_TEXTURE1, 1.0f, 0.125f - q);
    glVertex2f(400.0f, 100.0f);
    glMultiTexCoord2f(GL_TEXTURE0, 0.0f, 0.5f);
    glMultiTexCoord2f(GL_TEXTURE1, 0.0f, 0.125f - q);
    glVertex2f(0.0f, 100.0f);
    glEnd();
    // Unit 1 is put back to modulate and switched off, or the sheen would be added to whatever is
    // drawn next, the spinner included.
    glActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);

    glTranslatef(-200.0f, -280.0f, 0.0f);

    // The spinner with its label.
    glEnable(GL_BLEND);
    DrawLoadingSpinner(700.0f, 80.0f, clock, d);
}

}  // namespace

// The loading screen passes a sine and a cosine, each negative for half of its cycle, and the
// tests below then leave that light dark.
void DrawTitleGlows(float blue, float red)
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    BindTableTexture(kLightGlowTexture);
    if (blue > 0.0f) {
        glColor4f(0.0f, 0.75f, 1.0f, blue);
        // With additive blending two passes double the light: an alpha of 0.4 adds 0.8 of the
        // colour.
        for (int pass = 0; pass < 2; ++pass)
            DrawTexturedRect(165.0f - 150.0f, 60.0f - 150.0f, 165.0f + 150.0f, 60.0f + 150.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    if (red > 0.0f) {
        glColor4f(1.0f, 0.0f, 0.0f, red);
        for (int pass = 0; pass < 2; ++pass)
            DrawTexturedRect(250.0f - 150.0f, 50.0f - 150.0f, 250.0f + 150.0f, 50.0f + 150.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

// At 6.5 s this is 7 - 6.5 = 0.5; the clamp holds it at 0 after 7 s.
float SplashBrightness(float t) { return Clamp01(t <= 6.0f ? 1.0f : 7.0f - t); }

// At 8 s this is 0.5 * 8 - 3.5 = 0.5.
float LoadingScreenFade(float t) { return Clamp01(0.5f * t - 3.5f); }

void DrawSplashLoadingScreen()
{
    // Load and store are separate steps, so no other thread may change the timer in between, or
    // its change would be lost.
    const float t = splashTimer.load() + 0.01f * dt100.load();
    splashTimer.store(t);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 800.0, 0.0, 600.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    if (t < 7.0f) DrawSplash(t);
    if (t > 7.0f) DrawLoadingScreen(t, animationClock.load());

    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
