/*
 * Issues the GL calls directly and leaves colour, blending and view to the caller, who binds a
 * texture before drawing a quad with it.
 */
#include "hud/draw2d.h"

#include <epoxy/gl.h>

#include "assets/texture.h"

void BindTableTexture(int32_t entry)
{
    // The range test must come before the table is read.
    const int name = entry >= 0 && entry < kTextureTableSize ? textureTable[entry].glName : -1;
    glBindTexture(GL_TEXTURE_2D, name > 0 ? GLuint(name) : 0u);
}

void DrawTexturedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(u0, v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, v0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, v1);
    glVertex2f(x0, y1);
    glEnd();
}
