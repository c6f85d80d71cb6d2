// Tangents, light points, the texture loader chosen by name and the extension test.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/model.h"
#include "image_files.h"
#include "shell/vecmath.h"

using namespace testfiles;

namespace {

// Checks the model's geometry maths and two string rules, none of which needs a GL context. Models
// start as an Ms3dFile, become bytes through Ms3d and are decoded here, so ComputeTangents and
// CollectLightPoints work on data that came through the real decoder and must be called after it.
// Tangents are stored in the model, one per drawn corner, while light points go to global arrays
// and counters. The remaining tests cover the choice of texture loader by name and the search of a
// GL extension list.
void LoadInto(Model& m, const Ms3dFile& f) {
    const auto bytes = Ms3d(f);
    ASSERT_TRUE(DecodeMs3d(bytes.data(), bytes.size(), m));
}

// The label and corner number go into the message, because the callers run this in loops where the
// source line alone would not tell which corner failed.
void ExpectNear(const Vec3& v, float x, float y, float z, const char* what, int corner) {
    EXPECT_NEAR(v.x, x, 1e-5f) << what << " corner " << corner;
    EXPECT_NEAR(v.y, y, 1e-5f) << what << " corner " << corner;
    EXPECT_NEAR(v.z, z, 1e-5f) << what << " corner " << corner;
}

float Dot(const Vec3& a, const float* n) { return a.x * n[0] + a.y * n[1] + a.z * n[2]; }
float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

TEST(Tangents, FollowTheTextureMappingOfAFlatQuad) {
    Ms3dModel m;
    LoadInto(m, Quad());
    m.ComputeTangents();
    // Two triangles with three corners each; corners are not shared, even where the triangles use
    // the same vertex.
    ASSERT_EQ(m.tangentCount, 6);
    for (int c = 0; c < 6; ++c) {
        ExpectNear(m.tangents[c], 1, 0, 0, "tangent", c);
        // The quad stores t = 1 at y = 0 and t = 0 at y = 1, so the binormal points against the
        // stored t, toward the top of the image.
        ExpectNear(m.binormals[c], 0, 1, 0, "binormal", c);
    }
}

TEST(Tangents, AreMadePerpendicularToEachCornerNormal) {
    Ms3dFile f = Quad();
    // Already of unit length, since 0.36 + 0.64 = 1.
    const float n[3] = {0.6f, 0, 0.8f};  // tilted toward +x
    for (auto& t : f.triangles)
        for (auto& corner : t.normals) std::copy(n, n + 3, corner);
    Ms3dModel m;
    LoadInto(m, f);
    m.ComputeTangents();
    for (int c = 0; c < m.tangentCount; ++c) {
        EXPECT_NEAR(Dot(m.tangents[c], n), 0, 1e-5f);
        EXPECT_NEAR(Length(m.tangents[c]), 1, 1e-5f);
        // Taking the part along n out of the flat tangent (1, 0, 0) leaves (0.64, 0, -0.48). Its
        // length is 0.8, so the unit vector is (0.8, 0, -0.6).
        ExpectNear(m.tangents[c], 0.8f, 0, -0.6f, "tangent", c);
        // The flat binormal has no part along n, so it stays as it was.
        ExpectNear(m.binormals[c], 0, 1, 0, "binormal", c);
    }
}

TEST(Tangents, DegenerateMappingGivesFinitePerpendicularUnitVectors) {
    struct Case {
        const char* what;
        float s, t;        // every corner gets these
        float normal[3];
    };
    // With equal coordinates at all corners the mapping has no direction and its determinant is 0;
    // dividing by it would give infinities or NaN. With the zero normal every dot product is 0, so
    // that case really tests only finite values and unit length.
    const Case cases[] = {
        {"all texture coordinates equal", 0.5f, 0.5f, {0, 0, 1}},
        {"all equal, oblique normal", 0.0f, 0.0f, {0, 0.6f, 0.8f}},
        {"all equal, zero normal", 0.3f, 0.3f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Ms3dFile f = Quad();
        for (auto& t : f.triangles)
            for (int k = 0; k < 3; ++k) {
                t.s[k] = c.s;
                t.t[k] = c.t;
                std::copy(c.normal, c.normal + 3, t.normals[k]);
            }
        Ms3dModel m;
        LoadInto(m, f);
        m.ComputeTangents();
        for (int k = 0; k < m.tangentCount; ++k) {
            for (const Vec3* v : {&m.tangents[k], &m.binormals[k]}) {
                ASSERT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) << c.what;
                EXPECT_NEAR(Length(*v), 1, 1e-5f) << c.what;
                EXPECT_NEAR(Dot(*v, c.normal), 0, 1e-5f) << c.what;
            }
        }
    }
}

TEST(Tangents, ATriangleListedInTwoGroupsGetsTwoSetsInDrawingOrder) {
    Ms3dFile f = Quad();
    f.triangles[1].s[1] = 0;  // triangle 1 mapped differently: s runs along -y here
    f.triangles[1].s[2] = -1;
    f.triangles[1].t[1] = 0;
    f.triangles[1].t[2] = 1;
    // Triangle 1 is drawn alone by the first group and again by the second, after triangle 0.
    f.groups = {{{1}, -1}, {{0, 1}, -1}};
    Ms3dModel m;
    LoadInto(m, f);
    m.ComputeTangents();
    // Three drawn triangles give 9 corners although the file holds only two. Tangents are
    // therefore indexed by drawing order and not by triangle number.
    ASSERT_EQ(m.tangentCount, 9);
    // A reference model that draws only triangle 1; its three tangents are the expected values for
    // both places where that triangle appears.
    Ms3dModel alone;
    Ms3dFile g = f;
    g.groups = {{{1}, -1}};
    LoadInto(alone, g);
    alone.ComputeTangents();
    // Corners 0-2 and 6-8 are triangle 1, corners 3-5 triangle 0 (the quad's own mapping).
    for (int k = 0; k < 3; ++k) {
        ExpectNear(m.tangents[k], alone.tangents[k].x, alone.tangents[k].y, alone.tangents[k].z, "first", k);
        ExpectNear(m.tangents[6 + k], alone.tangents[k].x, alone.tangents[k].y, alone.tangents[k].z, "again", k);
        ExpectNear(m.tangents[3 + k], 1, 0, 0, "triangle 0", k);
    }
    EXPECT_GT(std::fabs(alone.tangents[0].x - 1), 0.5f);  // the two mappings really differ
}

TEST(Tangents, PerpendicularDirectionAndClosestPoint) {
    const Vec3 a(0, 0, 0), b(2, 0, 0);
    struct Case {
        Vec3 p;
        Vec3 expected;
    };
    // The three cases are a point before a, which clamps to a, a point beyond b, which clamps to
    // b, and a point over the segment, which projects onto it at x = 0.5.
    const Case cases[] = {{{-1, 1, 0}, {0, 0, 0}}, {{3, 1, 0}, {2, 0, 0}}, {{0.5f, 4, 0}, {0.5f, 0, 0}}};
    for (const Case& c : cases) {
        const Vec3 q = ClosestPointOnSegment(a, b, c.p);
        ExpectNear(q, c.expected.x, c.expected.y, c.expected.z, "closest", 0);
    }
    // The first argument is the normal. Removing the part of (0.6, 0, 0.8) along z leaves (0.6, 0,
    // 0), which is then scaled to unit length.
    const Vec3 d = PerpendicularDirection(Vec3(0, 0, 1), Vec3(0.6f, 0, 0.8f));
    ExpectNear(d, 1, 0, 0, "perpendicular", 0);
}

namespace {

// A light model: `groupSizes[g]` triangles in group g, triangle i's centroid at (i, 2i, -i).
Ms3dFile LightModel(const std::vector<int>& groupSizes) {
    Ms3dFile f;
    // Runs on across the groups, so a centroid tells the triangle's position in the whole model
    // and not just in its group.
    uint16_t tri = 0;
    for (int size : groupSizes) {
        Ms3dGroup g;
        for (int i = 0; i < size; ++i, ++tri) {
            const float c = float(tri);
            // Each triangle gets three vertices of its own; the largest case, 900 triangles, needs
            // 2700, well within 16-bit indices.
            const uint16_t v = uint16_t(f.vertices.size());
            // The offsets cancel out: x averages (c - 1 + c + 1 + c) / 3 = c, and y averages (2c +
            // 2c + 1 + 2c - 1) / 3 = 2c.
            f.vertices.push_back({c - 1, 2 * c, -c});
            f.vertices.push_back({c + 1, 2 * c + 1, -c});
            f.vertices.push_back({c, 2 * c - 1, -c});
            Ms3dTriangle t;
            t.v[0] = v;
            t.v[1] = uint16_t(v + 1);
            t.v[2] = uint16_t(v + 2);
            f.triangles.push_back(t);
            g.triangles.push_back(tri);
        }
        f.groups.push_back(g);
    }
    return f;
}

}  // namespace

TEST(LightPoints, GroupZeroFirstThenTheOtherGroupsCappedAtTheTable) {
    struct Case {
        const char* what;
        std::vector<int> groups;
        int lights, extra;
    };
    // Group 0 fills the first count and all later groups together the second, so {2, 3, 4} gives 2
    // and 7. The table holds 800 points: after 700 lights only 100 of the 200 extras fit, and 900
    // lights are cut to 800 with no room for extras.
    const Case cases[] = {
        {"10 and 5", {10, 5}, 10, 5},
        {"three groups", {2, 3, 4}, 2, 7},
        {"700 and 200: extras cut", {700, 200}, 700, 100},
        {"900 in group 0", {900}, 800, 0},
        {"no groups", {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Stale values on purpose: the case without groups passes only if both counters are set to
        // 0.
        lightPointCount = extraLightPointCount = 123;
        Ms3dModel m;
        LoadInto(m, LightModel(c.groups));
        m.CollectLightPoints();
        EXPECT_EQ(lightPointCount, c.lights) << c.what;
        EXPECT_EQ(extraLightPointCount, c.extra) << c.what;
        // The extra points follow the lights directly in the same array, so one index covers both.
        for (int i = 0; i < c.lights + c.extra; ++i) {
            // The expected centroid is scaled by 0.99999 and not exact; at point 799 that makes x
            // about 0.008 smaller.
            ASSERT_NEAR(lightPoints[i].x, i * 0.99999f, 1e-2f) << c.what << " point " << i;
            ASSERT_NEAR(lightPoints[i].y, 2 * i * 0.99999f, 2e-2f) << c.what << " point " << i;
            ASSERT_NEAR(lightPoints[i].z, -i * 0.99999f, 1e-2f) << c.what << " point " << i;
        }
    }
}

TEST(TextureLoaderChoice, ByTheCaseSensitiveTgaSubstring) {
    struct Case {
        const char* name;
        TextureLoaderKind kind;
    };
    // The search looks anywhere in the name, so x.tga.bmp counts as a TGA, and it heeds case, so
    // car.TGA goes to the BMP loader. A null or empty name selects no loader.
    const Case cases[] = {
        {"car.tga", TextureLoaderKind::Tga},     {"car.TGA", TextureLoaderKind::Bmp},
        {"x.tga.bmp", TextureLoaderKind::Tga},   {"car.bmp", TextureLoaderKind::Bmp},
        {"car", TextureLoaderKind::Bmp},         {"", TextureLoaderKind::None},
        {nullptr, TextureLoaderKind::None},
    };
    for (const Case& c : cases) EXPECT_EQ(TextureLoaderFor(c.name), c.kind) << (c.name ? c.name : "null");
}

TEST(GlExtensions, MatchWholeNamesOnly) {
    struct Case {
        const char* list;
        bool found;
    };
    // A plain substring search would wrongly accept the longer name in the first case and the one
    // with a leading X. A match must be bounded on both sides by a space or an end of the list.
    const Case cases[] = {
        {"GL_ARB_multitexture_foo GL_X", false},
        {"GL_X GL_ARB_multitexture GL_Y", true},
        {"GL_ARB_multitexture GL_Y", true},
        {"GL_X GL_ARB_multitexture", true},
        {"GL_X GL_ARB_multitexture ", true},
        {"GL_ARB_multitextur", false},
        {"XGL_ARB_multitexture", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasGlExtension(c.list, "GL_ARB_multitexture"), c.found) << c.list;
    // A null list counts as a list without extensions.
    EXPECT_FALSE(HasGlExtension(nullptr, "GL_X"));
}
