// The moving shine layer, the panels behind the menus, the tuning panels and the rating bars.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "frontend/frontend_local.h"
#include "frontend/screens.h"
#include "shell/shell.h"

// The value each bar shows, kept between passes so that a bar glides on from the previous rating;
// 0.5, the starting value, is also the lowest that StatBarStep returns.
float statBarValues[3] = {0.5f, 0.5f, 0.5f};

namespace {

constexpr int kShineTexture = 42;
constexpr float kPi = 3.14159265358979f;

// Half sizes because these panels are drawn around the modelview origin; the tuning panels start
// at their lower left corner instead.
struct PanelLook {
    float halfWidth, halfHeight;
    int32_t shineLayer, topLayer;   // textureTable entries
};
constexpr PanelLook kShinePanel = {341.3f, 256.0f, 17, 19};
constexpr PanelLook kShineBanner = {512.0f, 85.0f, 28, 27};
constexpr PanelLook kWidePanel = {512.0f, 128.0f, 32, 23};

// The shine layer with the first texture, then the second texture alone over it; blending off.
void DrawPanel(const PanelLook& look, float alpha)
{
    const float w = look.halfWidth, h = look.halfHeight;
    // Both layers are drawn at alpha, so where both textures are opaque a panel at 0.5 covers 0.75
    // of what is behind it. DrawShineQuad leaves unit 1 off, so the top layer gets no shine.
    DrawShineQuad(look.shineLayer, -w, -h, w, h, 0.0f, 0.0f, 1.0f, 1.0f, PanelShineScroll(), alpha);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    BindTableTexture(look.topLayer);
    DrawTexturedRect(-w, -h, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

// Layer 0 of a tuning panel: a faint colour pass, then the alpha channel alone.
void DrawTuningUnderLayer(int32_t texture, float width, float height)
{
    const float a = screenTextAlpha;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(texture);
    glColor4f(1.0f, 1.0f, 1.0f, 0.075f * a);
    DrawTexturedRect(0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f);
    // With colour writes masked off, this pass changes only the framebuffer's alpha, at the full a
    // rather than 0.075 a.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, a);
    DrawTexturedRect(0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f);
    // The mask is global GL state: left as it was, everything drawn later would lose its colours.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

// Layer 1: the colour channels alone; blending is left on for what the caller adds.
void DrawTuningOverLayer(int32_t texture, float width, float height)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BindTableTexture(texture);
    // Keeps the framebuffer alpha that layer 0 has written, so layer 0 has to be drawn first.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor4f(1.0f, 1.0f, 1.0f, screenTextAlpha);
    DrawTexturedRect(0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void DrawCentredQuad(float cx, float cy, float size)
{
    const float h = 0.5f * size;
    DrawTexturedRect(cx - h, cy - h, cx + h, cy + h, 0.0f, 0.0f, 1.0f, 1.0f);
}

}  // namespace

// Stays within 0..1; a full sweep there and back takes about 5.2 seconds of the clock (2 pi /
// 1.2).
float PanelShineScroll()
{
    return 0.5f + 0.5f * std::sin(1.2f * animationClock.load());
}

void DrawShineQuad(int32_t texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   float shineScroll, float alpha)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    BindTableTexture(kShineTexture);
    // Unit 1 adds its texture's colour to the result of unit 0 instead of multiplying, so the
    // shine can only brighten the panel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);

    // The quad shows a strip one eighth of the shine texture high: rows 0 to 0.125 at scroll 0, -1
    // to -0.875 at scroll 1.
    const float bottom = -shineScroll, top = 0.125f - shineScroll;
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    glBegin(GL_QUADS);
    glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u0, v0);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.0f, bottom);
    glVertex2f(x0, y0);
    glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u1, v0);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 1.0f, bottom);
    glVertex2f(x1, y0);
    glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u1, v1);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 1.0f, top);
    glVertex2f(x1, y1);
    glMultiTexCoord2fARB(GL_TEXTURE0_ARB, u0, v1);
    glMultiTexCoord2fARB(GL_TEXTURE1_ARB, 0.0f, top);
    glVertex2f(x0, y1);
    glEnd();

    // These calls act on the active unit, so unit 1 is reset before the switch back to unit 0;
    // otherwise later single-texture draws would still carry the shine.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void DrawShinePanel(int32_t /*style*/, float dx, float dy, float alpha)
{
    glPushMatrix();
    glTranslatef(dx, dy, 0.0f);
    DrawPanel(kShinePanel, alpha);
    glPopMatrix();
}

void DrawShineBanner(int32_t /*style*/, float alpha)
{
    DrawPanel(kShineBanner, alpha);
}

void DrawWideShinePanel(int32_t /*style*/, float alpha)
{
    DrawPanel(kWidePanel, alpha);
}

// Called once with layer false and then with layer true at the same origin; the second call adds
// the icon and ends with blending off and the colour white.
void DrawPerformancePanel(bool layer)
{
    constexpr float kWidth = 512.0f, kHeight = 128.0f;
    if (!layer) {
        DrawTuningUnderLayer(32, kWidth, kHeight);
        return;
    }
    const float a = screenTextAlpha;
    DrawTuningOverLayer(30, kWidth, kHeight);
    // The package icon with its light, blinking during every fourth second.
    BindTableTexture(21);
    glColor4f(0.0f, 0.8f, 0.9f, a);
    DrawCentredQuad(29.0f, 109.0f, 26.0f);
    const float clock = animationClock.load();
    // A multiple of four is an even second, in which sin(pi clock) runs from 0 up to 1 and back to
    // 0, so the light fades in and out without a jump. At clock 4.5 the floor is 4 and the sine is
    // 1; in an odd second it would be negative.
    if (static_cast<int64_t>(std::floor(clock)) % 4 == 0) {
        glColor4f(1.0f, 1.0f, 1.0f, std::sin(kPi * clock) * a);
        DrawCentredQuad(29.0f, 109.0f, 28.0f);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

void DrawPartsPanel(bool layer)
{
    constexpr float kWidth = 256.0f, kHeight = 128.0f;
    if (!layer) {
        DrawTuningUnderLayer(40, kWidth, kHeight);
        return;
    }
    DrawTuningOverLayer(26, kWidth, kHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
}

float StatBarStep(float shown, float target, bool moving)
{
    if (moving && target != shown) {
        // The step shrinks with the distance left: from 0.5 towards 0.9 at dt100 1 it is 0.02,
        // then 0.019. Up to dt100 20 it cannot pass the target.
        const float step = std::fabs(target - shown) * 0.05f * dt100.load();
        shown += target > shown ? step : -step;
    }
    // Applied even when the bar is not moving; a target outside 0.5..1 leaves the bar at the
    // nearer end.
    return std::clamp(shown, 0.5f, 1.0f);
}

void DrawStatBar(float target, int32_t bar)
{
    if (bar < 0 || bar >= 3) return;
    // The bars move towards a new car's rating only once the screen and the drum have settled.
    const bool moving = screenFade >= 0.95f && currentScreen.load() == requestedScreen.load() &&
                        std::fabs(carouselAngle) < 0.1f;
    // Each call advances the stored value, so a bar drawn twice in a pass would move twice as
    // fast.
    const float v = statBarValues[bar] = StatBarStep(statBarValues[bar], target, moving);

    // Untextured: the filled part green, the rest grey, at the alpha the caller left current.
    float colour[4];
    // Read before the colours below replace it: its alpha fades both parts, and the whole colour
    // is put back at the end.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Maps 0.5 to 30 units and 1.0 to the full 180. The clamp in StatBarStep keeps the grey part's
    // width from going negative.
    const float filled = (v - 0.4f) * 300.0f;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_QUADS);
    glColor4f(0.1f, 0.9f, 0.1f, colour[3]);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(filled, 0.0f);
    glVertex2f(filled, 6.0f);
    glVertex2f(0.0f, 6.0f);
    glColor4f(0.25f, 0.25f, 0.25f, colour[3]);
    glVertex2f(filled, 0.0f);
    glVertex2f(180.0f, 0.0f);
    glVertex2f(180.0f, 6.0f);
    glVertex2f(filled, 6.0f);
    glEnd();
    glDisable(GL_BLEND);
    // Textured drawing is expected again after the bar, but blending stays off, so a caller that
    // needs it must enable it again.
    glEnable(GL_TEXTURE_2D);
    glColor4fv(colour);
}
