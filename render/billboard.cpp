// Camera-facing quads standing on one corner.
#include "render/billboard.h"

#include <epoxy/gl.h>

#include "shell/vecmath.h"

void OrientedQuadCorners(const float eye[3], const float centre[3], const float half[3], double corners[4][3])
{
    const DVec3 n = DVec3Normalized((double)eye[0] - centre[0], (double)eye[1] - centre[1], (double)eye[2] - centre[2]);
    const DVec3 r = DVec3Cross(n, DVec3{0.0, 1.0, 0.0});
    const DVec3 u = DVec3Cross(n, r);
    const double signs[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};  // +R, -U, -R, +U
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = centre[0] + half[0] * (signs[i][0] * r.x + signs[i][1] * u.x);
        corners[i][1] = centre[1] + half[1] * (signs[i][0] * r.y + signs[i][1] * u.y);
        corners[i][2] = centre[2] + half[2] * (signs[i][0] * r.z + signs[i][1] * u.z);
    }
}

void BillboardQuadCorners(float ex, float ey, float ez, float px, float py, float pz, float s,
                          double corners[4][3])
{
    const float eye[3] = {ex, ey, ez}, centre[3] = {px, py, pz}, half[3] = {s, s, s};
    OrientedQuadCorners(eye, centre, half, corners);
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

void DrawOrientedQuad(const float eye[3], const float centre[3], const float half[3])
{
    double corners[4][3];
    OrientedQuadCorners(eye, centre, half, corners);
    glBegin(GL_QUADS);
    EmitCorners(corners);
    glEnd();
}
