// The sky box and its horizon ring.
#include "render/sky.h"

#include <epoxy/gl.h>

#include "assets/texture.h"

// Builds the sky's corners around a given centre and draws them in two layers. DrawSkyBox takes
// the box faces from SkyBoxCorners and draws them first, then takes the ring sides from
// HorizonCorners and blends them over the box, so the ring has to come second. DrawQuad sends both
// kinds of quad and relies on its caller for texture, colour and blending.
void SkyBoxCorners(float x, float y, float z, SkyCorner out[kSkyFaceCount][4])
{
    const float x0 = x - kSkyHalfSize, x1 = x0 + 2.0f * kSkyHalfSize;
    const float y0 = y, y1 = y + kSkyHeight;
    const float z0 = z - kSkyHalfSize, z1 = z0 + 2.0f * kSkyHalfSize;
    // Row order is texture order: DrawSkyBox binds bmpTextures 14 + f for row f, so x = x1, row 4,
    // gets 18.
    const SkyCorner faces[kSkyFaceCount][4] = {
        {{1, 0, x1, y0, z0}, {1, 1, x1, y1, z0}, {0, 1, x0, y1, z0}, {0, 0, x0, y0, z0}},   // z = z0
        {{1, 0, x0, y0, z1}, {1, 1, x0, y1, z1}, {0, 1, x1, y1, z1}, {0, 0, x1, y0, z1}},   // z = z1
        {{0, 1, x1, y1, z0}, {0, 0, x1, y1, z1}, {1, 0, x0, y1, z1}, {1, 1, x0, y1, z0}},   // top
        {{1, 1, x0, y1, z0}, {0, 1, x0, y1, z1}, {0, 0, x0, y0, z1}, {1, 0, x0, y0, z0}},   // x = x0
        {{0, 0, x1, y0, z0}, {1, 0, x1, y0, z1}, {1, 1, x1, y1, z1}, {0, 1, x1, y1, z0}},   // x = x1
    };
    for (int f = 0; f < kSkyFaceCount; f++)
        for (int c = 0; c < 4; c++) out[f][c] = faces[f][c];
}

// The ring stands 4000 from the centre, inside the box at 7500. Here s runs from 0 to 2, so a
// repeating texture appears twice along each side.
void HorizonCorners(float x, float y, float z, SkyCorner out[4][4])
{
    const float r0 = x - kHorizonHalfSize, r1 = r0 + 2.0f * kHorizonHalfSize;
    const float s0 = z - kHorizonHalfSize, s1 = s0 + 2.0f * kHorizonHalfSize;
    const float h = y + kHorizonHeight;
    const SkyCorner sides[4][4] = {
        {{2, 0, r1, y, s0}, {2, 1, r1, h, s0}, {0, 1, r0, h, s0}, {0, 0, r0, y, s0}},   // z = s0
        {{2, 0, r0, y, s1}, {2, 1, r0, h, s1}, {0, 1, r1, h, s1}, {0, 0, r1, y, s1}},   // z = s1
        {{2, 1, r0, h, s0}, {0, 1, r0, h, s1}, {0, 0, r0, y, s1}, {2, 0, r0, y, s0}},   // x = r0
        {{0, 0, r1, y, s0}, {2, 0, r1, y, s1}, {2, 1, r1, h, s1}, {0, 1, r1, h, s0}},   // x = r1
    };
    for (int f = 0; f < 4; f++)
        for (int c = 0; c < 4; c++) out[f][c] = sides[f][c];
}

namespace {

void DrawQuad(const SkyCorner (&quad)[4])
{
    glBegin(GL_QUADS);
    for (const SkyCorner& c : quad) {
        glTexCoord2f(c.s, c.t);
        glVertex3f(c.x, c.y, c.z);
    }
    glEnd();
}

}  // namespace

void DrawSkyBox(float x, float y, float z)
{
    SkyCorner faces[kSkyFaceCount][4];
    SkyBoxCorners(x, y, z, faces);
    glColor3f(kSkyShade, kSkyShade, kSkyShade);
    for (int f = 0; f < kSkyFaceCount; f++) {
        glBindTexture(GL_TEXTURE_2D, bmpTextures[kSkyFirstTexture + f]);
        DrawQuad(faces[f]);
    }

    SkyCorner ring[4][4];
    HorizonCorners(x, y, z, ring);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Replaces the 0.33 sky shade, which would otherwise darken the ring too.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const int ringTexture = textureTable[kHorizonTexture].glName;
    // A negative name becomes texture 0 instead of a huge unsigned value.
    glBindTexture(GL_TEXTURE_2D, ringTexture > 0 ? static_cast<GLuint>(ringTexture) : 0u);
    for (const auto& side : ring) DrawQuad(side);
    glDisable(GL_BLEND);
}
