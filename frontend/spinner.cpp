// The loading spinner: a ring of 18 segments with a fading tail and its "Loading..." label.
#include "frontend/spinner.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/texture.h"
#include "hud/font.h"
#include "shell/shell.h"

// Advances one shared phase on each call and draws the ring of quads it covers, then the label
// that uiLanguage selects. As the phase is global, two spinners drawn in one frame advance it
// twice and turn faster. The matrix is restored on return, while the texture binding and blend
// function stay changed.
float spinnerPhase = 0.0f;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMaxSpinnerSegments = 19;  // 18 at a whole phase, else 19

// The 14 x 7 segment centred on (cx, cy).
void SegmentQuad(float cx, float cy)
{
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(cx - 7.0f, cy - 3.5f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(cx + 7.0f, cy - 3.5f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(cx + 7.0f, cy + 3.5f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(cx - 7.0f, cy + 3.5f);
}

}  // namespace

void DrawLoadingSpinner(float x, float y, float /*time*/, float alpha)
{
    glPushMatrix();
    glTranslatef(x, y, 0.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const int name = textureTable[kSpinnerTexture].glName;
    glBindTexture(GL_TEXTURE_2D, name > 0 ? GLuint(name) : 0u);

    spinnerPhase += 0.12f * dt100.load();
    // The negated comparison also catches NaN, which would otherwise stay in the phase for good.
    if (spinnerPhase > kSpinnerPhaseEnd || !(spinnerPhase >= 0.0f)) spinnerPhase = 0.0f;

    const float first = std::floor(spinnerPhase);
    // At phase 0 this gives k 0..17; at 0.5 the bound is 18.5 and k = 18 joins in.
    for (int k = 0; k < kMaxSpinnerSegments && first + float(k) < spinnerPhase + kSpinnerPhaseEnd; ++k) {
        const float n = first + float(k);
        // The tail fades by 5 degrees of sine a segment, from 0 at k = 0 to full alpha at k = 18.
        const float brightness = std::sin(5.0f * float(k) * kPi / 180.0f) * alpha;
        glPushMatrix();
        // Steps of 20 degrees make 18 a full turn, so the wrap from 18 to 0 shows no jump.
        glRotatef(45.0f - 20.0f * n, 0.0f, 0.0f, 1.0f);
        glTranslatef(-20.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        // The half-strength black shadow goes first so that the white segment covers it.
        glColor4f(0.0f, 0.0f, 0.0f, 0.5f * brightness);
        SegmentQuad(1.0f, -1.0f);
        glColor4f(1.0f, 1.0f, 1.0f, brightness);
        SegmentQuad(0.0f, 0.0f);
        glEnd();
        glPopMatrix();
    }

    glDisable(GL_BLEND);
    if (uiLanguage == 1)
        PrintText(-39.0f, -42.0f, TextGrey, alpha, 1, 1.0f, true, TextAlignLeft, "Loading...");
    else if (uiLanguage == 0)  // the Russian label, as Windows-1251 bytes
        PrintText(-43.0f, -42.0f, TextGrey, alpha, 1, 1.0f, true, TextAlignLeft, "\xC7\xE0\xE3\xF0\xF3\xE7\xEA\xE0...");
    glPopMatrix();
}
