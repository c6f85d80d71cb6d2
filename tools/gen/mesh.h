// Mesh building for the data generator: triangles in groups, boxes and quads, export to .sbm and qt.qt.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "tools/writers.h"

namespace gen {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Normalize(V3 a)
{
    float l = Length(a);
    return l > 1e-12f ? a * (1.0f / l) : V3{0, 1, 0};
}

struct UV {
    float s = 0, t = 0;  // t as drawn: 0 is the bottom of the image
};

struct Tri {
    V3 p[3];
    V3 n[3];
    UV uv[3];
};

// A rectangle of a texture (an atlas cell), in drawn coordinates.
struct UvRect {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

struct Mesh {
    std::vector<std::string> groupNames;
    std::vector<int> groupMaterial;
    std::vector<std::vector<Tri>> groups;
    std::vector<vtw::Ms3dMaterial> materials;

    int AddMaterial(const std::string& name, const std::string& texture, const std::string& alphaMap);
    int AddGroup(const std::string& name, int material);

    void AddTri(int g, V3 a, V3 b, V3 c, UV ua, UV ub, UV uc);
    // Corners counter-clockwise seen from the front; uv per corner.
    void AddQuad(int g, V3 a, V3 b, V3 c, V3 d, UV ua, UV ub, UV uc, UV ud);
    // Axis-aligned box (before the optional yaw about its centre), faces outward, each face mapped
    // once onto the rect; bottom = false leaves the face that looks down out.
    void AddBox(int g, V3 centre, V3 size, UvRect rect, float yaw = 0.0f, bool bottom = true);
};

// Exports with vertices shared by equal positions. Returns false when a count does not fit the format.
bool ToMs3d(const Mesh& mesh, vtw::Ms3dModelData& out);
bool WriteModel(const std::string& path, const Mesh& mesh);

// The game's tangent rule, then each corner's tangent and binormal made perpendicular to its normal.
void TriangleTangents(const Tri& t, V3 tangent[3], V3 binormal[3]);
vtw::QtTriangle ToQtTriangle(const Tri& t);

}  // namespace gen
