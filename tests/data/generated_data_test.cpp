// The generated base/ folder keeps the conventions that no loader checks: every file the game opens,
// material texture names, qt.qt against the layer models, routes on the road, lamps, objects, fonts,
// sound channels and loops, and the same bytes on every run of the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "assets/model.h"
#include "assets/quadtree.h"
#include "assets/route.h"
#include "assets/texture.h"
#include "hud/font.h"

namespace fs = std::filesystem;

namespace {

// Checks the generated data by reading it back from the build directory, partly through the game's
// own loaders and partly through small parsers kept here. The fixture changes the working
// directory first, so the relative paths in the helpers and tests resolve there, and skips the
// test when no data exists. The tests compare files with name lists, with each other and with
// numeric limits. Ground answers height queries for the route and prop tests, and ReadWav feeds
// the sound test. Route, font and quadtree loaders leave their results in globals, so each test
// calls the loader before reading them.
class GeneratedData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(chdir(VT_BUILD_DIR), 0);
        if (!fs::is_directory("base/world"))
            GTEST_SKIP() << "no generated base/ in " << VT_BUILD_DIR;
    }
};

// A failed load is recorded as a non-fatal failure and the model is still returned, so callers
// assert on the group or material count before they index into it. The caller owns the model and
// must keep it alive while raw pointers into it are in use.
std::unique_ptr<Ms3dModel> LoadModel(const std::string& path)
{
    auto m = std::make_unique<Ms3dModel>();
    EXPECT_TRUE(m->Load(path.c_str())) << path;
    return m;
}

// A failed read is not reported here. Callers have to judge by the size or the content, as ReadWav
// does with its header check.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::vector<uint8_t> b;
    ReadFileBytes(path.c_str(), b);
    return b;
}

// The format must hold exactly one int conversion. The result is cut at 95 characters, so longer
// names are built by joining pieces: "base/objects/object%d" with 12 plus "part%d.sbm" with 4
// gives base/objects/object12part4.sbm.
std::string Num(const char* format, int n)
{
    char s[96];
    std::snprintf(s, sizeof s, format, n);
    return s;
}

// Every file a start-up, a race load and the menus open, with the exact names.
std::vector<std::string> Checklist()
{
    std::vector<std::string> f = {"play.url", "base/menu.inf", "base/career.inf", "base/optica.ini", "base/font1.ini",
                                  "base/font2.ini", "base/cars/wheels/support.sbm"};
    // The numbers are padded to two digits and both ends are included, so this asks for tex00.tga
    // to tex60.tga. The .bmp set below is a separate series that stops at 50.
    for (int n = 0; n <= 60; ++n)
        f.push_back(Num("base/textures/tex%02d.tga", n));
    for (int n = 0; n <= 50; ++n)
        f.push_back(Num("base/textures/tex%02d.bmp", n));
    for (int m = 0; m <= 16; ++m)
        for (const char* part : {"car", "glass_car", "optika0", "wheel"})
            f.push_back(Num("base/cars/%d/", m) + part + ".sbm");
    for (int i = 0; i <= 3; ++i)
        for (const char* part : {"car", "glass_car", "optika"})
            f.push_back(Num("base/city/%d/", i) + part + ".sbm");
    // Only city models 0 and 1 are expected to have wheel files of their own, unlike the body,
    // glass and lamp parts, which are listed for 0 to 3.
    for (int i = 0; i <= 1; ++i)
        for (const char* part : {"wheel_front", "wheel_rear"})
            f.push_back(Num("base/city/%d/", i) + part + ".sbm");
    // The index is the object number and the value is its number of part files. Objects 12 and 13
    // have five parts and 18 and 19 have four, which makes 38 files in all. A change to an
    // object's part count must be made here too.
    const int parts[22] = {2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 1, 1, 1, 1, 4, 4, 1, 1};
    for (int t = 0; t < 22; ++t)
        for (int p = 0; p < parts[t]; ++p)
            f.push_back(Num("base/objects/object%d", t) + Num("part%d.sbm", p));
    for (const char* g : {"garage", "special", "ground", "glass_garage", "trees", "light"})
        f.push_back(std::string("base/garage/") + g + ".sbm");
    for (const char* w : {"physic", "main_road", "main_map", "main_transparency", "add_map", "add_transparency", "light"})
        f.push_back(std::string("base/world/models/") + w + ".sbm");
    f.push_back("base/world/models/qt.qt");
    // Each race number needs both a prop model and a route. The route and prop tests walk the same
    // range of 1 to 30.
    for (int r = 1; r <= 30; ++r) {
        f.push_back(Num("base/world/models/objects%d.sbm", r));
        f.push_back(Num("base/world/races/%d.ai", r));
    }
    for (const char* m : {"menu", "1", "2", "3", "4"})
        f.push_back(std::string("base/music/") + m + ".wav");
    for (const char* e : {"firepipe", "smokepipe", "smoke", "dust"})
        f.push_back(std::string("base/effects/") + e + ".eff");
    return f;
}

// The sound set: name and whether the game ever positions it (positioned ones must be mono).
std::vector<std::pair<std::string, bool>> SoundSet()
{
    // The flag becomes the expected channel count in the sound test: true means one channel, false
    // means two.
    std::vector<std::pair<std::string, bool>> s;
    for (const char* n : {"en0", "en1", "en2", "en_ot0", "en_ot1", "en_ot2", "en_city", "cr0", "cr1", "st1", "st2",
                          "point", "gear", "nitro", "wind", "friction", "siren", "signal0", "signal1", "signal2"})
        s.emplace_back(n, true);
    // Gives the sixteen names crash0_0 to crash3_3.
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 4; ++k)
            s.emplace_back(Num("crash%d_", g) + Num("%d", k), true);
    s.emplace_back("ambient", false);
    for (int m = 1; m <= 10; ++m)
        s.emplace_back(Num("menu%d", m), false);
    return s;
}

// Height of the highest physics triangle under (x, z) that is at most `below`, or -1e9 when none.
class Ground {
public:
    // Copies the corner positions, so the model is not needed after construction. Each triangle is
    // entered in every 25-unit square its x/z bounding box touches, which lets HeightAt look in a
    // single square. A triangle over x 20 to 60 and z 5 to 10 goes into squares 0, 1 and 2 along x
    // and square 0 along z.
    explicit Ground(const Model& m)
    {
        for (int i = 0; i < m.triangleCount; ++i) {
            Tri t;
            for (int c = 0; c < 3; ++c) {
                const ModelVertex& v = m.vertices[m.triangles[i].vertexIndices[c]];
                t.p[c][0] = v.x, t.p[c][1] = v.y, t.p[c][2] = v.z;
            }
            tris.push_back(t);
            float x0 = std::min({t.p[0][0], t.p[1][0], t.p[2][0]}), x1 = std::max({t.p[0][0], t.p[1][0], t.p[2][0]});
            float z0 = std::min({t.p[0][2], t.p[1][2], t.p[2][2]}), z1 = std::max({t.p[0][2], t.p[1][2], t.p[2][2]});
            for (int bx = Bucket(x0); bx <= Bucket(x1); ++bx)
                for (int bz = Bucket(z0); bz <= Bucket(z1); ++bz)
                    buckets[Key(bx, bz)].push_back(int(tris.size()) - 1);
        }
    }
    // Solves for the point's position inside each candidate triangle seen from above, then
    // interpolates the height. The `below` limit lets a caller ask for the surface under it and
    // ignore one passing overhead. With no match the result is -1e9, which fails the height
    // comparisons made by the tests.
    float HeightAt(float x, float z, float below) const
    {
        float best = -1e9f;
        auto it = buckets.find(Key(Bucket(x), Bucket(z)));
        if (it == buckets.end())
            return best;
        for (int i : it->second) {
            const Tri& t = tris[i];
            float ax = t.p[1][0] - t.p[0][0], az = t.p[1][2] - t.p[0][2];
            float bx = t.p[2][0] - t.p[0][0], bz = t.p[2][2] - t.p[0][2];
            // Twice the signed area of the triangle in the x/z plane. Dividing by it cancels the
            // sign, so the winding order does not matter. For corners (0,0,0), (10,2,0), (0,0,10)
            // and the point x 5, z 2, det is 100, u is 0.5, v is 0.2 and the height is 1.
            float det = ax * bz - az * bx;
            if (std::fabs(det) < 1e-9f)
                continue;  // a wall seen from above
            float px = x - t.p[0][0], pz = z - t.p[0][2];
            float u = (px * bz - pz * bx) / det, v = (ax * pz - az * px) / det;
            // The small tolerance keeps a point on the shared edge of two triangles from being
            // rejected by both through rounding, which would look like a hole in the road.
            if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f)
                continue;
            float y = t.p[0][1] + u * (t.p[1][1] - t.p[0][1]) + v * (t.p[2][1] - t.p[0][1]);
            if (y <= below && y > best)
                best = y;
        }
        return best;
    }

private:
    struct Tri {
        float p[3][3];
    };
    // Rounding down keeps the squares the same size across zero: -10 falls in square -1, where a
    // plain cast would put it in 0 together with +10.
    static int Bucket(float v) { return int(std::floor(v / 25.0f)); }
    // Gives distinct keys as long as b stays within 50000 of zero, including negative squares:
    // (-1, 2) becomes -99998.
    static long Key(int a, int b) { return long(a) * 100000 + b; }
    std::vector<Tri> tris;
    std::map<long, std::vector<int>> buckets;
};

// The zeros stay when no PCM format chunk was read, so a bad file shows up as a wrong bit depth.
// Samples of a stereo file are interleaved, one per channel in turn.
struct Wav {
    int channels = 0, bits = 0, rate = 0;
    std::vector<int16_t> samples;
};

// Walks the RIFF chunks instead of assuming a fixed header, so extra chunks before the samples do
// no harm. The numbers are copied byte for byte, which relies on a little-endian host.
Wav ReadWav(const std::string& path)
{
    Wav w;
    std::vector<uint8_t> b = Bytes(path);
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return w;
    // Skips the RIFF tag, the total size and the WAVE tag to reach the first chunk.
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t len;
        std::memcpy(&len, b.data() + at + 4, 4);
        // A chunk that claims more bytes than the file holds ends the walk before anything is
        // copied from it.
        if (at + 8 + len > b.size())
            break;
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && len >= 16) {
            uint16_t fmt, ch, bits;
            uint32_t rate;
            std::memcpy(&fmt, b.data() + at + 8, 2);
            std::memcpy(&ch, b.data() + at + 10, 2);
            std::memcpy(&rate, b.data() + at + 12, 4);
            std::memcpy(&bits, b.data() + at + 22, 2);
            // Format code 1 is uncompressed PCM. Any other code leaves the fields at zero, and the
            // test then fails on the bit depth.
            if (fmt == 1)
                w.channels = ch, w.bits = bits, w.rate = int(rate);
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            w.samples.resize(len / 2);
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
        }
        // RIFF chunks start at even offsets, so an odd length is followed by a padding byte: a
        // chunk of 5 bytes advances 8 + 5 + 1 = 14.
        at += 8 + len + (len & 1);
    }
    return w;
}

}  // namespace

TEST_F(GeneratedData, EveryFileTheGameOpensIsThereWithItsSize)
{
    for (const std::string& f : Checklist())
        EXPECT_TRUE(fs::is_regular_file(f) && fs::file_size(f) > 0) << f;
    for (const auto& [name, positioned] : SoundSet())
        EXPECT_TRUE(fs::is_regular_file("base/sound/" + name + ".wav")) << name;
    // These files must match to the byte, not just be non-empty. A change to the layout of one of
    // them has to be carried over to this table.
    const std::pair<const char*, uintmax_t> sizes[] = {{"base/optica.ini", 864}, {"base/menu.inf", 92},
                                                       {"base/career.inf", 2476}, {"base/effects/dust.eff", 96},
                                                       {"base/effects/smoke.eff", 96}, {"base/effects/firepipe.eff", 96},
                                                       {"base/effects/smokepipe.eff", 96}};
    for (const auto& [path, size] : sizes)
        EXPECT_EQ(fs::file_size(path), size) << path;
    // No file name carries a capital: the file system is case-sensitive.
    for (const auto& e : fs::recursive_directory_iterator("base")) {
        std::string name = e.path().filename().string();
        // Only files lying directly in a folder called shaders may have capitals in their names.
        bool shader = e.path().parent_path().filename() == "shaders";
        EXPECT_TRUE(shader || std::none_of(name.begin(), name.end(), ::isupper)) << e.path();
    }
}

TEST_F(GeneratedData, MaterialsNameTexturesBesideTheirModelAndFollowTheGroupConventions)
{
    for (const auto& e : fs::recursive_directory_iterator("base")) {
        if (e.path().extension() != ".sbm")
            continue;
        auto m = LoadModel(e.path().string());
        const bool world = e.path().parent_path() == "base/world/models";
        // World models take their textures from a sibling folder, while other models keep them in
        // their own. An empty texture name means the slot is unused and passes.
        const fs::path folder = world ? fs::path("base/world/textures") : e.path().parent_path();
        for (int i = 0; i < m->materialCount; ++i)
            for (const char* name : {m->materials[i].textureFile, m->materials[i].alphaMapFile})
                EXPECT_TRUE(!name[0] || fs::is_regular_file(folder / name)) << e.path() << " names " << name;
    }
    for (int car = 0; car <= 16; ++car) {
        SCOPED_TRACE(car);
        const std::string d = Num("base/cars/%d/", car);
        // The body is drawn bumped: every material needs both maps; so do the lamps' first material.
        for (const char* part : {"car", "optika0", "wheel", "glass_car"}) {
            auto m = LoadModel(d + part + ".sbm");
            ASSERT_GT(m->materialCount, 0) << part;
            for (int i = 0; i < m->materialCount; ++i)
                EXPECT_TRUE(m->materials[i].textureFile[0] && m->materials[i].alphaMapFile[0]) << part;
        }
        // Lamp groups: 0 head at the front (and tails), 1 brake and 2 reverse at the back, 3 housings.
        auto lamps = LoadModel(d + "optika0.sbm");
        ASSERT_GE(lamps->groupCount, 4);
        // Averages x over triangle corners, so a vertex shared by two triangles counts twice. A
        // group without triangles gives 0, which fails the checks below that the lamps lie behind
        // -2.5.
        auto meanX = [&](int g) {
            double sum = 0;
            const ModelGroup& grp = lamps->groups[g];
            for (int k = 0; k < grp.triangleCount; ++k)
                for (int c = 0; c < 3; ++c)
                    sum += lamps->vertices[lamps->triangles[grp.triangleIndices[k]].vertexIndices[c]].x;
            return grp.triangleCount ? sum / (3.0 * grp.triangleCount) : 0.0;
        };
        EXPECT_LT(meanX(1), -2.5);
        EXPECT_LT(meanX(2), -2.5);
        // Every lens (each end and side of groups 0..2) reaches outside the body's nose or tail face, else
        // the body hides it. The faces: the body's extremes at the lenses' height and above (the tail
        // pipes below stick out farther).
        float lowest = 100;
        // Finds the lowest lens corner over groups 0 to 2. Body vertices beneath that height are
        // left out when the nose and tail faces are measured.
        for (int g = 0; g < 3; ++g)
            for (int k = 0; k < lamps->groups[g].triangleCount; ++k)
                for (int c = 0; c < 3; ++c)
                    lowest = std::min(
                        lowest, lamps->vertices[lamps->triangles[lamps->groups[g].triangleIndices[k]].vertexIndices[c]].y);
        auto body = LoadModel(d + "car.sbm");
        float nose = -100, tail = 100;
        for (int v = 0; v < body->vertexCount; ++v)
            if (body->vertices[v].y >= lowest) {
                nose = std::max(nose, body->vertices[v].x);
                tail = std::min(tail, body->vertices[v].x);
            }
        for (int g = 0; g < 3; ++g) {
            // The starting values lie on the wrong side of the body, so a lens that is missing
            // altogether fails the comparison below instead of being passed over.
            float reach[2][2] = {{-100, -100}, {100, 100}};  // [front, back][+z, -z]: the outermost x
            const ModelGroup& grp = lamps->groups[g];
            for (int k = 0; k < grp.triangleCount; ++k)
                for (int c = 0; c < 3; ++c) {
                    const auto& p = lamps->vertices[lamps->triangles[grp.triangleIndices[k]].vertexIndices[c]];
                    // The comparisons act as indices: negative x picks the back row and negative z
                    // the second column. The outermost x is therefore kept separately for each
                    // corner of the car.
                    float& r = reach[p.x < 0][p.z < 0];
                    r = p.x < 0 ? std::min(r, p.x) : std::max(r, p.x);
                }
            for (int side = 0; side < 2; ++side) {
                // Group 0 has lenses at both ends, so it is checked at the nose and at the tail.
                // Groups 1 and 2 are checked at the tail only. With the tail face at -2.60, a rear
                // lens must reach beyond -2.62.
                if (g == 0) {
                    EXPECT_GT(reach[0][side], nose + 0.02f) << "car " << car << " head lens " << side;
                }
                EXPECT_LT(reach[1][side], tail - 0.02f) << "car " << car << " lens group " << g << " side " << side;
            }
        }
        // The wheel: hub at the origin, radius about 0.5, axle along z.
        auto wheel = LoadModel(d + "wheel.sbm");
        float r = 0, zmax = -1;
        for (int v = 0; v < wheel->vertexCount; ++v) {
            // The axle runs along z, so the radius is the distance from the origin in the x/y
            // plane. It may lie between 0.45 and 0.51.
            r = std::max(r, std::hypot(wheel->vertices[v].x, wheel->vertices[v].y));
            zmax = std::max(zmax, std::fabs(wheel->vertices[v].z));
        }
        EXPECT_NEAR(r, 0.48f, 0.03f);
        EXPECT_LT(zmax, 0.4f);
    }
    // Traffic lamps: group 1 the left (-z) signals, group 2 the right (+z) ones.
    for (int i = 0; i <= 3; ++i) {
        auto lamps = LoadModel(Num("base/city/%d/optika.sbm", i));
        ASSERT_GE(lamps->groupCount, 3);
        for (int g : {1, 2}) {
            const ModelGroup& grp = lamps->groups[g];
            // Without this an empty group would pass, since the loop below would check nothing.
            ASSERT_GT(grp.triangleCount, 0);
            for (int k = 0; k < grp.triangleCount; ++k)
                for (int c = 0; c < 3; ++c) {
                    float z = lamps->vertices[lamps->triangles[grp.triangleIndices[k]].vertexIndices[c]].z;
                    EXPECT_TRUE(g == 1 ? z < 0 : z > 0) << "city " << i << " group " << g;
                }
        }
    }
    // Layers 4 and 5 are drawn with the textures of layers 2 and 3 by material index.
    auto map = LoadModel("base/world/models/main_map.sbm"), add = LoadModel("base/world/models/add_map.sbm");
    auto green = LoadModel("base/world/models/main_transparency.sbm");
    auto addGreen = LoadModel("base/world/models/add_transparency.sbm");
    for (auto [a, b] : {std::pair{map.get(), add.get()}, std::pair{green.get(), addGreen.get()}}) {
        ASSERT_EQ(a->groupCount, b->groupCount);
        for (int g = 0; g < b->groupCount; ++g)
            EXPECT_EQ(b->groups[g].materialIndex, g);
    }
}

TEST_F(GeneratedData, QuadtreeCellsHoldEachLayerTriangleOnceInTheirOwnSquare)
{
    // The order matters: it is the order in which each cell stores its layers in qt.qt, and the
    // index used for the counts and for the game's quadtree.
    const char* layers[5] = {"main_road", "main_map", "main_transparency", "add_map", "add_transparency"};
    std::vector<std::unique_ptr<Ms3dModel>> models;
    for (const char* l : layers)
        models.push_back(LoadModel(std::string("base/world/models/") + l + ".sbm"));
    std::vector<uint8_t> b = Bytes("base/world/models/qt.qt");
    size_t at = 0;
    // A read past the end gives 0 but still moves the position on, so a truncated file is caught
    // at the latest by the comparison of position and size after the loop.
    auto i32 = [&] {
        int32_t v = 0;
        if (at + 4 <= b.size())
            std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return v;
    };
    auto f32 = [&] {
        float v = 0;
        if (at + 4 <= b.size())
            std::memcpy(&v, b.data() + at, 4);
        at += 4;
        return v;
    };
    // The header holds the index of the last cell, so 1024 cells follow.
    ASSERT_EQ(i32(), 1023);
    std::vector<std::vector<long>> counts(5);
    for (int k = 0; k < 5; ++k)
        counts[k].assign(models[k]->groupCount, 0);
    for (int cell = 0; cell < 1024 && at < b.size(); ++cell) {
        float cx = f32(), cy = f32(), cz = f32(), half = f32();
        EXPECT_EQ(cy, 0.0f);
        ASSERT_EQ(half, 46.875f);
        for (int k = 0; k < 5; ++k) {
            // Fatal, because the number of groups decides how the following bytes are split.
            // Reading on after a mismatch would only report nonsense.
            ASSERT_EQ(i32(), models[k]->groupCount) << "cell " << cell << " layer " << k + 1;
            for (int g = 0; g < models[k]->groupCount; ++g) {
                int n = i32();
                ASSERT_GE(n, 0);
                // A triangle takes 168 bytes: three corners of 14 floats at 4 bytes each. The
                // check comes before the copies below, and after the sign check because a negative
                // n would turn into a huge size.
                ASSERT_LE(at + size_t(n) * 168, b.size());
                counts[k][g] += n;
                for (int t = 0; t < n; ++t) {
                    float mx = 0, mz = 0;
                    for (int c = 0; c < 3; ++c) {
                        float corner[14];
                        std::memcpy(corner, b.data() + at, sizeof corner);
                        at += sizeof corner;
                        for (float v : corner)
                            ASSERT_TRUE(std::isfinite(v));
                        // The position is in the last three floats of a corner: 11 is x, 12 is the
                        // height and 13 is z.
                        ASSERT_GE(corner[12], -20.0f);
                        ASSERT_LE(corner[12], 250.0f);
                        // Inside the window of the route map and radar.
                        ASSERT_GE(corner[11], -1213.3f);
                        ASSERT_LE(corner[11], 1008.9f);
                        ASSERT_GE(corner[13], -1502.2f);
                        ASSERT_LE(corner[13], 720.0f);
                        mx += corner[11] / 3, mz += corner[13] / 3;
                    }
                    // A triangle belongs to the cell that holds its centre, so its corners may
                    // stick out into neighbouring cells.
                    ASSERT_LE(std::fabs(mx - cx), half + 0.01f) << "cell " << cell;
                    ASSERT_LE(std::fabs(mz - cz), half + 0.01f) << "cell " << cell;
                }
            }
        }
    }
    // Equality shows both that nothing was cut off and that no bytes are left over after the last
    // cell.
    EXPECT_EQ(at, b.size());
    for (int k = 0; k < 5; ++k)
        for (int g = 0; g < models[k]->groupCount; ++g)
            EXPECT_EQ(counts[k][g], models[k]->groups[g].triangleCount) << layers[k] << " group " << g;
    // The game's own quadtree reads every triangle into the leaf it was written for.
    Model* layerModels[kWorldLayerCount];
    for (int k = 0; k < 5; ++k)
        layerModels[k] = models[k].get();
    auto objects = LoadModel("base/world/models/objects1.sbm");
    BuildWorldQuadtreeFrom(layerModels, objects.get());
    ASSERT_NE(worldCells, nullptr);
    // The cells are 93.75 wide, twice the half size, and the grid starts at -1500, so the first
    // centre is -1500 + 46.875 = -1453.125. Cell 1 is one step further along z, at -1359.375,
    // which pins down the order of the cells.
    EXPECT_EQ(worldCells[0].centre[0], -1453.125f);
    EXPECT_EQ(worldCells[1].centre[2], -1359.375f);
    std::vector<std::vector<long>> read(5);
    long listed = 0;
    for (int k = 0; k < 5; ++k)
        read[k].assign(models[k]->groupCount, 0);
    for (int i = 0; i < kWorldCellCount; ++i) {
        listed += worldCells[i].propCount;
        for (int k = 0; k < 5; ++k) {
            ASSERT_EQ(worldCells[i].layerGroupCounts[k], models[k]->groupCount);
            for (int g = 0; g < models[k]->groupCount; ++g)
                read[k][g] += worldCells[i].layerGroups[k][g].count;
        }
    }
    EXPECT_EQ(read, counts);
    // Not an equality, so a prop may be listed in more than one cell. The total must still cover
    // at least the number of props in the model.
    EXPECT_GE(listed, objects->triangleCount);
    FreeWorldQuadtree();
}

TEST_F(GeneratedData, RoutesAreClosedLoopsOnAFlatRoadInsideTheMap)
{
    auto physics = LoadModel("base/world/models/physic.sbm");
    Ground ground(*physics);
    for (int race = 1; race <= 30; ++race) {
        SCOPED_TRACE(testing::Message() << "race " << race);
        // Loads the route into the shared racePath array and sets racePathLastIndex, replacing the
        // race before. Fatal, since the checks below would otherwise read stale points.
        ASSERT_TRUE(LoadRacePath(race));
        // The last index is one less than the number of points. At 7 m per index, the limits below
        // allow last indices from 215 (1505 m) to 714 (4998 m).
        const int n = racePathLastIndex + 1;
        // 1.5 to 5 km as the menus count it (last index x 7 m).
        EXPECT_GE(racePathLastIndex * 7, 1500);
        EXPECT_LE(racePathLastIndex * 7, 5000);
        EXPECT_EQ(racePath[0].kind, 1);
        int sinceCheckpoint = 0;
        for (int i = 0; i < n; ++i) {
            const neV3& p = racePath[i].position;
            const neV3& q = racePath[(i + 1) % n].position;
            // Adding n before the remainder keeps the index from going negative: for point 0 it
            // gives n - 1, the last point of the loop.
            const neV3& o = racePath[(i + n - 1) % n].position;
            float step = std::hypot(q[0] - p[0], q[2] - p[2]);
            ASSERT_NEAR(step, 7.0f, 0.5f) << "point " << i;  // also closes the loop: last to first
            // Gentle corners: the heading turns at most 0.3 rad per point (a radius above 23 m).
            float h0 = std::atan2(p[2] - o[2], p[0] - o[0]), h1 = std::atan2(q[2] - p[2], q[0] - p[0]);
            // Brings the difference into the range of half a turn either way. Headings of -3.1 and
            // 3.1 differ by 6.2 as numbers, but the real turn is only about 0.08.
            float turn = std::fabs(std::remainder(h1 - h0, 2 * 3.14159265f));
            EXPECT_LT(turn, 0.3f) << "point " << i;
            // No straight runs along a world axis: there a car's drag never gives its strong term.
            if (turn < 0.01f) {
                // The remainder by a quarter turn is the angle to the nearest world axis,
                // whichever of the four directions that is.
                EXPECT_GT(std::fabs(std::remainder(h1, 3.14159265f / 2)), 0.02f) << "point " << i;
            }
            // Inside the route map's window with room for the start dot.
            EXPECT_GT(p[0], -1213.0f + 20);
            EXPECT_LT(p[0], 1009.0f - 20);
            EXPECT_GT(p[2], -1502.0f + 20);
            EXPECT_LT(p[2], 720.0f - 20);
            // Points of kind 1, 4 or 5 restart the count, so at most 30 other points, about 210 m,
            // may follow one another. The count does not carry over the end of the loop and need
            // not, as point 0 is checked to be of kind 1.
            sinceCheckpoint = (racePath[i].kind == 1 || racePath[i].kind == 4 || racePath[i].kind == 5) ? 0
                                                                                                        : sinceCheckpoint + 1;
            EXPECT_LE(sinceCheckpoint, 30) << "point " << i;
            // One metre above a flat road that reaches past the traffic lane 8 m to the right, on either
            // side; on the straights it reaches to 10.5 m.
            float dx = (q[0] - p[0]) / step, dz = (q[2] - p[2]) / step;
            const float reach = turn < 0.01f ? 10.5f : 8.5f;
            for (float side : {0.0f, reach, -reach}) {
                // The offset (-dz, dx) is at right angles to the direction of travel: heading
                // along +x, a side of 10.5 moves the sample to z + 10.5. The point's own height is
                // the limit, so a road crossing overhead is not taken for the one below.
                float y = ground.HeightAt(p[0] - dz * side, p[2] + dx * side, p[1]);
                EXPECT_NEAR(p[1] - y, 1.0f, 0.01f) << "point " << i << " side " << side;
            }
        }
        // The grid stands up to 10 m behind point 0.
        const neV3& p0 = racePath[0].position;
        const neV3& p1 = racePath[1].position;
        float len = std::hypot(p1[0] - p0[0], p1[2] - p0[2]);
        // The third sample, at 15 m, keeps flat road beyond the rearmost grid place.
        for (float back : {5.0f, 10.0f, 15.0f})
            EXPECT_NEAR(p0[1] - ground.HeightAt(p0[0] - (p1[0] - p0[0]) / len * back, p0[2] - (p1[2] - p0[2]) / len * back, p0[1]),
                        1.0f, 0.01f);
    }
}

TEST_F(GeneratedData, LampsAndRoadSideObjectsStandOnThePavement)
{
    auto physics = LoadModel("base/world/models/physic.sbm");
    Ground ground(*physics);
    for (const char* path : {"base/world/models/light.sbm", "base/garage/light.sbm"}) {
        auto lights = LoadModel(path);
        ASSERT_GE(lights->groupCount, 1);
        EXPECT_GT(lights->groups[0].triangleCount, 0) << path;
        EXPECT_LE(lights->triangleCount, 800) << path;
    }
    for (int race = 1; race <= 30; ++race) {
        SCOPED_TRACE(testing::Message() << "race " << race);
        auto objects = LoadModel(Num("base/world/models/objects%d.sbm", race));
        EXPECT_LE(objects->groupCount, 23);
        EXPECT_LE(objects->triangleCount, 1000);
        EXPECT_GT(objects->triangleCount, 50);
        for (int i = 0; i < objects->triangleCount; ++i) {
            // Each triangle stands for one prop and is not drawn geometry: corner 0 is where it
            // stands, and corner 1 gives the direction it faces.
            const ModelTriangle& t = objects->triangles[i];
            const ModelVertex& a = objects->vertices[t.vertexIndices[0]];
            const ModelVertex& b = objects->vertices[t.vertexIndices[1]];
            // Heading: horizontal and not zero; the origin on the ground under it.
            EXPECT_EQ(a.y, b.y);
            EXPECT_GT(std::hypot(b.x - a.x, b.z - a.z), 0.5f);
            // The limit is raised by 0.01 because rounding can put the computed ground slightly
            // above the prop, and HeightAt would then skip the very triangle it stands on.
            EXPECT_NEAR(ground.HeightAt(a.x, a.z, a.y + 0.01f), a.y, 0.01f) << "prop " << i;
        }
    }
}

TEST_F(GeneratedData, GlyphSheetsMatchTheirWidthFiles)
{
    // The second argument selects the table to fill, font1Widths or font2Widths. Both must be
    // loaded before the loop below reads them.
    LoadFontWidths("base/font1.ini", 1);
    LoadFontWidths("base/font2.ini", 2);
    // The printers advance 18 (font 1) or 22 (font 2) units per width and draw a cell as 22 or 30 units.
    struct Font {
        const char* sheet;
        const float* widths;
        float advanceUnits, cellUnits;
    };
    for (const Font& font : {Font{"base/textures/tex00.tga", font1Widths, 18, 22},
                             Font{"base/textures/tex03.tga", font2Widths, 22, 30}}) {
        const char* sheet = font.sheet;
        DecodedImage im;
        ASSERT_TRUE(ReadTgaPixels(sheet, im));
        ASSERT_EQ(im.components, 4) << sheet;
        ASSERT_EQ(im.width, im.height);
        const float* w = font.widths;
        // The space has no ink, so the glyph checks below would not notice a missing width. It is
        // checked on its own here.
        EXPECT_GT(w[32], 0.3f);
        const int cell = im.width / 16;
        for (int code = 0; code < 256; ++code) {
            // Code c: column c % 16, row c / 16 from the top; the file's rows run bottom-up.
            int ink = 0, left = cell, right = -1;
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) {
                    // In a 256-pixel sheet with cells of 16, code 65 sits in column 1, row 4. Its
                    // top left pixel is at column 16 and, counted from the bottom, row 255 - 64 =
                    // 191.
                    int row = im.height - 1 - ((code / 16) * cell + y), col = (code % 16) * cell + x;
                    const uint8_t* p = &im.pixels[(size_t(row) * im.width + col) * 4];
                    ink += p[3] > 0;
                    // Fainter pixels count as ink but do not widen the glyph, so soft edges may
                    // reach into the neighbour's space.
                    if (p[3] > 64)
                        left = std::min(left, x), right = std::max(right, x);
                    // The colour must be white even where the pixel is fully transparent, so the
                    // alpha channel alone carries the letter's shape.
                    ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << sheet << " code " << code;
                }
            bool printable = (code >= 33 && code <= 126) || code >= 192;
            EXPECT_TRUE(!printable || ink > 0) << sheet << " code " << code;
            EXPECT_TRUE(w[code] != 0.0f || ink == 0) << sheet << " code " << code;
            EXPECT_TRUE(!printable || w[code] > 0.2f) << sheet << " width of code " << code;
            // Neighbouring letters do not overlap: the ink fits in the advance the width gives.
            float advancePixels = w[code] * font.advanceUnits * cell / font.cellUnits;
            EXPECT_LE(right - left + 1, advancePixels + 2) << sheet << " code " << code;
        }
    }
}

TEST_F(GeneratedData, SoundsArePcmStereoOnlyWhenNeverPositionedAndLoopsHaveNoClick)
{
    std::vector<std::pair<std::string, bool>> all;
    for (const auto& [name, positioned] : SoundSet())
        all.emplace_back("base/sound/" + name + ".wav", positioned);
    for (const char* m : {"menu", "1", "2", "3", "4"})
        all.emplace_back(std::string("base/music/") + m + ".wav", false);
    const std::vector<std::string> loops = {"en0", "en1", "en2", "en_ot0", "en_ot1", "en_ot2", "en_city", "st1",
                                            "st2", "wind", "friction", "siren", "ambient"};
    for (const auto& [path, positioned] : all) {
        Wav w = ReadWav(path);
        EXPECT_EQ(w.bits, 16) << path;
        EXPECT_EQ(w.channels, positioned ? 1 : 2) << path;
        // Fatal, because it also stops a file that could not be parsed: with no channels and no
        // samples the comparison is 0 > 0, and the division by the channel count below is never
        // reached.
        ASSERT_GT(w.samples.size(), size_t(w.channels) * 100) << path;
        std::string stem = fs::path(path).stem().string();
        // Every music track counts as a loop because of its folder. The sounds are matched by name
        // against the list above.
        bool loop = path.find("/music/") != std::string::npos ||
                    std::find(loops.begin(), loops.end(), stem) != loops.end();
        if (!loop)
            continue;
        // The jump from the last frame to the first is no bigger than the loop's usual steps.
        const int ch = w.channels;
        const size_t frames = w.samples.size() / ch;
        for (int c = 0; c < ch; ++c) {
            double sum = 0;
            for (size_t i = 1; i < frames; ++i)
                sum += std::abs(w.samples[i * ch + c] - w.samples[(i - 1) * ch + c]);
            double mean = sum / (frames - 1);
            // Samples of one channel lie ch apart, so this compares the channel's first sample
            // with its last, the two that meet when the loop restarts.
            int seam = std::abs(w.samples[c] - w.samples[(frames - 1) * ch + c]);
            // The fixed 400 leaves room for quiet loops, where the mean step is close to zero.
            // With a mean step of 50 the limit is 700.
            EXPECT_LT(seam, 6 * mean + 400) << path << " channel " << c;
        }
    }
}

TEST_F(GeneratedData, TheGeneratorWritesTheSameBytesEveryRun)
{
    // The process id keeps test runs going on at the same time out of each other's folders.
    // Removing the folder first clears anything an earlier process with the same id left behind.
    const fs::path out = fs::temp_directory_path() / ("vortaline_datagen_" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string cmd = std::string(VT_BUILD_DIR) + "/tools/vortaline_datagen " + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out / "base")) {
        if (!e.is_regular_file())
            continue;
        // The path relative to the output folder, such as base/menu.inf, also names the existing
        // copy, because the fixture made the build directory the working directory.
        fs::path rel = fs::relative(e.path(), out);
        ++files;
        // Comparing inside ASSERT_TRUE keeps a mismatch from printing both files' contents. The
        // walk covers the new output only, so a file present just in the build directory is not
        // noticed here.
        ASSERT_TRUE(Bytes(e.path().string()) == Bytes(rel.string())) << rel;
    }
    // Guards against a run that writes almost nothing, which would otherwise pass with few files
    // to compare.
    EXPECT_GT(files, 500);
    EXPECT_TRUE(Bytes((out / "play.url").string()) == Bytes("play.url"));
    fs::remove_all(out);
}
