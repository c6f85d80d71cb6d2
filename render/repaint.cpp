// Car repainting: composes a slot's two paint textures tile by tile in the current draw framebuffer and
// copies each tile into the texture.
#include "render/repaint.h"

#include <epoxy/gl.h>

#include "assets/model.h"
#include "render/postprocess.h"
#include "render/renderer.h"

Texture carPaintTextureA;
Texture carPaintTextureB;
Texture carPaintLayersA[kCarSlots];
Texture carPaintLayersB[kCarSlots];
Model* carSecondPaintModels[kCarSlots] = {};

namespace {

// One paint texture and the layers composed into it.
struct PaintTarget {
    GLuint texture;      // carPaintTextures or carPaintTextures2 entry
    int height;          // 1024 or 512
    GLuint modelLayer;   // first material texture of the model, 0 = none
    GLuint alphaLayer;   // alpha added to the finished colour, 0 = none
    bool bands;          // the two band layers under the model layer
};

GLuint TextureName(const Texture& t)
{
    return t.glName > 0 ? static_cast<GLuint>(t.glName) : 0;
}

GLuint FirstMaterialTexture(const Model* m)
{
    return m && m->materialCount > 0 && m->materials ? m->materials[0].texture : 0;
}

// A quad over (x0, y0)..(x1, y1) with texture coordinates (0, 0)..(1, 1) from its lower left corner.
void Quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x0, y0);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(x1, y0);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(x1, y1);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(x0, y1);
    glEnd();
}

void DrawLayer(GLuint texture, float x0, float y0, float x1, float y1)
{
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    Quad(x0, y0, x1, y1);
}

void ComposeTiles(const PaintTarget& t, float red, float green, float blue)
{
    const float tile = static_cast<float>(kPaintTileSize);
    const float w = static_cast<float>(kCarPaintWidth);
    const float h = static_cast<float>(t.height);
    for (int i = 0; i < kCarPaintWidth / kPaintTileSize; i++) {
        for (int j = 0; j < t.height / kPaintTileSize; j++) {
            const float dx = tile * static_cast<float>(i), dy = tile * static_cast<float>(j);
            // The tile's base: the paint colour with alpha 0.
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_TEXTURE_2D);
            glColor4f(red, green, blue, 0.0f);
            Quad(0.0f, 0.0f, tile, tile);
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glEnable(GL_TEXTURE_2D);
            glTranslatef(-dx, -dy, 0.0f);

            glEnable(GL_BLEND);
            if (t.bands) {
                glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
                DrawLayer(TextureName(carPaintTextureB), 0.0f, 636.0f, w, 1020.0f);
                DrawLayer(TextureName(carPaintTextureA), 0.0f, 384.0f, w, 640.0f);
            }
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DrawLayer(t.modelLayer, 0.0f, 0.0f, w, h);
            glDisable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, kPaintTileSize * i, kPaintTileSize * j, 0, 0, kPaintTileSize,
                                kPaintTileSize);

            // The colour again with its alpha from the alpha layer alone.
            glClear(GL_COLOR_BUFFER_BIT);
            glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
            DrawLayer(t.texture, 0.0f, 0.0f, w, h);
            if (t.alphaLayer != 0) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE);
                glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
                DrawLayer(t.alphaLayer, 0.0f, 0.0f, w, h);
                glDisable(GL_BLEND);
            }
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, kPaintTileSize * i, kPaintTileSize * j, 0, 0, kPaintTileSize,
                                kPaintTileSize);
            glTranslatef(dx, dy, 0.0f);
        }
    }
}

// Gives a paint texture its full storage again (texels undefined, as at start-up) when a race left
// it with one texel.
void EnsurePaintStorage(GLuint texture, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    if (width != kCarPaintWidth)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kCarPaintWidth, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

void ReleasePaintStorage()
{
    for (int slot = 0; slot < kCarPaintSlots; ++slot)
        for (const GLuint texture : {carPaintTextures[slot], carPaintTextures2[slot]}) {
            if (texture == 0) continue;
            glBindTexture(GL_TEXTURE_2D, texture);
            // One texel, not none: the driver keeps the old storage for an image of no texels.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void RepaintCarTextures(int32_t slot, float red, float green, float blue)
{
    // Paint textures exist for the race slots only; a slot that never held a car has nothing to paint.
    if (slot < 0 || slot >= kCarPaintSlots) return;
    if (carSlotModel[slot] < 0 || carBodyModels[slot] == nullptr) return;
    if (carPaintTextures[slot] == 0 || carPaintTextures2[slot] == 0) return;

    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    EnsurePaintStorage(carPaintTextures[slot], kCarPaintHeight);
    EnsurePaintStorage(carPaintTextures2[slot], kCarPaintHeight2);

    glFinish();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, kPaintTileSize, 0.0, kPaintTileSize, -1.0, 1.0);
    glViewport(0, 0, kPaintTileSize, kPaintTileSize);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);

    ComposeTiles({carPaintTextures[slot], kCarPaintHeight, FirstMaterialTexture(carBodyModels[slot]),
                  TextureName(carPaintLayersA[slot]), true},
                 red, green, blue);
    ComposeTiles({carPaintTextures2[slot], kCarPaintHeight2, FirstMaterialTexture(carSecondPaintModels[slot]),
                  TextureName(carPaintLayersB[slot]), false},
                 red, green, blue);

    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(static_cast<GLuint>(program));
    const DisplayMode size = RaceFrameSize();
    SetViewportAndProjection(size.width, size.height);
    glFinish();
}
