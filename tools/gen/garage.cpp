// The showroom behind the menus (base/garage/): a glass hall round the turntable, trees outside.
#include <algorithm>
#include <cmath>

#include "tools/gen/art.h"
#include "tools/gen/gen.h"
#include "tools/gen/mesh.h"

namespace gen {

namespace {

// Builds the showroom as six meshes, writes each as an .sbm model, then paints the textures those
// models name and saves them as TGA in the same folder. Geometry and pictures meet through the
// file names given to AddMaterial, so a texture renamed in one place must be renamed in the other.
// Texture coordinates are mostly world positions divided by a repeat length, which lets patterns
// run on across neighbouring quads. One flag runs through the writes, and the first failure skips
// those that follow.
constexpr float kFloorY = -0.96f;  // the floor plane the car is mirrored in
// The ceiling and floor loops lay four tiles of a literal 11 m from -kHalf, so 22 is the value at
// which they end exactly at the opposite wall.
constexpr float kHalf = 22.0f;     // the hall is 44 m square
constexpr float kCeiling = 9.0f;
// Wall strips fill -0.96..0.2 and 7..9; panes and pillars share the band between, so nothing
// overlaps in the wall plane.
constexpr float kGlassBottom = 0.2f, kGlassTop = 7.0f;
constexpr float kPi = 3.14159265f;

// Quad facing the hall's centre, on the wall plane through p0..p1 (a horizontal run) from y0 to y1.
void InnerWall(Mesh& m, int g, V3 p0, V3 p1, float y0, float y1, float sRep, float tRep)
{
    // s starts at 0 at p0, while t comes from the absolute height, so strips at different heights
    // stay in step: with tRep 4 the floor edge at -0.96 gets t = -0.24. A 44 m side with sRep 4
    // repeats the texture 11 times.
    float len = Length(p1 - p0);
    // The normal is (p1 - p0) x up: the run must keep the hall on its right.
    m.AddQuad(g, {p0.x, y0, p0.z}, {p1.x, y0, p1.z}, {p1.x, y1, p1.z}, {p0.x, y1, p0.z}, {0, y0 / tRep},
              {len / sRep, y0 / tRep}, {len / sRep, y1 / tRep}, {0, y1 / tRep});
}

}  // namespace

// Returns true when every model and texture was written. The pictures are painted even after a
// model write failed; just the saving is skipped.
bool GenerateGarage(const std::string& base)
{
    const std::string d = base + "/garage/";
    // Wall runs of the four sides, each with the hall on its right (x forward, z right).
    const V3 corners[4] = {{-kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, {kHalf, 0, kHalf}, {-kHalf, 0, kHalf}};

    Mesh hall;
    int wall = hall.AddGroup("wall", hall.AddMaterial("wall", "wall.tga", ""));
    int ceiling = hall.AddGroup("ceiling", hall.AddMaterial("ceiling", "ceiling.tga", ""));
    int outside = hall.AddGroup("lawn", hall.AddMaterial("lawn", "lawn.tga", ""));
    Mesh glass;
    // Material -1 means the group has none; the index passes through the export unchanged.
    int pane = glass.AddGroup("glass", -1);
    for (int s = 0; s < 4; ++s) {
        // The modulo joins the last corner back to the first, closing the square.
        V3 a = corners[s], b = corners[(s + 1) % 4];
        InnerWall(hall, wall, a, b, kFloorY, kGlassBottom, 4, 4);
        InnerWall(hall, wall, a, b, kGlassTop, kCeiling, 4, 4);
        const int bays = 4;
        // One more pillar than bays: k = 0 and k = 4 stand centred on the corners, so half of
        // their 1.2 m width reaches past the hall's edge.
        for (int k = 0; k <= bays; ++k) {
            V3 c = a + (b - a) * (float(k) / bays), dir = Normalize(b - a);
            V3 p0 = c - dir * 0.6f, p1 = c + dir * 0.6f;
            InnerWall(hall, wall, p0, p1, kGlassBottom, kGlassTop, 4, 4);  // pillar face
            if (k < bays) {
                // The pane fills the gap between two pillar faces: on the first side it runs from
                // x = -21.4 to -11.6, which is the 11 m bay less 0.6 m at both ends.
                V3 g0 = c + dir * 0.6f, g1 = a + (b - a) * (float(k + 1) / bays) - dir * 0.6f;
                glass.AddQuad(pane, {g0.x, kGlassBottom, g0.z}, {g1.x, kGlassBottom, g1.z}, {g1.x, kGlassTop, g1.z},
                              {g0.x, kGlassTop, g0.z}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
            }
        }
    }
    // Ceiling, facing down, in tiles.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float x0 = -kHalf + i * 11, x1 = x0 + 11, z0 = -kHalf + j * 11, z1 = z0 + 11;
            // Going +x first and then +z turns the normal to -y. The divisor 5.5 puts two texture
            // repeats on an 11 m tile.
            hall.AddQuad(ceiling, {x0, kCeiling, z0}, {x1, kCeiling, z0}, {x1, kCeiling, z1}, {x0, kCeiling, z1},
                         {x0 / 5.5f, z0 / 5.5f}, {x1 / 5.5f, z0 / 5.5f}, {x1 / 5.5f, z1 / 5.5f}, {x0 / 5.5f, z1 / 5.5f});
        }
    // Lawn round the hall: four strips from the walls out to 90 m, in tiles of at most 30 m.
    const float yl = kFloorY - 0.05f, out = 90;
    // Rows are x0, z0, x1, z1. The first two strips take the full 180 m width, the other two just
    // the 44 m beside the hall, so the corners are not covered twice.
    const float strips[4][4] = {{-out, -out, out, -kHalf}, {-out, kHalf, out, out}, {-out, -kHalf, -kHalf, kHalf},
                                {kHalf, -kHalf, out, kHalf}};
    for (const auto& r : strips) {
        // Rounding up keeps tiles within 30 m: 180 m gives 6, 68 m gives 3 (22.7 m each) and 44 m
        // gives 2.
        int nx = int(std::ceil((r[2] - r[0]) / 30)), nz = int(std::ceil((r[3] - r[1]) / 30));
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j) {
                // A tile's far edge uses the same expression as the next tile's near edge, so both
                // give identical floats and the export can share the vertices.
                float x0 = r[0] + (r[2] - r[0]) * i / nx, x1 = r[0] + (r[2] - r[0]) * (i + 1) / nx;
                float z0 = r[1] + (r[3] - r[1]) * j / nz, z1 = r[1] + (r[3] - r[1]) * (j + 1) / nz;
                // Starting at z1 and ending at z0 makes the quad face up, the reverse of the
                // ceiling's order; t is -z / 8 so that the picture is not mirrored.
                hall.AddQuad(outside, {x0, yl, z1}, {x1, yl, z1}, {x1, yl, z0}, {x0, yl, z0}, {x0 / 8, -z1 / 8},
                             {x1 / 8, -z1 / 8}, {x1 / 8, -z0 / 8}, {x0 / 8, -z0 / 8});
            }
    }

    // Floor: polished tiles with their normal map.
    Mesh ground;
    // The alphaMap argument carries the name of the normal map here, as it does for the turntable
    // and the sign.
    int floor = ground.AddGroup("floor", ground.AddMaterial("floor", "floor.tga", "floor_n.tga"));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float x0 = -kHalf + i * 11, x1 = x0 + 11, z0 = -kHalf + j * 11, z1 = z0 + 11;
            ground.AddQuad(floor, {x0, kFloorY, z1}, {x1, kFloorY, z1}, {x1, kFloorY, z0}, {x0, kFloorY, z0},
                           {x0 / 4, -z1 / 4}, {x1 / 4, -z1 / 4}, {x1 / 4, -z0 / 4}, {x0 / 4, -z0 / 4});
        }

    // Special: the turntable ring under the car and the name board on the far wall.
    Mesh special;
    int deck = special.AddGroup("turntable", special.AddMaterial("turntable", "turntable.tga", "turntable_n.tga"));
    const int n = 40;
    // The ring lies 2 cm above the floor, because surfaces in one plane would flicker against each
    // other in the depth test.
    const float r0 = 4.3f, r1 = 4.7f, y = kFloorY + 0.02f;
    for (int k = 0; k < n; ++k) {
        // The texture goes round 8 times in 40 segments, 5 per repeat; with 8 marks in the picture
        // that makes 64 marks on the ring.
        float a0 = 2 * kPi * k / n, a1 = 2 * kPi * (k + 1) / n;
        V3 i0{r0 * std::cos(a0), y, r0 * std::sin(a0)}, o0{r1 * std::cos(a0), y, r1 * std::sin(a0)};
        V3 i1{r0 * std::cos(a1), y, r0 * std::sin(a1)}, o1{r1 * std::cos(a1), y, r1 * std::sin(a1)};
        // Outer edge, inner edge, then round: wound to face up.
        special.AddQuad(deck, o0, i0, i1, o1, {float(k) / n * 8, 0}, {float(k) / n * 8, 1}, {float(k + 1) / n * 8, 1},
                        {float(k + 1) / n * 8, 0});
    }
    int sign = special.AddGroup("sign", special.AddMaterial("sign", "sign.tga", "sign_n.tga"));
    // On the far wall (+z), facing the hall; read from inside, the text runs from +x to -x.
    special.AddQuad(sign, {6, 6.2f, kHalf - 0.3f}, {-6, 6.2f, kHalf - 0.3f}, {-6, 8.2f, kHalf - 0.3f}, {6, 8.2f, kHalf - 0.3f},
                    {0, 0}, {1, 0}, {1, 1}, {0, 1});

    // Trees outside the glass.
    Mesh trees;
    int leaves = trees.AddGroup("trees", trees.AddMaterial("trees", "tree.tga", ""));
    for (int k = 0; k < 28; ++k) {
        // On a square ring 4..10 m outside the glass.
        float a = 2 * kPi * k / 28 + 0.1f * std::sin(k * 2.3f);
        // Dividing by the larger of |cos| and |sin| turns the circle into a square. With a base of
        // 29, angle 0 gives (29, 0), and 45 degrees gives r = 41 and the point (29, 29).
        float r = (kHalf + 7 + 3 * std::sin(k * 1.7f)) / std::max(std::fabs(std::cos(a)), std::fabs(std::sin(a)));
        V3 p{r * std::cos(a), kFloorY - 0.05f, r * std::sin(a)};
        float h = 9 + 3 * std::sin(k * 0.9f), w = 7;
        // Two upright quads cross at right angles on the trunk, so a tree seen edge-on to one
        // still shows the other.
        for (int q = 0; q < 2; ++q) {
            float t = a + q * kPi / 2, dx = std::cos(t) * w / 2, dz = std::sin(t) * w / 2;
            trees.AddQuad(leaves, {p.x - dx, p.y, p.z - dz}, {p.x + dx, p.y, p.z + dz}, {p.x + dx, p.y + h, p.z + dz},
                          {p.x - dx, p.y + h, p.z - dz}, {0, 0}, {1, 0}, {1, 1}, {0, 1});
        }
    }

    // Ceiling lamps: one marker triangle each, centroid at the lamp.
    Mesh lights;
    int lamps = lights.AddGroup("lamps", -1);
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            V3 c{i * 11.0f, kCeiling - 0.5f, j * 11.0f};
            // The three offsets add up to zero, which puts the average of the corners exactly on
            // c; moving one corner means moving another to match.
            lights.AddTri(lamps, c + V3{0.2f, 0, 0}, c + V3{-0.1f, 0, -0.17f}, c + V3{-0.1f, 0, 0.17f}, {0, 0}, {1, 0}, {0, 1});
        }

    // Fail prints the path and returns false, so ok drops to false and the remaining writes are
    // not tried.
    bool ok = (WriteModel(d + "garage.sbm", hall) || Fail(d + "garage.sbm"));
    ok = ok && (WriteModel(d + "special.sbm", special) || Fail(d + "special.sbm"));
    ok = ok && (WriteModel(d + "ground.sbm", ground) || Fail(d + "ground.sbm"));
    ok = ok && (WriteModel(d + "glass_garage.sbm", glass) || Fail(d + "glass_garage.sbm"));
    ok = ok && (WriteModel(d + "trees.sbm", trees) || Fail(d + "trees.sbm"));
    ok = ok && (WriteModel(d + "light.sbm", lights) || Fail(d + "light.sbm"));

    // Textures.
    vtw::Image wallTex(128, 128, 3);
    for (int yy = 0; yy < 128; ++yy)
        for (int x = 0; x < 128; ++x)
            Put(wallTex, x, yy, Mix({0.82f, 0.83f, 0.85f}, {0.7f, 0.72f, 0.75f}, Fbm(x / 10.0f, yy / 10.0f, 61, 3)));
    FrameRect(wallTex, 0, 0, 128, 128, 2, {0.55f, 0.57f, 0.6f});
    vtw::Image ceilingTex(128, 128, 3);
    Fill(ceilingTex, {0.9f, 0.9f, 0.92f});
    FrameRect(ceilingTex, 0, 0, 128, 128, 3, {0.6f, 0.6f, 0.65f});
    FillRect(ceilingTex, 44, 44, 84, 84, {1, 1, 0.95f});
    vtw::Image lawn(128, 128, 3);
    for (int yy = 0; yy < 128; ++yy)
        for (int x = 0; x < 128; ++x)
            Put(lawn, x, yy, Mix({0.2f, 0.4f, 0.12f}, {0.3f, 0.52f, 0.18f}, Fbm(x / 6.0f, yy / 6.0f, 62, 4)));
    vtw::Image floorTex(256, 256, 3), floorHeight(256, 256, 3);
    for (int yy = 0; yy < 256; ++yy)
        for (int x = 0; x < 256; ++x) {
            // The 256 pixels cover 4 m of floor, so a tile is 2 m and the 3-pixel seam about 5 cm.
            bool seam = (x % 128) < 3 || (yy % 128) < 3;
            bool dark = ((x / 128) + (yy / 128)) % 2 == 0;
            Rgba c = dark ? Rgba{0.22f, 0.23f, 0.26f} : Rgba{0.32f, 0.33f, 0.36f};
            c = Mix(c, {0.5f, 0.5f, 0.55f}, 0.15f * Fbm(x / 12.0f, yy / 12.0f, 63, 3));
            Put(floorTex, x, yy, seam ? Rgba{0.1f, 0.1f, 0.12f} : c);
            // Height changes just at the seam edges, so the normal map tilts there and stays flat
            // across the tiles.
            float h = seam ? 0.3f : 0.6f;
            Put(floorHeight, x, yy, {h, h, h});
        }
    vtw::Image deckTex(128, 32, 3);
    GradientRect(deckTex, 0, 0, 128, 32, {0.9f, 0.92f, 0.95f}, {0.5f, 0.52f, 0.58f});
    for (int k = 0; k < 8; ++k)
        FillRect(deckTex, k * 16, 12, k * 16 + 8, 20, {0.1f, 0.75f, 1.0f});
    vtw::Image signTex(512, 128, 3);
    GradientRect(signTex, 0, 0, 512, 128, {0.05f, 0.08f, 0.16f}, {0.02f, 0.03f, 0.06f});
    DrawText(signTex, "Vortaline", 256, 90, 80, {0.9f, 0.95f, 1}, 1);
    FillRect(signTex, 60, 104, 452, 108, {0.1f, 0.75f, 1.0f});
    vtw::Image treeTex(128, 128, 4);
    // The clear background is already leaf green, because texture filtering mixes its colour into
    // the crown's edges and another colour would show as a fringe.
    Fill(treeTex, {0.15f, 0.3f, 0.12f, 0});
    // The trunk reaches the bottom row, which the tree quads map to their lower edge, so it meets
    // the ground.
    FillRect(treeTex, 60, 80, 68, 128, {0.35f, 0.25f, 0.15f, 1});
    for (int k = 0; k < 40; ++k) {
        // The square root spreads the discs evenly over the crown; a plain random radius would
        // crowd them at the centre. The second Hash01 argument gives one k separate values for
        // angle, distance, shade and size.
        float a = Hash01(k, 1, 64) * 2 * kPi, r = std::sqrt(Hash01(k, 2, 64)) * 44;
        float shade = 0.6f + 0.4f * Hash01(k, 3, 64);
        FillCircle(treeTex, 64 + std::cos(a) * r, 52 + std::sin(a) * r * 0.85f, 8 + 6 * Hash01(k, 4, 64),
                   {0.15f * shade, 0.4f * shade, 0.12f * shade, 1}, 1.5f);
    }
    vtw::Image flat(64, 64, 3);
    Fill(flat, {0.5f, 0.5f, 1});
    ok = ok && SaveTga(d + "wall.tga", wallTex) && SaveTga(d + "ceiling.tga", ceilingTex) && SaveTga(d + "lawn.tga", lawn);
    ok = ok && SaveTga(d + "floor.tga", floorTex) && SaveTga(d + "floor_n.tga", NormalMapFromHeight(floorHeight, 3));
    ok = ok && SaveTga(d + "turntable.tga", deckTex) && SaveTga(d + "turntable_n.tga", flat);
    ok = ok && SaveTga(d + "sign.tga", signTex) && SaveTga(d + "sign_n.tga", flat);
    ok = ok && SaveTga(d + "tree.tga", treeTex);
    // The texture saves have no Fail call of their own here, so this one reports the folder; after
    // a failed model it prints a second line.
    return ok || Fail(d);
}

}  // namespace gen
