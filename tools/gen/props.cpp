// The road-side props: base/objects/object<T>part<P>.sbm, one file per body, modelled in the body's
// own frame (origin at the body's rest place) on the physics boxes of that body. UVs: the tex47 atlas.
#include <cstdio>
#include <vector>

#include "tools/gen/gen.h"
#include "tools/gen/mesh.h"

namespace gen {

namespace {

// Atlas cells of tex47.tga: column, row (row 0 at the bottom of the image).
UvRect Cell(int cx, int cy) { return {cx / 4.0f + 0.004f, cy / 4.0f + 0.004f, (cx + 1) / 4.0f - 0.004f, (cy + 1) / 4.0f - 0.004f}; }
const UvRect kMetal = Cell(0, 0), kDarkMetal = Cell(1, 0), kConcrete = Cell(2, 0), kWood = Cell(3, 0);
const UvRect kStop = Cell(0, 1), kParking = Cell(1, 1), kWarning = Cell(2, 1), kSpeed = Cell(3, 1);
const UvRect kAdSale = Cell(0, 2), kAdCafe = Cell(1, 2), kAdRadio = Cell(2, 2), kDirection = Cell(3, 2);
const UvRect kGlass = Cell(0, 3), kBus = Cell(1, 3), kGreenPlastic = Cell(2, 3), kStripes = Cell(3, 3);

// A sign board: the face texture on both big faces, metal edges.
void Board(Mesh& m, int g, V3 c, V3 size, UvRect face)
{
    m.AddBox(g, c, size, kMetal);
    // Faces: the board is thin in z; put the picture on +z and -z, slightly proud of the box.
    float hx = size.x / 2, hy = size.y / 2, z = size.z / 2 + 0.005f;
    m.AddQuad(g, {c.x - hx, c.y - hy, c.z + z}, {c.x + hx, c.y - hy, c.z + z}, {c.x + hx, c.y + hy, c.z + z},
              {c.x - hx, c.y + hy, c.z + z}, {face.s0, face.t0}, {face.s1, face.t0}, {face.s1, face.t1}, {face.s0, face.t1});
    m.AddQuad(g, {c.x + hx, c.y - hy, c.z - z}, {c.x - hx, c.y - hy, c.z - z}, {c.x - hx, c.y + hy, c.z - z},
              {c.x + hx, c.y + hy, c.z - z}, {face.s0, face.t0}, {face.s1, face.t0}, {face.s1, face.t1}, {face.s0, face.t1});
}

bool Write(const std::string& base, int type, int part, const Mesh& m)
{
    char path[128];
    std::snprintf(path, sizeof path, "%s/objects/object%dpart%d.sbm", base.c_str(), type, part);
    return WriteModel(path, m) || Fail(path);
}

Mesh NewMesh(int& g)
{
    Mesh m;
    // No material: the game binds the shared atlas (texture 47) itself and loads no prop textures.
    g = m.AddGroup("prop", -1);
    return m;
}

}  // namespace

bool GenerateProps(const std::string& base)
{
    bool ok = true;
    int g;
    // 0: signal mast. Body 0 the 17.3 m pole, body 1 the 7.3 m arm with a signal head at its end.
    {
        Mesh pole = NewMesh(g);
        pole.AddBox(g, {0, 0, 0}, {0.25f, 17.3f, 0.25f}, kDarkMetal);
        pole.AddBox(g, {0, -8.4f, 0}, {0.5f, 0.5f, 0.5f}, kConcrete);
        ok = ok && Write(base, 0, 0, pole);
        Mesh arm = NewMesh(g);
        arm.AddBox(g, {0, 0, 0}, {7.3f, 0.25f, 0.25f}, kDarkMetal);
        arm.AddBox(g, {3.2f, -0.55f, 0}, {0.45f, 0.9f, 0.4f}, kDarkMetal);
        arm.AddBox(g, {1.0f, -0.45f, 0}, {1.6f, 0.6f, 0.08f}, kDirection);
        ok = ok && Write(base, 0, 1, arm);
    }
    // 1: tall parking sign. Body 0 the 5 m post, body 1 the board.
    {
        Mesh post = NewMesh(g);
        post.AddBox(g, {0, 0, 0}, {0.25f, 5.0f, 0.25f}, kMetal);
        ok = ok && Write(base, 1, 0, post);
        Mesh board = NewMesh(g);
        Board(board, g, {0, 0, 0}, {0.9f, 1.8f, 0.25f}, kParking);
        ok = ok && Write(base, 1, 1, board);
    }
    // 2..5: road signs on a 3.5 m post (one body: post at 0, board at +2.25).
    const UvRect signFaces[4] = {kStop, kWarning, kSpeed, kParking};
    for (int t = 2; t <= 5 && ok; ++t) {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, 0, 0}, {0.15f, 3.5f, 0.15f}, kMetal);
        Board(m, g, {0, 2.25f, 0}, {1.0f, 1.0f, 0.15f}, signFaces[t - 2]);
        ok = Write(base, t, 0, m);
    }
    // 6, 7: direction boards on a 2.6 m post.
    for (int t = 6; t <= 7 && ok; ++t) {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, 0, 0}, {0.15f, 2.6f, 0.15f}, kMetal);
        Board(m, g, {0, 2.2f, 0}, {1.35f, 1.8f, 0.15f}, t == 6 ? kDirection : kBus);
        ok = Write(base, t, 0, m);
    }
    // 8..10: advertising stands: a foot and a lit poster panel.
    const UvRect ads[3] = {kAdSale, kAdCafe, kAdRadio};
    for (int t = 8; t <= 10 && ok; ++t) {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, -1.3f, 0}, {0.5f, 0.6f, 0.15f}, kConcrete);
        Board(m, g, {0, 0.3f, 0}, {1.95f, 2.6f, 0.15f}, ads[t - 8]);
        ok = Write(base, t, 0, m);
    }
    // 11, 14: benches: a back board and a seat.
    for (int t : {11, 14}) {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, 0.2f, 0}, {1.2f, 1.6f, 0.15f}, t == 11 ? kWood : kGreenPlastic);
        m.AddBox(g, {0, -0.7f, 0}, {1.2f, 0.2f, 1.0f}, t == 11 ? kWood : kGreenPlastic);
        for (float x : {-0.5f, 0.5f})
            m.AddBox(g, {x, -0.75f, 0.35f}, {0.08f, 0.1f, 0.08f}, kDarkMetal);
        ok = ok && Write(base, t, 0, m);
    }
    // 12, 13: kiosks: four walls (bodies 0..3) and the roof (body 4).
    for (int t : {12, 13}) {
        const UvRect wall = t == 12 ? kGlass : kAdCafe;
        Mesh w0 = NewMesh(g);
        Board(w0, g, {0, 0, 0}, {3.0f, 2.9f, 0.2f}, wall);
        Mesh w1 = NewMesh(g);
        Board(w1, g, {0, 0, 0}, {3.0f, 2.9f, 0.2f}, wall);
        Mesh w2 = NewMesh(g);
        w2.AddBox(g, {0, 0, 0}, {0.2f, 2.9f, 4.6f}, t == 12 ? kAdSale : kAdRadio);
        Mesh w3 = NewMesh(g);
        w3.AddBox(g, {0, 0, 0}, {0.2f, 2.9f, 4.6f}, kGlass);
        Mesh roof = NewMesh(g);
        roof.AddBox(g, {0, 0, 0}, {3.4f, 0.4f, 5.4f}, t == 12 ? kDarkMetal : kStripes);
        ok = ok && Write(base, t, 0, w0) && Write(base, t, 1, w1) && Write(base, t, 2, w2) && Write(base, t, 3, w3) &&
             Write(base, t, 4, roof);
    }
    // 15: a dumpster.
    {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, 0, 0}, {2.4f, 1.7f, 1.7f}, kGreenPlastic);
        m.AddBox(g, {0, 0.9f, 0}, {2.5f, 0.1f, 1.8f}, kDarkMetal);
        ok = ok && Write(base, 15, 0, m);
    }
    // 16: a litter bin on a foot.
    {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, -0.2f, 0}, {0.85f, 0.4f, 0.15f}, kDarkMetal);
        m.AddBox(g, {0, 0.55f, 0}, {0.85f, 1.1f, 0.85f}, kGreenPlastic);
        ok = ok && Write(base, 16, 0, m);
    }
    // 17: an advertising pillar.
    {
        Mesh m = NewMesh(g);
        m.AddBox(g, {0, -0.1f, 0}, {0.95f, 2.5f, 0.95f}, kAdSale);
        m.AddBox(g, {0, 1.25f, 0}, {1.1f, 0.2f, 1.1f}, kDarkMetal);
        ok = ok && Write(base, 17, 0, m);
    }
    // 18: bus shelter: two back panes, a side pane and the roof.
    {
        Mesh b0 = NewMesh(g), b1 = NewMesh(g), b2 = NewMesh(g), roof = NewMesh(g);
        Board(b0, g, {0, 0, 0}, {3.0f, 3.3f, 0.25f}, kGlass);
        Board(b1, g, {0, 0, 0}, {3.0f, 3.3f, 0.25f}, kAdCafe);
        b2.AddBox(g, {0, 0, 0}, {0.25f, 3.3f, 2.5f}, kBus);
        roof.AddBox(g, {0, 0, 0}, {6.0f, 0.25f, 2.75f}, kDarkMetal);
        ok = ok && Write(base, 18, 0, b0) && Write(base, 18, 1, b1) && Write(base, 18, 2, b2) && Write(base, 18, 3, roof);
    }
    // 19: a road-works barrier: two panels on two posts.
    {
        Mesh p0 = NewMesh(g), p1 = NewMesh(g), s0 = NewMesh(g), s1 = NewMesh(g);
        Board(p0, g, {0, 0, 0}, {1.4f, 1.4f, 0.15f}, kStripes);
        Board(p1, g, {0, 0, 0}, {1.4f, 1.4f, 0.15f}, kStripes);
        s0.AddBox(g, {0, 0, 0}, {0.15f, 2.6f, 0.15f}, kMetal);
        s1.AddBox(g, {0, 0, 0}, {0.15f, 2.6f, 0.15f}, kMetal);
        ok = ok && Write(base, 19, 0, p0) && Write(base, 19, 1, p1) && Write(base, 19, 2, s0) && Write(base, 19, 3, s1);
    }
    // 20, 21: site hoardings.
    for (int t : {20, 21}) {
        Mesh m = NewMesh(g);
        Board(m, g, {0, 0, 0}, {3.6f, 2.2f, 0.15f}, t == 20 ? kStripes : kAdRadio);
        ok = ok && Write(base, t, 0, m);
    }
    return ok;
}

}  // namespace gen
