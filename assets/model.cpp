// The model class: MilkShape 3D reading, material textures, tangents and light points.
#include "assets/model.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/texture.h"
#include "shell/settings.h"
#include "shell/vecmath.h"

// Turns the bytes of a MilkShape 3D file into a Model that owns its arrays, then derives textures,
// tangent frames and light points from them. Load reads the file and DecodeMs3d builds everything
// in local owners, handing it over after the last check, so a failed load leaves the model empty.
// The later passes index the arrays without range checks, relying on what the decoder has
// verified. ComputeTangents and CollectLightPoints need the triangles, so they belong between
// loading and ReleaseMesh. Light points go into the globals below, and each collection replaces
// the previous one.
LightPoint lightPoints[kMaxLightPoints];
int lightPointCount = 0;
int extraLightPointCount = 0;
LampUniformLocations lampUniforms;

namespace {

constexpr char kMs3dId[10] = {'M', 'S', '3', 'D', '0', '0', '0', '0', '0', '0'};
constexpr size_t kVertexRecordSize = 15;
constexpr size_t kTriangleRecordSize = 70;
constexpr size_t kMaterialRecordSize = 361;
constexpr size_t kGroupNameSize = 32;
constexpr size_t kMinGroupRecordSize = 1 + kGroupNameSize + 2 + 1;  // a group without triangles

// Bounded little-endian reader: every read past the end fails and leaves `ok` false.
struct Cursor {
    const uint8_t* p;
    size_t left;
    bool ok = true;

    // Failure is sticky: after one short read every later one fails too, even for 0 bytes, so a
    // caller may make several reads and test ok once. Comparing n with left before moving p keeps
    // the pointer inside the buffer. The result points into the caller's bytes, which must outlive
    // its use.
    const uint8_t* Take(size_t n) {
        if (!ok || n > left) {
            ok = false;
            return nullptr;
        }
        const uint8_t* at = p;
        p += n;
        left -= n;
        return at;
    }
    // A failed read gives 0, which is also a valid count, so the caller has to look at ok to tell
    // the two apart.
    uint16_t U16() {
        const uint8_t* b = Take(2);
        return b ? uint16_t(b[0] | (b[1] << 8)) : 0;
    }
    int8_t I8() {
        const uint8_t* b = Take(1);
        return b ? int8_t(b[0]) : 0;
    }
};

// Each byte is widened to uint32_t before its shift, since shifting a byte of 128 or more by 24
// would run into the sign bit of a plain int.
int32_t LoadI32(const uint8_t* b) {
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}
uint16_t LoadU16(const uint8_t* b) { return uint16_t(b[0] | (b[1] << 8)); }
// The bits are assembled as an integer first, so the result doesn't depend on the host's byte
// order or on the alignment of b.
float LoadF32(const uint8_t* b) {
    const uint32_t bits = uint32_t(LoadI32(b));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A name field copied up to its zero, cut at the field's end when it has none.
char* CopyName(const uint8_t* field, size_t fieldSize) {
    size_t length = 0;
    while (length < fieldSize && field[length] != 0) ++length;
    // One byte more than the name, so a 128-byte field without a zero gives an array of 129. The
    // caller owns it and frees it with delete[].
    char* text = new char[length + 1];
    std::memcpy(text, field, length);
    text[length] = 0;
    return text;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 Normalized(Vec3 v) {
    v.Normalize();
    return v;
}

// Any unit vector perpendicular to n (n need not be unit); (1, 0, 0) when n itself is unusable.
Vec3 AnyPerpendicular(const Vec3& n) {
    // Crossing with the axis where n is smallest keeps the product away from zero. For n = (0, 0,
    // 5) the pick is (1, 0, 0), the product (0, 5, 0) and the result (0, 1, 0).
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const Vec3 pick = (ax <= ay && ax <= az) ? Vec3(1, 0, 0) : (ay <= az ? Vec3(0, 1, 0) : Vec3(0, 0, 1));
    const Vec3 p = Normalized(Vec3Cross(n, pick));
    // The length test catches a product that stayed near zero, as for a zero n, and Finite catches
    // NaN or infinity. Both end in the fixed axis.
    return Finite(p) && p.Length() > 0.5f ? p : Vec3(1, 0, 0);
}

GLuint LoadMaterialTexture(const char* directory, const char* name) {
    switch (TextureLoaderFor(name)) {
    case TextureLoaderKind::None:
        return 0;
    case TextureLoaderKind::Tga:
        return LoadTgaTexture((std::string(directory) + name).c_str(), textureCompression != 0);
    case TextureLoaderKind::Bmp:
        return LoadBmpTexture((std::string(directory) + name).c_str());
    }
    return 0;
}

}  // namespace

Model::Model()
    : tangents(nullptr), binormals(nullptr), groupCount(0), groups(nullptr), materialCount(0),
      materials(nullptr), triangleCount(0), triangles(nullptr), vertexCount(0), vertices(nullptr),
      tangentCount(0) {}

Model::~Model() { Free(); }

// ReleaseMesh has to run first: it walks groups and uses groupCount, which are deleted and cleared
// further down. The nulls and zeros left at the end make a repeated call harmless, such as the
// destructor's after an explicit Free. Deleting textures and display lists needs a GL context that
// holds them.
void Model::Free() {
    ReleaseMesh();
    for (int i = 0; i < materialCount; ++i) {
        ModelMaterial& m = materials[i];
        if (m.texture != 0) glDeleteTextures(1, &m.texture);
        if (m.alphaMap != 0) glDeleteTextures(1, &m.alphaMap);
        delete[] m.textureFile;
        delete[] m.alphaMapFile;
    }
    delete[] groups;
    delete[] materials;
    groups = nullptr;
    materials = nullptr;
    groupCount = materialCount = 0;
}

void Model::ReleaseMesh() {
    ReleaseDrawLists();
    // The groups themselves stay, with their material index, but with a triangle count of 0, so
    // loops over their triangles do nothing instead of touching the deleted arrays.
    for (int i = 0; i < groupCount; ++i) {
        delete[] groups[i].triangleIndices;
        groups[i].triangleIndices = nullptr;
        groups[i].triangleCount = 0;
    }
    delete[] triangles;
    delete[] vertices;
    delete[] tangents;
    delete[] binormals;
    triangles = nullptr;
    vertices = nullptr;
    tangents = nullptr;
    binormals = nullptr;
    triangleCount = vertexCount = tangentCount = 0;
    drawListTangents = 0;
    // Bounds recognises its cached box by the address of the vertex array. A later load may be
    // given the same address again, so a pointer kept here could bring back the old mesh's box.
    boundsOf = nullptr;
}

Ms3dModel::Ms3dModel() {}

Ms3dModel::~Ms3dModel() {}

bool Ms3dModel::Load(const char* path) {
    std::vector<uint8_t> bytes;
    // DecodeMs3d empties the model itself, but it isn't reached when the read fails, so the
    // previous mesh has to be dropped here.
    if (!ReadFileBytes(path, bytes)) {
        Free();
        return false;
    }
    return DecodeMs3d(bytes.data(), bytes.size(), *this);
}

// Reads the sections in file order: header, vertices, triangles, groups, materials. The order
// matters for the checks too, as triangles are tested against the vertex count and group lists
// against the triangle count. Until the end everything belongs to local smart pointers, so any
// early return frees it and leaves the model as Free left it.
bool DecodeMs3d(const uint8_t* data, size_t size, Model& model) {
    model.Free();
    if (!data) return false;
    Cursor in{data, size};
    const uint8_t* id = in.Take(sizeof kMs3dId);
    const uint8_t* version = in.Take(4);
    // ok is tested first because id and version are null when the header is cut short.
    if (!in.ok || std::memcmp(id, kMs3dId, sizeof kMs3dId) != 0) return false;
    const int32_t v = LoadI32(version);
    if (v != 3 && v != 4) return false;

    // Vertices.
    const int vertexCount = in.U16();
    const uint8_t* vertexBytes = in.Take(size_t(vertexCount) * kVertexRecordSize);
    if (!in.ok) return false;
    std::unique_ptr<ModelVertex[]> vertices(new ModelVertex[size_t(vertexCount)]);
    for (int i = 0; i < vertexCount; ++i) {
        // Of the 15 bytes, 1 to 12 hold the three floats and 13 the bone; bytes 0 and 14 are not
        // used.
        const uint8_t* r = vertexBytes + size_t(i) * kVertexRecordSize;
        vertices[i].boneId = int8_t(r[13]);
        vertices[i].x = LoadF32(r + 1);
        vertices[i].y = LoadF32(r + 5);
        vertices[i].z = LoadF32(r + 9);
    }

    // Triangles.
    const int triangleCount = in.U16();
    const uint8_t* triangleBytes = in.Take(size_t(triangleCount) * kTriangleRecordSize);
    if (!in.ok) return false;
    std::unique_ptr<ModelTriangle[]> triangles(new ModelTriangle[size_t(triangleCount)]);
    for (int i = 0; i < triangleCount; ++i) {
        // Offsets in the 70-byte record: vertex indices at 2, nine normal floats at 8, three s at
        // 44 and three t at 56. The z of corner 1's normal, for example, is at 8 + 12 + 8 = 28.
        const uint8_t* r = triangleBytes + size_t(i) * kTriangleRecordSize;
        ModelTriangle& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            t.vertexIndices[k] = LoadU16(r + 2 + 2 * k);
            // One bad index rejects the whole file, which is what lets the drawing and tangent
            // code index vertices unchecked.
            if (t.vertexIndices[k] >= vertexCount) return false;
            for (int a = 0; a < 3; ++a) t.vertexNormals[k][a] = LoadF32(r + 8 + 12 * k + 4 * a);
            t.s[k] = LoadF32(r + 44 + 4 * k);
            // Flips the vertical texture direction: 0.25 in the file becomes 0.75.
            t.t[k] = 1.0f - LoadF32(r + 56 + 4 * k);
        }
    }

    // Groups: flags, name, triangle list, material index.
    const int groupCount = in.U16();
    // The smallest group takes 1 + 32 + 2 + 1 = 36 bytes, so 3 groups with 100 bytes left fail
    // here (108 needed), before anything is allocated for them.
    if (!in.ok || size_t(groupCount) * kMinGroupRecordSize > in.left) return false;
    std::unique_ptr<ModelGroup[]> groups(new ModelGroup[size_t(groupCount)]());
    std::vector<std::unique_ptr<int32_t[]>> groupIndices(static_cast<size_t>(groupCount));
    for (int g = 0; g < groupCount; ++g) {
        in.Take(1 + kGroupNameSize);
        const int n = in.U16();
        const uint8_t* indexBytes = in.Take(size_t(n) * 2);
        // A signed byte: 255 reads as -1 and 200 as -56. The hand-over below turns values under -1
        // into -1.
        const int8_t materialIndex = in.I8();
        if (!in.ok) return false;
        // Kept in groupIndices rather than in the group, whose raw pointer would not be freed if a
        // later check returned false.
        groupIndices[size_t(g)].reset(new int32_t[size_t(n)]);
        for (int i = 0; i < n; ++i) {
            const int index = LoadU16(indexBytes + 2 * size_t(i));
            if (index >= triangleCount) return false;
            groupIndices[size_t(g)][i] = index;
        }
        groups[g].materialIndex = materialIndex;
        groups[g].triangleCount = n;
    }

    // Materials.
    const int materialCount = in.U16();
    const uint8_t* materialBytes = in.Take(size_t(materialCount) * kMaterialRecordSize);
    if (!in.ok) return false;
    // The trailing () zeroes the records. LoadTextures and Free treat a nonzero texture as a GL
    // name to delete, so these fields must start at 0.
    std::unique_ptr<ModelMaterial[]> materials(new ModelMaterial[size_t(materialCount)]());
    std::vector<std::unique_ptr<char[]>> names(size_t(materialCount) * 2);
    for (int i = 0; i < materialCount; ++i) {
        // The first 32 bytes and byte 104 are skipped. The two name fields fill the end of the
        // record: 105 + 128 = 233 and 233 + 128 = 361.
        const uint8_t* r = materialBytes + size_t(i) * kMaterialRecordSize;
        ModelMaterial& m = materials[i];
        for (int c = 0; c < 4; ++c) {
            m.ambient[c] = LoadF32(r + 32 + 4 * c);
            m.diffuse[c] = LoadF32(r + 48 + 4 * c);
            m.specular[c] = LoadF32(r + 64 + 4 * c);
            m.emissive[c] = LoadF32(r + 80 + 4 * c);
        }
        m.shininess = LoadF32(r + 96);
        m.transparency = LoadF32(r + 100);
        names[size_t(i) * 2].reset(CopyName(r + 105, kMs3dNameLength));
        names[size_t(i) * 2 + 1].reset(CopyName(r + 233, kMs3dNameLength));
    }

    // Everything checked: hand the arrays to the model. A material index that names no material
    // means no material.
    for (int g = 0; g < groupCount; ++g) {
        if (groups[g].materialIndex < -1 || groups[g].materialIndex >= materialCount) groups[g].materialIndex = -1;
        groups[g].triangleIndices = groupIndices[size_t(g)].release();
    }
    for (int i = 0; i < materialCount; ++i) {
        materials[i].textureFile = names[size_t(i) * 2].release();
        materials[i].alphaMapFile = names[size_t(i) * 2 + 1].release();
    }
    // Nothing from the first release() onward allocates or can fail, so the model never ends up
    // half filled.
    model.vertexCount = vertexCount;
    model.vertices = vertices.release();
    model.triangleCount = triangleCount;
    model.triangles = triangles.release();
    model.groupCount = groupCount;
    model.groups = groups.release();
    model.materialCount = materialCount;
    model.materials = materials.release();
    return true;
}

// The match is case-sensitive and may sit anywhere in the name: "wall.tga" gives Tga, "wall.TGA"
// gives Bmp.
TextureLoaderKind TextureLoaderFor(const char* name) {
    if (!name || !*name) return TextureLoaderKind::None;
    return std::strstr(name, ".tga") ? TextureLoaderKind::Tga : TextureLoaderKind::Bmp;
}

void Model::LoadTextures(const char* directory) {
    if (!directory) directory = "";
    for (int i = 0; i < materialCount; ++i) {
        ModelMaterial& m = materials[i];
        // Old textures go first, so calling this again with another folder doesn't leak the
        // earlier ones.
        if (m.texture != 0) glDeleteTextures(1, &m.texture);
        if (m.alphaMap != 0) glDeleteTextures(1, &m.alphaMap);
        m.texture = LoadMaterialTexture(directory, m.textureFile);
        m.alphaMap = LoadMaterialTexture(directory, m.alphaMapFile);
    }
}

// Projects p onto the line from a to b and clamps to the ends. With a = (0, 0, 0), b = (10, 0, 0)
// and p = (3, 4, 0), q is 3 and the result (3, 0, 0); with p.x = -2 it is a. When a equals b, the
// division 0/0 makes u NaN, both comparisons are false and the result is NaN, which
// ComputeTangents detects with Finite.
Vec3 ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 d = b.Subtract(a);
    const float length = d.Length();
    const Vec3 u(d.x / length, d.y / length, d.z / length);
    const float q = Vec3Dot(p.Subtract(a), u);
    if (q < 0.0f) return a;
    if (q > length) return b;
    return Vec3(a.x + q * u.x, a.y + q * u.y, a.z + q * u.z);
}

// Removes from v its part along axis, using the segment from axis to -axis as the line. With axis
// (0, 1, 0) and v (0.6, 0.8, 0) the closest point is (0, 0.8, 0), leaving (0.6, 0, 0), which
// normalises to (1, 0, 0). Beyond the segment's ends the point is clamped, so the result is
// perpendicular only while v's part along axis is no longer than axis.
Vec3 PerpendicularDirection(Vec3 axis, Vec3 v) {
    return Normalized(v.Subtract(ClosestPointOnSegment(axis, axis.Negated(), v)));
}

// Entries follow the group lists rather than the triangle array, so a triangle listed twice gets
// two sets. SendGroup walks the same order with its own running corner, so both loops must change
// together. A model without listed triangles ends with null arrays and a count of 0.
void Model::ComputeTangents() {
    delete[] tangents;
    delete[] binormals;
    tangents = binormals = nullptr;
    tangentCount = 0;
    int corners = 0;
    for (int g = 0; g < groupCount; ++g) corners += 3 * groups[g].triangleCount;
    if (corners == 0) return;
    tangents = new Vec3[size_t(corners)];
    binormals = new Vec3[size_t(corners)];
    tangentCount = corners;

    // First pass: one tangent and binormal per triangle from its texture mapping.
    int corner = 0;
    for (int g = 0; g < groupCount; ++g) {
        for (int i = 0; i < groups[g].triangleCount; ++i, corner += 3) {
            const ModelTriangle& tri = triangles[groups[g].triangleIndices[i]];
            const ModelVertex* v[3] = {&vertices[tri.vertexIndices[0]], &vertices[tri.vertexIndices[1]],
                                       &vertices[tri.vertexIndices[2]]};
            float tangent[3], binormal[3];
            // For one coordinate, the points (position, s, t) span a plane with normal c, so
            // position changes by -c.y / c.x per unit of s and by -c.z / c.x per unit of t. With
            // positions 0, 2, 0 and (s, t) of (0, 0), (1, 0), (0, 1), c is (1, -2, 0), giving a
            // tangent component of 2 and a binormal component of 0. c.x is the same for all three
            // coordinates and is 0 when the mapping has no area.
            for (int a = 0; a < 3; ++a) {
                const float p0 = a == 0 ? v[0]->x : a == 1 ? v[0]->y : v[0]->z;
                const float p1 = a == 0 ? v[1]->x : a == 1 ? v[1]->y : v[1]->z;
                const float p2 = a == 0 ? v[2]->x : a == 1 ? v[2]->y : v[2]->z;
                const Vec3 e1(p1 - p0, tri.s[1] - tri.s[0], tri.t[1] - tri.t[0]);
                const Vec3 e2(p2 - p0, tri.s[2] - tri.s[0], tri.t[2] - tri.t[0]);
                const Vec3 c = Vec3Cross(e1, e2);
                tangent[a] = -c.y / c.x;
                binormal[a] = -c.z / c.x;
            }
            const Vec3 t = Normalized(Vec3(tangent[0], tangent[1], tangent[2]));
            const Vec3 b = Normalized(Vec3(binormal[0], binormal[1], binormal[2]));
            for (int k = 0; k < 3; ++k) {
                tangents[corner + k] = t;
                binormals[corner + k] = b;
            }
        }
    }

    // Second pass: per corner, perpendicular to the corner's normal. Degenerate mapping (no usable
    // direction) falls back to any perpendicular pair, so every entry is a finite unit vector.
    corner = 0;
    for (int g = 0; g < groupCount; ++g) {
        for (int i = 0; i < groups[g].triangleCount; ++i) {
            const ModelTriangle& tri = triangles[groups[g].triangleIndices[i]];
            for (int k = 0; k < 3; ++k, ++corner) {
                const Vec3 n(tri.vertexNormals[k][0], tri.vertexNormals[k][1], tri.vertexNormals[k][2]);
                Vec3 t = PerpendicularDirection(n, tangents[corner]);
                Vec3 b = PerpendicularDirection(n, binormals[corner]);
                // The order matters: t is rebuilt from b while b is usable, otherwise from the
                // normal alone, and is finite after the next line. Only then may b be derived from
                // t.
                if (!Finite(t)) t = Finite(b) ? Normalized(Vec3Cross(b, n)) : AnyPerpendicular(n);
                if (!Finite(t)) t = AnyPerpendicular(n);
                if (!Finite(b)) b = Normalized(Vec3Cross(n, t));
                if (!Finite(b)) b = AnyPerpendicular(t);
                tangents[corner] = t;
                binormals[corner] = b;
            }
        }
    }
}

// Stops at kMaxLightPoints over all groups together. With 790 triangles in group 0 and 30 in group
// 1, the counts become 790 and 10, and the extra points start at lightPoints[790]. Entries past
// the two counts keep old values, so readers must go by the counts.
void Model::CollectLightPoints() {
    lightPointCount = 0;
    extraLightPointCount = 0;
    int stored = 0;
    for (int g = 0; g < groupCount && stored < kMaxLightPoints; ++g) {
        const ModelGroup& group = groups[g];
        for (int i = 0; i < group.triangleCount && stored < kMaxLightPoints; ++i) {
            const ModelTriangle& tri = triangles[group.triangleIndices[i]];
            const ModelVertex& a = vertices[tri.vertexIndices[0]];
            const ModelVertex& b = vertices[tri.vertexIndices[1]];
            const ModelVertex& c = vertices[tri.vertexIndices[2]];
            LightPoint& p = lightPoints[stored++];
            p.x = (a.x + b.x + c.x) * 0.33333f;
            p.y = (a.y + b.y + c.y) * 0.33333f;
            p.z = (a.z + b.z + c.z) * 0.33333f;
            p.distanceSq = 0.0f;
            p.angle = 0.0f;
            if (g == 0) ++lightPointCount;
            else ++extraLightPointCount;
        }
    }
}
