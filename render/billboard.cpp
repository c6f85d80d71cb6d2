// Camera-facing quads standing on one corner.
#include "render/billboard.h"
#include "render/markers.h"

#include <epoxy/gl.h>

#include "shell/vecmath.h"

// A billboard is an oriented quad whose three half sizes are all s, so the corner maths is left to
// OrientedQuadCorners. The corners go out in index order, each with its texture coordinate set
// before its vertex, because glVertex takes whichever coordinate is current at that moment.
void BillboardQuadCorners(float ex, float ey, float ez, float px, float py, float pz, float s,
                          double corners[4][3])
{
    OrientedQuadCorners(ex, ey, ez, px, py, pz, s, s, s, corners);
}

namespace {

void EmitCorners(const double corners[4][3])
{
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(texCoords[i][0], texCoords[i][1]);
        glVertex3d(corners[i][0], corners[i][1], corners[i][2]);
    }
}

}  // namespace

void EmitBillboardQuad(float ex, float ey, float ez, float px, float py, float pz, float s)
{
    double corners[4][3];
    BillboardQuadCorners(ex, ey, ez, px, py, pz, s, corners);
    EmitCorners(corners);
}

void DrawBillboardQuad(float ex, float ey, float ez, float px, float py, float pz, float s)
{
    glBegin(GL_QUADS);
    EmitBillboardQuad(ex, ey, ez, px, py, pz, s);
    glEnd();
}

