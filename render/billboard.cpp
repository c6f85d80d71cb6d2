// Camera-facing quads standing on one corner.
#include "render/billboard.h"

#include <epoxy/gl.h>

#include "shell/vecmath.h"

void BillboardQuadCorners(float ex, float ey, float ez, float px, float py, float pz, float s,
                          double corners[4][3])
{
    const DVec3 n = DVec3Normalized((double)ex - px, (double)ey - py, (double)ez - pz);
    const DVec3 r = DVec3Cross(n, DVec3{0.0, 1.0, 0.0});
    const DVec3 u = DVec3Cross(n, r);
    const double signs[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};  // +R, -U, -R, +U
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = px + s * (signs[i][0] * r.x + signs[i][1] * u.x);
        corners[i][1] = py + s * (signs[i][0] * r.y + signs[i][1] * u.y);
        corners[i][2] = pz + s * (signs[i][0] * r.z + signs[i][1] * u.z);
    }
}

void EmitBillboardQuad(float ex, float ey, float ez, float px, float py, float pz, float s)
{
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double corners[4][3];
    BillboardQuadCorners(ex, ey, ez, px, py, pz, s, corners);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(texCoords[i][0], texCoords[i][1]);
        glVertex3d(corners[i][0], corners[i][1], corners[i][2]);
    }
}
