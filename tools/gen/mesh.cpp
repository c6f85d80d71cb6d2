// Mesh building for the data generator.
#include "tools/gen/mesh.h"

#include <map>
#include <tuple>

namespace gen {

// Collects triangles into named groups and turns them into the two output forms. Callers add a
// material, then a group that refers to it, then shapes by the returned group index; the shape
// methods do not check that index. Quads and boxes all end up as plain triangles with their own
// normals and texture coordinates. WriteModel sends a whole mesh through ToMs3d, which shares
// vertices, while ToQtTriangle converts a single triangle and adds tangents.
int Mesh::AddMaterial(const std::string& name, const std::string& texture, const std::string& alphaMap)
{
    vtw::Ms3dMaterial m;
    m.name = name;
    m.texture = texture;
    m.alphaMap = alphaMap;
    materials.push_back(m);
    return int(materials.size()) - 1;
}

// The three vectors grow together, so one index finds a group's name, material and triangles. The
// material index is stored unchecked.
int Mesh::AddGroup(const std::string& name, int material)
{
    groupNames.push_back(name);
    groupMaterial.push_back(material);
    groups.emplace_back();
    return int(groups.size()) - 1;
}

void Mesh::AddTri(int g, V3 a, V3 b, V3 c, UV ua, UV ub, UV uc)
{
    Tri t;
    t.p[0] = a;
    t.p[1] = b;
    t.p[2] = c;
    // A triangle without area has a zero cross product, for which Normalize returns straight up
    // instead of dividing by zero.
    V3 n = Normalize(Cross(b - a, c - a));
    t.n[0] = t.n[1] = t.n[2] = n;
    t.uv[0] = ua;
    t.uv[1] = ub;
    t.uv[2] = uc;
    groups[g].push_back(t);
}

void Mesh::AddQuad(int g, V3 a, V3 b, V3 c, V3 d, UV ua, UV ub, UV uc, UV ud)
{
    // The cross products are summed before normalising, so the larger half weighs more when the
    // corners are not in one plane. Sharing the result avoids a shading crease along the a-c
    // diagonal.
    V3 n = Normalize(Cross(b - a, c - a) + Cross(c - a, d - a));
    Tri t1, t2;
    t1.p[0] = a, t1.p[1] = b, t1.p[2] = c;
    t1.uv[0] = ua, t1.uv[1] = ub, t1.uv[2] = uc;
    t2.p[0] = a, t2.p[1] = c, t2.p[2] = d;
    t2.uv[0] = ua, t2.uv[1] = uc, t2.uv[2] = ud;
    for (int i = 0; i < 3; ++i)
        t1.n[i] = t2.n[i] = n;
    groups[g].push_back(t1);
    groups[g].push_back(t2);
}

void Mesh::AddBox(int g, V3 c, V3 size, UvRect r, float yaw, bool bottom)
{
    const float hx = size.x / 2, hy = size.y / 2, hz = size.z / 2;
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    // Yaw turns +x toward -z (the game's heading rule: a rotation about +y).
    auto P = [&](float x, float y, float z) {
        // The rotation acts on offsets from the centre, so the box turns in place. A quarter turn
        // takes the offset (1, 0, 0) to (0, 0, -1).
        return V3{c.x + x * cy + z * sy, c.y + y, c.z - x * sy + z * cy};
    };
    UV a{r.s0, r.t0}, b{r.s1, r.t0}, d{r.s1, r.t1}, e{r.s0, r.t1};
    // +x face, -x face, +z, -z, top, bottom: corners counter-clockwise from outside, bottom edge first.
    AddQuad(g, P(hx, -hy, hz), P(hx, -hy, -hz), P(hx, hy, -hz), P(hx, hy, hz), a, b, d, e);
    AddQuad(g, P(-hx, -hy, -hz), P(-hx, -hy, hz), P(-hx, hy, hz), P(-hx, hy, -hz), a, b, d, e);
    AddQuad(g, P(-hx, -hy, hz), P(hx, -hy, hz), P(hx, hy, hz), P(-hx, hy, hz), a, b, d, e);
    AddQuad(g, P(hx, -hy, -hz), P(-hx, -hy, -hz), P(-hx, hy, -hz), P(hx, hy, -hz), a, b, d, e);
    AddQuad(g, P(-hx, hy, hz), P(hx, hy, hz), P(hx, hy, -hz), P(-hx, hy, -hz), a, b, d, e);
    if (bottom)
        AddQuad(g, P(-hx, -hy, -hz), P(hx, -hy, -hz), P(hx, -hy, hz), P(-hx, -hy, hz), a, b, d, e);
}

bool ToMs3d(const Mesh& mesh, vtw::Ms3dModelData& out)
{
    // Clears whatever the caller's object held. When a limit is hit later, it is left partly
    // filled, so use it only after a true result.
    out = vtw::Ms3dModelData{};
    // One index serves the whole mesh, so groups share vertices too. Positions must match exactly;
    // normals and texture coordinates stay with the triangle corners, so sharing does not smooth
    // edges.
    std::map<std::tuple<float, float, float>, uint16_t> index;
    out.materials = mesh.materials;
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        vtw::Ms3dGroup group;
        group.name = mesh.groupNames[g];
        group.materialIndex = int8_t(mesh.groupMaterial[g]);
        for (const Tri& t : mesh.groups[g]) {
            // Indices are 16-bit: at most 65535 triangles are accepted, the last with index 65534.
            // Vertices have the same limit.
            if (out.triangles.size() >= 65535)
                return false;
            vtw::Ms3dTriangle mt;
            for (int c = 0; c < 3; ++c) {
                auto key = std::make_tuple(t.p[c].x, t.p[c].y, t.p[c].z);
                auto it = index.find(key);
                if (it == index.end()) {
                    if (out.vertices.size() >= 65535)
                        return false;
                    vtw::Ms3dVertex v;
                    v.x = t.p[c].x;
                    v.y = t.p[c].y;
                    v.z = t.p[c].z;
                    // The size is read before the push, so it is the index the new vertex is about
                    // to get; triangles below follow the same order.
                    it = index.emplace(key, uint16_t(out.vertices.size())).first;
                    out.vertices.push_back(v);
                }
                mt.vertexIndices[c] = it->second;
                mt.normals[c][0] = t.n[c].x;
                mt.normals[c][1] = t.n[c].y;
                mt.normals[c][2] = t.n[c].z;
                mt.s[c] = t.uv[c].s;
                mt.t[c] = 1.0f - t.uv[c].t;  // the file counts t from the top of the image
            }
            mt.groupIndex = uint8_t(g);
            group.triangleIndices.push_back(uint16_t(out.triangles.size()));
            out.triangles.push_back(mt);
        }
        out.groups.push_back(group);
    }
    return true;
}

bool WriteModel(const std::string& path, const Mesh& mesh)
{
    vtw::Ms3dModelData data;
    if (!ToMs3d(mesh, data))
        return false;
    vtw::Bytes bytes = vtw::EncodeMs3d(data);
    // An empty encoding counts as failure, and no file is written for it.
    return !bytes.empty() && vtw::WriteFileBytes(path, bytes);
}

static V3 Perpendicular(V3 n, V3 v)
{
    // Takes away the part of v along n, which needs n to be of unit length.
    V3 p = v - n * Dot(n, v);
    // v was almost parallel to n. The 0.9 test picks an axis well away from n, so the second
    // projection cannot vanish as well.
    if (Length(p) < 1e-6f) {
        // Any direction across the normal.
        V3 axis = std::fabs(n.x) < 0.9f ? V3{1, 0, 0} : V3{0, 0, 1};
        p = axis - n * Dot(n, axis);
    }
    return Normalize(p);
}

void TriangleTangents(const Tri& t, V3 tangent[3], V3 binormal[3])
{
    float tan[3], bin[3];
    const float* P[3][3] = {{&t.p[0].x, &t.p[0].y, &t.p[0].z},
                            {&t.p[1].x, &t.p[1].y, &t.p[1].z},
                            {&t.p[2].x, &t.p[2].y, &t.p[2].z}};
    for (int a = 0; a < 3; ++a) {
        // For one position axis, the edges in (position, s, t) space span a plane whose normal
        // gives the slopes: -c.y / c.x is the position change per s and -c.z / c.x per t. Edges
        // (2, 1, 0) and (0, 0, 1) give c = (1, -2, 0), so a slope of 2 along s.
        V3 e1{*P[1][a] - *P[0][a], t.uv[1].s - t.uv[0].s, t.uv[1].t - t.uv[0].t};
        V3 e2{*P[2][a] - *P[0][a], t.uv[2].s - t.uv[0].s, t.uv[2].t - t.uv[0].t};
        V3 c = Cross(e1, e2);
        float cx = std::fabs(c.x) > 1e-12f ? c.x : 1e-12f;
        tan[a] = -c.y / cx;
        bin[a] = -c.z / cx;
    }
    V3 T = Normalize({tan[0], tan[1], tan[2]});
    V3 B = Normalize({bin[0], bin[1], bin[2]});
    for (int i = 0; i < 3; ++i) {
        tangent[i] = Perpendicular(t.n[i], T);
        binormal[i] = Perpendicular(t.n[i], B);
    }
}

// Each corner carries its full data, with no shared vertices, and t is copied as drawn, not
// flipped as in ToMs3d.
vtw::QtTriangle ToQtTriangle(const Tri& t)
{
    V3 tg[3], bn[3];
    TriangleTangents(t, tg, bn);
    vtw::QtTriangle q;
    for (int c = 0; c < 3; ++c) {
        vtw::QtCorner& k = q.corners[c];
        k.normal[0] = t.n[c].x, k.normal[1] = t.n[c].y, k.normal[2] = t.n[c].z;
        k.tangent[0] = tg[c].x, k.tangent[1] = tg[c].y, k.tangent[2] = tg[c].z;
        k.binormal[0] = bn[c].x, k.binormal[1] = bn[c].y, k.binormal[2] = bn[c].z;
        k.s = t.uv[c].s;
        k.t = t.uv[c].t;
        k.position[0] = t.p[c].x, k.position[1] = t.p[c].y, k.position[2] = t.p[c].z;
    }
    return q;
}

}  // namespace gen
