// The city: road, buildings and vegetation layers, physics mesh, street lamps, qt.qt, routes and
// the road-side objects of every race.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shell/random.h"
#include "tools/gen/art.h"
#include "tools/gen/city.h"
#include "tools/gen/gen.h"
#include "tools/gen/mesh.h"

namespace gen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCityMinX = kFirstStreetX - kRoadHalf - kPavement;                       // -1116
constexpr float kCityMaxX = kFirstStreetX + kBlockPitch * (kStreetLines - 1) + kRoadHalf + kPavement;  // 916
constexpr float kCityMinZ = kFirstStreetZ - kRoadHalf - kPavement;                       // -1416
constexpr float kCityMaxZ = kFirstStreetZ + kBlockPitch * (kStreetLines - 1) + kRoadHalf + kPavement;  // 616
constexpr float kOuterGround = 60.0f;  // grass beyond the boundary wall
constexpr float kWallHeight = 3.0f;
constexpr float kLampHeight = 8.5f;
constexpr float kLampPoleOffset = 12.4f;  // from the street centre line
constexpr float kLampHeadOffset = 10.6f;
constexpr float kShopHeight = 4.0f;       // ground-floor shop fronts
constexpr float kKerbRadius = 12.0f;      // rounded kerbs at the crossings
constexpr int kArcSegments = 6;

// Layer 1 groups (material = group).
enum RoadGroup { RoadAsphalt, RoadCrossing, RoadPavement, RoadKerb, RoadGrass, RoadGroups };
// Layer 2 and 4 groups.
constexpr int kFacades = 6;
enum MapGroup { MapRoof = kFacades, MapWall, MapMetal, MapLamp, MapShop, MapGroups };
// Layer 3 and 5 groups.
enum GreenGroup { GreenTree, GreenFence, GreenHedge, GreenGroups };

struct City {
    Mesh road, map, green, addMap, addGreen, physics, lights;
    std::vector<V3> lampHeads;
    // Every mesh of the city, and the five drawn layers of qt.qt.
    std::vector<Mesh*> All() { return {&road, &map, &green, &addMap, &addGreen, &physics, &lights}; }
    std::vector<Mesh*> Drawn() { return {&road, &map, &green, &addMap, &addGreen}; }
};

// ---- the world frame ----

// The world position of a plan point (turned and lifted) and the world direction of a plan direction.
V3 WorldDirection(V3 d)
{
    static const double c = std::cos(kCityYaw), s = std::sin(kCityYaw);
    return {float(d.x * c + d.z * s), d.y, float(-d.x * s + d.z * c)};
}

V3 WorldPoint(V3 p)
{
    static const double c = std::cos(kCityYaw), s = std::sin(kCityYaw);
    const double dx = p.x - kCityCentreX, dz = p.z - kCityCentreZ;
    return {float(kCityCentreX + dx * c + dz * s), p.y + kCityLift, float(kCityCentreZ - dx * s + dz * c)};
}

void TurnToWorld(Mesh& m)
{
    for (std::vector<Tri>& group : m.groups)
        for (Tri& t : group)
            for (int k = 0; k < 3; ++k) {
                t.p[k] = WorldPoint(t.p[k]);
                t.n[k] = WorldDirection(t.n[k]);
            }
}

void TurnToWorld(std::vector<vtw::RoutePoint>& route)
{
    for (vtw::RoutePoint& r : route) {
        V3 w = WorldPoint({r.x, r.y, r.z});
        r.x = w.x;
        r.y = w.y;
        r.z = w.z;
    }
}

bool InsideMap(V3 p, float margin)
{
    return p.x >= kMapMinX + margin && p.x <= kMapMaxX - margin && p.z >= kMapMinZ + margin && p.z <= kMapMaxZ - margin;
}

// Cuts a world mesh to the map's window: the ground beyond the boundary wall ends at its edges.
// Triangles inside keep their bytes; those across an edge are clipped and fanned, uv carried along.
void KeepInsideMap(Mesh& m)
{
    struct Corner {
        V3 p;
        UV uv;
    };
    // Inside when side * (coordinate - limit) >= 0; axis 0 = x, 2 = z.
    const struct Edge {
        int axis;
        float limit, side;
    } edges[4] = {{0, kMapMinX, 1}, {0, kMapMaxX, -1}, {2, kMapMinZ, 1}, {2, kMapMaxZ, -1}};
    auto coord = [](V3 p, int axis) { return axis == 0 ? p.x : p.z; };
    for (std::vector<Tri>& group : m.groups) {
        std::vector<Tri> kept;
        for (const Tri& t : group) {
            if (InsideMap(t.p[0], 0) && InsideMap(t.p[1], 0) && InsideMap(t.p[2], 0)) {
                kept.push_back(t);
                continue;
            }
            std::vector<Corner> poly = {{t.p[0], t.uv[0]}, {t.p[1], t.uv[1]}, {t.p[2], t.uv[2]}};
            for (const Edge& e : edges) {
                std::vector<Corner> out;
                for (size_t i = 0; i < poly.size(); ++i) {
                    const Corner& a = poly[i];
                    const Corner& b = poly[(i + 1) % poly.size()];
                    float da = e.side * (coord(a.p, e.axis) - e.limit), db = e.side * (coord(b.p, e.axis) - e.limit);
                    if (da >= 0)
                        out.push_back(a);
                    if ((da >= 0) != (db >= 0)) {
                        float k = da / (da - db);
                        out.push_back({a.p + (b.p - a.p) * k, {a.uv.s + (b.uv.s - a.uv.s) * k, a.uv.t + (b.uv.t - a.uv.t) * k}});
                    }
                }
                poly = out;
            }
            for (size_t i = 1; i + 1 < poly.size(); ++i) {
                Tri piece = t;
                const Corner* c[3] = {&poly[0], &poly[i], &poly[i + 1]};
                for (int k = 0; k < 3; ++k) {
                    piece.p[k] = c[k]->p;
                    piece.uv[k] = c[k]->uv;
                }
                if (Length(Cross(piece.p[1] - piece.p[0], piece.p[2] - piece.p[0])) > 1e-4f)
                    kept.push_back(piece);
            }
        }
        group = kept;
    }
}

float Rand01() { return GameRand() / float(kGameRandMax); }

UV Uv(float s, float t) { return {s, t}; }

// Horizontal rectangle facing up, split into tiles of at most `tile` metres; texture repeats per `rep` metres.
void Ground(Mesh& m, int g, float x0, float z0, float x1, float z1, float y, float tile, float rep)
{
    int nx = std::max(1, int(std::ceil((x1 - x0) / tile))), nz = std::max(1, int(std::ceil((z1 - z0) / tile)));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            float a = x0 + (x1 - x0) * i / nx, b = x0 + (x1 - x0) * (i + 1) / nx;
            float c = z0 + (z1 - z0) * j / nz, d = z0 + (z1 - z0) * (j + 1) / nz;
            m.AddQuad(g, {a, y, d}, {b, y, d}, {b, y, c}, {a, y, c}, Uv(a / rep, -d / rep), Uv(b / rep, -d / rep),
                      Uv(b / rep, -c / rep), Uv(a / rep, -c / rep));
        }
}

// Vertical wall from (x0,z0) to (x1,z1), facing to the right of that direction (x forward, z right),
// split along its length into pieces of at most `tile`; s per `sRep` metres, t per `tRep` metres.
void Wall(Mesh& m, int g, float x0, float z0, float x1, float z1, float y0, float y1, float tile, float sRep,
          float tRep, float sOffset = 0, float tFrom = 0)
{
    float len = std::hypot(x1 - x0, z1 - z0);
    int n = std::max(1, int(std::ceil(len / tile)));
    for (int i = 0; i < n; ++i) {
        float k0 = float(i) / n, k1 = float(i + 1) / n;
        V3 a{x0 + (x1 - x0) * k0, y0, z0 + (z1 - z0) * k0}, b{x0 + (x1 - x0) * k1, y0, z0 + (z1 - z0) * k1};
        float s0 = sOffset + len * k0 / sRep, s1 = sOffset + len * k1 / sRep;
        // Normal = d x up: the right-hand side when walking from (x0, z0) to (x1, z1).
        float t0 = (y0 - tFrom) / tRep, t1 = (y1 - tFrom) / tRep;
        m.AddQuad(g, a, b, {b.x, y1, b.z}, {a.x, y1, a.z}, Uv(s0, t0), Uv(s1, t0), Uv(s1, t1), Uv(s0, t1));
    }
}

// Triangle facing up whatever the order of its corners; uv from x, z per `rep` metres.
void UpTri(Mesh& m, int g, V3 a, V3 b, V3 c, float rep)
{
    if (Cross(b - a, c - a).y < 0)
        std::swap(b, c);
    m.AddTri(g, a, b, c, Uv(a.x / rep, -a.z / rep), Uv(b.x / rep, -b.z / rep), Uv(c.x / rep, -c.z / rep));
}

// The points of a block corner's kerb arc, from the corner's first edge to its second. (cx, cz) is the
// block corner, (sx, sz) the directions into the block along x and z.
std::vector<V3> CornerArc(float cx, float cz, float sx, float sz, float y, bool xFirst)
{
    const float r = kKerbRadius;
    std::vector<V3> pts;
    V3 centre{cx + sx * r, y, cz + sz * r};
    for (int k = 0; k <= kArcSegments; ++k) {
        float a = 0.5f * kPi * k / kArcSegments;
        // From (cx + sx r, cz) to (cx, cz + sz r) when xFirst, else the other way round.
        float u = xFirst ? a : 0.5f * kPi - a;
        pts.push_back({centre.x - sx * r * std::sin(u), y, centre.z - sz * r * std::cos(u)});
    }
    return pts;
}

// A city block between the kerb lines x0..x1, z0..z1: pavement ring with rounded corners, kerbs,
// the asphalt that the rounding leaves at each crossing corner, and the block in the physics mesh.
void Block(City& c, float x0, float z0, float x1, float z1)
{
    const float p = kPavement, y = kKerbHeight, r = kKerbRadius;
    // Straight pavement strips between the corner arcs.
    Ground(c.road, RoadPavement, x0 + r, z0, x1 - r, z0 + p, y, 30, 4);
    Ground(c.road, RoadPavement, x0 + r, z1 - p, x1 - r, z1, y, 30, 4);
    Ground(c.road, RoadPavement, x0, z0 + r, x0 + p, z1 - r, y, 30, 4);
    Ground(c.road, RoadPavement, x1 - p, z0 + r, x1, z1 - r, y, 30, 4);
    // Physics top: the cross of rectangles and the four corner fans.
    Ground(c.physics, 0, x0 + r, z0, x1 - r, z1, y, 60, 10);
    Ground(c.physics, 0, x0, z0 + r, x0 + r, z1 - r, y, 60, 10);
    Ground(c.physics, 0, x1 - r, z0 + r, x1, z1 - r, y, 60, 10);
    // The outline, walked with the road on the right: z0 edge toward -x, x0 edge toward +z, and so on.
    struct Corner {
        float cx, cz, sx, sz;
        bool xFirst;
    } corners[4] = {{x0, z0, 1, 1, true}, {x0, z1, 1, -1, false}, {x1, z1, -1, -1, true}, {x1, z0, -1, 1, false}};
    std::vector<V3> outline;
    for (const Corner& k : corners) {
        std::vector<V3> arc = CornerArc(k.cx, k.cz, k.sx, k.sz, y, k.xFirst);
        V3 lot{k.cx + k.sx * p, y, k.cz + k.sz * p};     // inner corner of the pavement ring
        V3 centre{k.cx + k.sx * r, y, k.cz + k.sz * r};  // centre of the kerb arc
        // Pavement corner piece: a fan from the lot corner over the arc and the two strip ends.
        std::vector<V3> rim;
        V3 stripEndX{k.cx + k.sx * r, y, k.cz + k.sz * p}, stripEndZ{k.cx + k.sx * p, y, k.cz + k.sz * r};
        rim.push_back(k.xFirst ? stripEndX : stripEndZ);
        rim.insert(rim.end(), arc.begin(), arc.end());
        rim.push_back(k.xFirst ? stripEndZ : stripEndX);
        for (size_t i = 0; i + 1 < rim.size(); ++i)
            UpTri(c.road, RoadPavement, lot, rim[i], rim[i + 1], 4);
        for (size_t i = 0; i + 1 < arc.size(); ++i) {
            UpTri(c.physics, 0, centre, arc[i], arc[i + 1], 10);
            // The asphalt between the arc and the square corner of the crossing.
            V3 a0{arc[i].x, 0, arc[i].z}, a1{arc[i + 1].x, 0, arc[i + 1].z};
            UpTri(c.road, RoadAsphalt, {k.cx, 0, k.cz}, a0, a1, 22);
        }
        outline.insert(outline.end(), arc.begin(), arc.end());
    }
    // Kerb faces along the outline, looking onto the road.
    for (size_t i = 0; i < outline.size(); ++i) {
        V3 a = outline[i], b = outline[(i + 1) % outline.size()];
        if (Length(b - a) < 0.01f)
            continue;
        Wall(c.road, RoadKerb, a.x, a.z, b.x, b.z, 0, y, 30, 2, 0.3f);
        Wall(c.physics, 0, a.x, a.z, b.x, b.z, 0, y, 60, 1, 1);
    }
}

// ---- streets ----

void BuildStreets(City& c)
{
    // Street segments between crossings, along x (constant z) and along z (constant x).
    for (int j = 0; j < kStreetLines; ++j)
        for (int i = 0; i < kStreetLines - 1; ++i) {
            float z = StreetZ(j), xa = StreetX(i) + kRoadHalf, xb = StreetX(i + 1) - kRoadHalf;
            int n = 9;
            for (int k = 0; k < n; ++k) {
                float a = xa + (xb - xa) * k / n, b = xa + (xb - xa) * (k + 1) / n;
                // s runs across the road (0 at z - 11, 1 at z + 11), t along it (one dash per 22 m).
                c.road.AddQuad(RoadAsphalt, {a, 0, z + kRoadHalf}, {b, 0, z + kRoadHalf}, {b, 0, z - kRoadHalf},
                               {a, 0, z - kRoadHalf}, Uv(1, a / 22), Uv(1, b / 22), Uv(0, b / 22), Uv(0, a / 22));
            }
        }
    for (int i = 0; i < kStreetLines; ++i)
        for (int j = 0; j < kStreetLines - 1; ++j) {
            float x = StreetX(i), za = StreetZ(j) + kRoadHalf, zb = StreetZ(j + 1) - kRoadHalf;
            int n = 9;
            for (int k = 0; k < n; ++k) {
                float a = za + (zb - za) * k / n, b = za + (zb - za) * (k + 1) / n;
                c.road.AddQuad(RoadAsphalt, {x - kRoadHalf, 0, b}, {x + kRoadHalf, 0, b}, {x + kRoadHalf, 0, a},
                               {x - kRoadHalf, 0, a}, Uv(0, b / 22), Uv(1, b / 22), Uv(1, a / 22), Uv(0, a / 22));
            }
        }
    // Crossings.
    for (int i = 0; i < kStreetLines; ++i)
        for (int j = 0; j < kStreetLines; ++j) {
            float x = StreetX(i), z = StreetZ(j), h = kRoadHalf;
            c.road.AddQuad(RoadCrossing, {x - h, 0, z + h}, {x + h, 0, z + h}, {x + h, 0, z - h}, {x - h, 0, z - h},
                           Uv(0, 0), Uv(1, 0), Uv(1, 1), Uv(0, 1));
        }

    // Pavements and kerbs around every block, and the outer pavement ring.
    for (int i = 0; i < kStreetLines - 1; ++i)
        for (int j = 0; j < kStreetLines - 1; ++j)
            Block(c, StreetX(i) + kRoadHalf, StreetZ(j) + kRoadHalf, StreetX(i + 1) - kRoadHalf, StreetZ(j + 1) - kRoadHalf);

    // Outer ring: pavement strip outside the outer streets, kerb, then the boundary wall and grass.
    const float ax = StreetX(0) - kRoadHalf, bx = StreetX(kStreetLines - 1) + kRoadHalf;
    const float az = StreetZ(0) - kRoadHalf, bz = StreetZ(kStreetLines - 1) + kRoadHalf;
    const float y = kKerbHeight;
    Ground(c.road, RoadPavement, kCityMinX, kCityMinZ, kCityMaxX, az, y, 30, 4);
    Ground(c.road, RoadPavement, kCityMinX, bz, kCityMaxX, kCityMaxZ, y, 30, 4);
    Ground(c.road, RoadPavement, kCityMinX, az, ax, bz, y, 30, 4);
    Ground(c.road, RoadPavement, bx, az, kCityMaxX, bz, y, 30, 4);
    Wall(c.road, RoadKerb, ax, bz, ax, az, 0, y, 30, 2, 0.3f);
    Wall(c.road, RoadKerb, bx, az, bx, bz, 0, y, 30, 2, 0.3f);
    Wall(c.road, RoadKerb, ax, az, bx, az, 0, y, 30, 2, 0.3f);
    Wall(c.road, RoadKerb, bx, bz, ax, bz, 0, y, 30, 2, 0.3f);
    Ground(c.physics, 0, kCityMinX, kCityMinZ, kCityMaxX, az, y, 60, 10);
    Ground(c.physics, 0, kCityMinX, bz, kCityMaxX, kCityMaxZ, y, 60, 10);
    Ground(c.physics, 0, kCityMinX, az, ax, bz, y, 60, 10);
    Ground(c.physics, 0, bx, az, kCityMaxX, bz, y, 60, 10);
    Wall(c.physics, 0, ax, bz, ax, az, 0, y, 60, 1, 1);
    Wall(c.physics, 0, bx, az, bx, bz, 0, y, 60, 1, 1);
    Wall(c.physics, 0, ax, az, bx, az, 0, y, 60, 1, 1);
    Wall(c.physics, 0, bx, bz, ax, bz, 0, y, 60, 1, 1);

    // Boundary wall (inner face toward the city), drawn and solid.
    const float x0 = kCityMinX, x1 = kCityMaxX, z0 = kCityMinZ, z1 = kCityMaxZ, top = y + kWallHeight;
    for (Mesh* m : {&c.map, &c.physics}) {
        int g = m == &c.map ? int(MapWall) : 0;
        Wall(*m, g, x0, z1, x0, z0, y, top, 30, 6, 3);
        Wall(*m, g, x1, z0, x1, z1, y, top, 30, 6, 3);
        Wall(*m, g, x0, z0, x1, z0, y, top, 30, 6, 3);
        Wall(*m, g, x1, z1, x0, z1, y, top, 30, 6, 3);
    }
    // Its outer face and top, and the grass beyond.
    Wall(c.map, MapWall, x0 - 0.5f, z0 - 0.5f, x0 - 0.5f, z1 + 0.5f, 0, top, 30, 6, 3);
    Wall(c.map, MapWall, x1 + 0.5f, z1 + 0.5f, x1 + 0.5f, z0 - 0.5f, 0, top, 30, 6, 3);
    Wall(c.map, MapWall, x1 + 0.5f, z0 - 0.5f, x0 - 0.5f, z0 - 0.5f, 0, top, 30, 6, 3);
    Wall(c.map, MapWall, x0 - 0.5f, z1 + 0.5f, x1 + 0.5f, z1 + 0.5f, 0, top, 30, 6, 3);
    Ground(c.map, MapWall, x0 - 0.5f, z0 - 0.5f, x0, z1 + 0.5f, top, 30, 1);
    Ground(c.map, MapWall, x1, z0 - 0.5f, x1 + 0.5f, z1 + 0.5f, top, 30, 1);
    Ground(c.map, MapWall, x0, z0 - 0.5f, x1, z0, top, 30, 1);
    Ground(c.map, MapWall, x0, z1, x1, z1 + 0.5f, top, 30, 1);
    const float o = kOuterGround;
    Ground(c.road, RoadGrass, x0 - o, z0 - o, x1 + o, z0 - 0.5f, 0, 45, 8);
    Ground(c.road, RoadGrass, x0 - o, z1 + 0.5f, x1 + o, z1 + o, 0, 45, 8);
    Ground(c.road, RoadGrass, x0 - o, z0 - 0.5f, x0 - 0.5f, z1 + 0.5f, 0, 45, 8);
    Ground(c.road, RoadGrass, x1 + 0.5f, z0 - 0.5f, x1 + o, z1 + 0.5f, 0, 45, 8);

    // Physics: the road plane under the whole city.
    Ground(c.physics, 0, kCityMinX, kCityMinZ, kCityMaxX, kCityMaxZ, 0, 60, 10);
}

// ---- buildings, courtyards and parks ----

void Tree(Mesh& m, int g, V3 base, float height, float width, float turn)
{
    for (int k = 0; k < 2; ++k) {
        float a = turn + k * kPi / 2, dx = std::cos(a) * width / 2, dz = std::sin(a) * width / 2;
        m.AddQuad(g, {base.x - dx, base.y, base.z - dz}, {base.x + dx, base.y, base.z + dz},
                  {base.x + dx, base.y + height, base.z + dz}, {base.x - dx, base.y + height, base.z - dz}, Uv(0, 0),
                  Uv(1, 0), Uv(1, 1), Uv(0, 1));
    }
}

void Building(City& c, float x0, float z0, float x1, float z1, float height, int facade)
{
    const float y = kKerbHeight, top = y + height, shops = y + kShopHeight;
    // Shop fronts on the ground floor (one tile = 8 m by 4 m), then the facade: one tile = 2 windows
    // (8 m) by 2 floors (7 m), the floors counted from the top of the shops.
    const float sides[4][4] = {{x1, z0, x0, z0}, {x0, z1, x1, z1}, {x0, z0, x0, z1}, {x1, z1, x1, z0}};
    for (const auto& w : sides) {
        Wall(c.map, MapShop, w[0], w[1], w[2], w[3], y, shops, 60, 8, kShopHeight, 0, y);
        Wall(c.map, facade, w[0], w[1], w[2], w[3], shops, top, 60, 8, 7, 0, shops);
    }
    Ground(c.map, MapRoof, x0, z0, x1, z1, top, 60, 10);
    for (Mesh* m : {&c.physics}) {
        Wall(*m, 0, x1, z0, x0, z0, y, top, 60, 1, 1);
        Wall(*m, 0, x0, z1, x1, z1, y, top, 60, 1, 1);
        Wall(*m, 0, x0, z0, x0, z1, y, top, 60, 1, 1);
        Wall(*m, 0, x1, z1, x1, z0, y, top, 60, 1, 1);
    }
    // A plant room on the roof, drawn near only.
    float w = x1 - x0, d = z1 - z0;
    c.addMap.AddBox(MapRoof, {x0 + w * 0.35f, top + 1.5f, z0 + d * 0.6f}, {std::min(8.0f, w * 0.3f), 3.0f, std::min(6.0f, d * 0.3f)},
                    {0, 0, 1, 1}, 0, false);
}

void BuildBlocks(City& c)
{
    const float centreX = StreetX(5), centreZ = StreetZ(5);
    for (int i = 0; i < kStreetLines - 1; ++i)
        for (int j = 0; j < kStreetLines - 1; ++j) {
            const float lx0 = StreetX(i) + kRoadHalf + kPavement, lz0 = StreetZ(j) + kRoadHalf + kPavement;
            const float lx1 = StreetX(i + 1) - kRoadHalf - kPavement, lz1 = StreetZ(j + 1) - kRoadHalf - kPavement;
            const float y = kKerbHeight;
            const bool park = (i * 7 + j * 3) % 9 == 4;
            // Distance from the centre makes the downtown taller.
            float bx = (StreetX(i) + 100 - centreX) / 1000, bz = (StreetZ(j) + 100 - centreZ) / 1000;
            float downtown = std::max(0.0f, 1.0f - std::sqrt(bx * bx + bz * bz));
            if (park) {
                Ground(c.road, RoadGrass, lx0, lz0, lx1, lz1, y + 0.01f, 42, 8);
                // Fence round the park with gaps at the middle of each side.
                float mx = (lx0 + lx1) / 2, mz = (lz0 + lz1) / 2, gap = 6, in = 0.6f;
                struct S {
                    float ax, az, bx, bz;
                } sides[8] = {{lx0 + in, lz0 + in, mx - gap, lz0 + in}, {mx + gap, lz0 + in, lx1 - in, lz0 + in},
                              {lx1 - in, lz1 - in, mx + gap, lz1 - in}, {mx - gap, lz1 - in, lx0 + in, lz1 - in},
                              {lx0 + in, lz1 - in, lx0 + in, mz + gap}, {lx0 + in, mz - gap, lx0 + in, lz0 + in},
                              {lx1 - in, lz0 + in, lx1 - in, mz - gap}, {lx1 - in, mz + gap, lx1 - in, lz1 - in}};
                for (const S& s : sides) {
                    Wall(c.green, GreenFence, s.ax, s.az, s.bx, s.bz, y, y + 1.6f, 20, 4, 1.6f);
                    Wall(c.physics, 0, s.ax, s.az, s.bx, s.bz, y, y + 1.6f, 60, 1, 1);
                }
                for (int k = 0; k < 36; ++k) {
                    float tx = lx0 + 8 + Rand01() * (lx1 - lx0 - 16), tz = lz0 + 8 + Rand01() * (lz1 - lz0 - 16);
                    if (std::fabs(tx - mx) < 5 || std::fabs(tz - mz) < 5)
                        continue;  // keep the paths free
                    Tree(c.green, GreenTree, {tx, y, tz}, 8 + Rand01() * 6, 6 + Rand01() * 3, Rand01() * kPi);
                }
                for (int k = 0; k < 24; ++k) {
                    float tx = lx0 + 4 + Rand01() * (lx1 - lx0 - 8), tz = lz0 + 4 + Rand01() * (lz1 - lz0 - 8);
                    Tree(c.addGreen, GreenHedge, {tx, y, tz}, 1.2f + Rand01(), 2.0f + Rand01(), Rand01() * kPi);
                }
                Ground(c.road, RoadPavement, mx - 2.5f, lz0, mx + 2.5f, lz1, y + 0.02f, 30, 4);
                Ground(c.road, RoadPavement, lx0, mz - 2.5f, mx - 2.5f, mz + 2.5f, y + 0.02f, 30, 4);
                Ground(c.road, RoadPavement, mx + 2.5f, mz - 2.5f, lx1, mz + 2.5f, y + 0.02f, 30, 4);
                continue;
            }
            // Built block: a ring of 8 plots of 56 m around a green courtyard.
            Ground(c.road, RoadPavement, lx0, lz0, lx1, lz1, y + 0.005f, 56, 4);
            const float plot = (lx1 - lx0) / 3;
            for (int pi = 0; pi < 3; ++pi)
                for (int pj = 0; pj < 3; ++pj) {
                    float px0 = lx0 + plot * pi, pz0 = lz0 + plot * pj, px1 = px0 + plot, pz1 = pz0 + plot;
                    if (pi == 1 && pj == 1) {
                        Ground(c.road, RoadGrass, px0 + 1, pz0 + 1, px1 - 1, pz1 - 1, y + 0.01f, 56, 8);
                        for (int k = 0; k < 6; ++k)
                            Tree(c.green, GreenTree, {px0 + 8 + Rand01() * (plot - 16), y, pz0 + 8 + Rand01() * (plot - 16)},
                                 7 + Rand01() * 5, 5 + Rand01() * 3, Rand01() * kPi);
                        // A low hedge round the lawn, seen from near by only.
                        const float e = 2.0f;
                        Wall(c.addGreen, GreenHedge, px0 + e, pz0 + e, px1 - e, pz0 + e, y, y + 1.1f, 8, 4, 1.1f);
                        Wall(c.addGreen, GreenHedge, px1 - e, pz0 + e, px1 - e, pz1 - e, y, y + 1.1f, 8, 4, 1.1f);
                        Wall(c.addGreen, GreenHedge, px1 - e, pz1 - e, px0 + e, pz1 - e, y, y + 1.1f, 8, 4, 1.1f);
                        Wall(c.addGreen, GreenHedge, px0 + e, pz1 - e, px0 + e, pz0 + e, y, y + 1.1f, 8, 4, 1.1f);
                        continue;
                    }
                    float floors = 3 + std::floor(Rand01() * (4 + 14 * downtown));
                    float h = floors * 3.5f;
                    int facade = int(Rand01() * kFacades) % kFacades;
                    float inset = 1.0f + Rand01() * 2.0f;
                    if (Rand01() < 0.4f) {
                        // Two buildings side by side along the longer street side.
                        bool alongX = (pj != 1);
                        if (alongX) {
                            float mid = (px0 + px1) / 2;
                            Building(c, px0 + inset, pz0 + inset, mid - 1, pz1 - inset, h, facade);
                            Building(c, mid + 1, pz0 + inset, px1 - inset, pz1 - inset,
                                     (3 + std::floor(Rand01() * (4 + 12 * downtown))) * 3.5f, (facade + 1) % kFacades);
                        } else {
                            float mid = (pz0 + pz1) / 2;
                            Building(c, px0 + inset, pz0 + inset, px1 - inset, mid - 1, h, facade);
                            Building(c, px0 + inset, mid + 1, px1 - inset, pz1 - inset,
                                     (3 + std::floor(Rand01() * (4 + 12 * downtown))) * 3.5f, (facade + 2) % kFacades);
                        }
                    } else {
                        Building(c, px0 + inset, pz0 + inset, px1 - inset, pz1 - inset, h, facade);
                    }
                }
        }
    // A row of trees outside the boundary wall.
    // Those the turn would carry beyond the map's edge are left out.
    auto outerTree = [&](float x, float z, float turn) {
        if (InsideMap(WorldPoint({x, 0, z}), 5))
            Tree(c.green, GreenTree, {x, 0, z}, 10, 7, turn);
    };
    for (float x = kCityMinX - 20; x <= kCityMaxX + 20; x += 24) {
        outerTree(x, kCityMinZ - 12, x);
        outerTree(x, kCityMaxZ + 12, x);
    }
    for (float z = kCityMinZ; z <= kCityMaxZ; z += 24) {
        outerTree(kCityMinX - 12, z, z);
        outerTree(kCityMaxX + 12, z, z);
    }
}

// ---- street lamps ----

void Lamp(City& c, V3 pole, V3 towardRoad)
{
    V3 head = pole + towardRoad * (kLampPoleOffset - kLampHeadOffset);
    head.y = kKerbHeight + kLampHeight;
    const UvRect metal{0, 0, 1, 1};
    c.addMap.AddBox(MapMetal, {pole.x, kKerbHeight + kLampHeight / 2, pole.z}, {0.22f, kLampHeight, 0.22f}, metal, 0, false);
    V3 mid = (pole + head) * 0.5f;
    float armLen = kLampPoleOffset - kLampHeadOffset + 0.2f;
    V3 armSize = std::fabs(towardRoad.x) > 0.5f ? V3{armLen, 0.14f, 0.14f} : V3{0.14f, 0.14f, armLen};
    c.addMap.AddBox(MapMetal, {mid.x, head.y + 0.15f, mid.z}, armSize, metal, 0, false);
    c.addMap.AddBox(MapLamp, {head.x, head.y + 0.05f, head.z}, {0.7f, 0.2f, 0.7f}, {0.9f, 0.9f, 1, 1});
    // Physics: the pole.
    c.physics.AddBox(0, {pole.x, kKerbHeight + kLampHeight / 2, pole.z}, {0.22f, kLampHeight, 0.22f}, metal, 0, false);
    c.lampHeads.push_back(head);
}

void BuildLamps(City& c)
{
    const float offsets[3] = {30, 89, 148};
    for (int j = 0; j < kStreetLines; ++j)
        for (int i = 0; i < kStreetLines - 1; ++i)
            for (int k = 0; k < 3; ++k) {
                float side = ((i + j + k) % 2) ? 1.0f : -1.0f;
                V3 pole{StreetX(i) + kRoadHalf + offsets[k], kKerbHeight, StreetZ(j) + side * kLampPoleOffset};
                Lamp(c, pole, {0, 0, -side});
            }
    for (int i = 0; i < kStreetLines; ++i)
        for (int j = 0; j < kStreetLines - 1; ++j)
            for (int k = 0; k < 3; ++k) {
                float side = ((i + j + k) % 2) ? -1.0f : 1.0f;
                V3 pole{StreetX(i) + side * kLampPoleOffset, kKerbHeight, StreetZ(j) + kRoadHalf + offsets[k]};
                Lamp(c, pole, {-side, 0, 0});
            }
    // Light markers: one small triangle per lamp, its centroid at the lamp head.
    for (const V3& h : c.lampHeads)
        c.lights.AddTri(0, h + V3{0.2f, 0, 0}, h + V3{-0.1f, 0, -0.17f}, h + V3{-0.1f, 0, 0.17f}, Uv(0, 0), Uv(1, 0),
                        Uv(0, 1));
}

// ---- textures of the world layers ----

vtw::Image RoadTexture()
{
    // s across the road (0 = one kerb, 1 = the other), t along it, one tile per 22 m.
    vtw::Image im(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float n = 0.22f + 0.08f * Fbm(x / 6.0f, y / 6.0f, 11, 4);
            Put(im, x, y, {n, n, n * 1.04f});
        }
    const Rgba paint{0.9f, 0.9f, 0.85f}, yellow{0.92f, 0.8f, 0.2f};
    FillRect(im, 9, 0, 13, 256, paint);    // edge lines at 0.5 m from the kerb
    FillRect(im, 243, 0, 247, 256, paint);
    FillRect(im, 124, 0, 127, 256, yellow);  // double centre line
    FillRect(im, 129, 0, 132, 256, yellow);
    FillRect(im, 62, 0, 65, 128, paint);   // lane dashes
    FillRect(im, 191, 0, 194, 128, paint);
    return im;
}

vtw::Image CrossingTexture()
{
    vtw::Image im(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float n = 0.2f + 0.08f * Fbm(x / 6.0f, y / 6.0f, 12, 4);
            Put(im, x, y, {n, n, n * 1.04f});
        }
    for (int k = 0; k < 8; ++k) {
        float a = 24 + k * 27.0f;
        FillRect(im, a, 2, a + 14, 22, {0.85f, 0.85f, 0.82f});
        FillRect(im, a, 234, a + 14, 254, {0.85f, 0.85f, 0.82f});
        FillRect(im, 2, a, 22, a + 14, {0.85f, 0.85f, 0.82f});
        FillRect(im, 234, a, 254, a + 14, {0.85f, 0.85f, 0.82f});
    }
    return im;
}

vtw::Image Tiles(int size, int cells, Rgba a, Rgba b, int seed)
{
    vtw::Image im(size, size, 3);
    int cs = size / cells;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float n = Fbm(x / 5.0f, y / 5.0f, seed, 3);
            Rgba c = Mix(a, b, n);
            if (x % cs < 2 || y % cs < 2)
                c = Mix(c, {0, 0, 0, 1}, 0.35f);
            Put(im, x, y, c);
        }
    return im;
}

vtw::Image HeightOf(const vtw::Image& colour)
{
    vtw::Image h(colour.width, colour.height, 3);
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            const uint8_t* p = colour.At(x, y);
            uint8_t v = uint8_t((p[0] + p[1] + p[2]) / 3);
            uint8_t* q = h.At(x, y);
            q[0] = q[1] = q[2] = v;
        }
    return h;
}

vtw::Image Facade(int style)
{
    static const Rgba walls[kFacades] = {{0.72f, 0.62f, 0.5f}, {0.55f, 0.3f, 0.25f}, {0.78f, 0.78f, 0.74f},
                                         {0.45f, 0.5f, 0.55f}, {0.85f, 0.75f, 0.55f}, {0.35f, 0.36f, 0.4f}};
    vtw::Image im(256, 256, 3);
    Rgba wall = walls[style];
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            Put(im, x, y, Mix(wall, Mix(wall, {0, 0, 0, 1}, 0.3f), Fbm(x / 9.0f, y / 9.0f, 30 + style, 3) * 0.6f));
    // Two floors of two windows; style 3 and 5 are glass office fronts.
    bool office = style == 3 || style == 5;
    for (int fy = 0; fy < 2; ++fy)
        for (int fx = 0; fx < 2; ++fx) {
            float x0 = fx * 128 + (office ? 8 : 28), x1 = fx * 128 + (office ? 120 : 100);
            float y0 = fy * 128 + (office ? 14 : 26), y1 = fy * 128 + (office ? 110 : 100);
            Rgba glass = office ? Rgba{0.25f, 0.38f, 0.5f} : Rgba{0.18f, 0.22f, 0.3f};
            if (((fx + fy * 3 + style) % 4) == 0)
                glass = {0.85f, 0.75f, 0.45f};  // a lit window
            GradientRect(im, x0, y0, x1, y1, Mix(glass, {1, 1, 1, 1}, 0.25f), glass);
            FrameRect(im, x0 - 3, y0 - 3, x1 + 3, y1 + 3, 3, Mix(wall, {1, 1, 1, 1}, 0.35f));
            if (!office)
                FillRect(im, (x0 + x1) / 2 - 1.5f, y0, (x0 + x1) / 2 + 1.5f, y1, {0.85f, 0.85f, 0.8f});
            FillRect(im, x0 - 6, y1 + 3, x1 + 6, y1 + 9, Mix(wall, {0, 0, 0, 1}, 0.25f));  // sill
        }
    return im;
}

vtw::Image ShopFront()
{
    // 8 m of shop front by 4 m: a fascia with a name, a window and a door, an awning over them.
    vtw::Image im(256, 128, 3);
    Fill(im, {0.3f, 0.28f, 0.26f});
    static const char* names[4] = {"CAFE", "BAKERY", "MARKET", "BOOKS"};
    static const Rgba fascia[4] = {{0.6f, 0.15f, 0.1f}, {0.15f, 0.35f, 0.6f}, {0.15f, 0.45f, 0.2f}, {0.5f, 0.4f, 0.1f}};
    for (int k = 0; k < 2; ++k) {
        float x0 = k * 128.0f;
        FillRect(im, x0 + 4, 6, x0 + 124, 28, fascia[(k * 3 + 1) % 4]);
        DrawText(im, names[(k * 3 + 1) % 4], x0 + 64, 24, 16, {0.95f, 0.92f, 0.85f}, 1);
        for (int s = 0; s < 8; ++s)
            FillRect(im, x0 + 4 + s * 15, 28, x0 + 11 + s * 15, 38, s % 2 ? Rgba{0.9f, 0.9f, 0.85f} : fascia[(k * 3 + 1) % 4]);
        GradientRect(im, x0 + 8, 44, x0 + 86, 122, {0.5f, 0.6f, 0.65f}, {0.75f, 0.65f, 0.45f});  // lit window
        FillRect(im, x0 + 94, 48, x0 + 120, 128, {0.2f, 0.14f, 0.1f});                               // door
        FrameRect(im, x0 + 6, 42, x0 + 88, 124, 2, {0.15f, 0.15f, 0.15f});
    }
    return im;
}

vtw::Image TreeTexture()
{
    vtw::Image im(256, 256, 4);
    Fill(im, {0.2f, 0.35f, 0.15f, 0});
    FillRect(im, 120, 150, 136, 256, {0.35f, 0.25f, 0.15f, 1});
    for (int k = 0; k < 70; ++k) {
        float a = Hash01(k, 1, 77) * 2 * kPi, r = std::sqrt(Hash01(k, 2, 77)) * 90;
        float cx = 128 + std::cos(a) * r, cy = 105 + std::sin(a) * r * 0.85f;
        float shade = 0.6f + 0.4f * Hash01(k, 3, 77);
        FillCircle(im, cx, cy, 14 + 10 * Hash01(k, 4, 77), {0.16f * shade, 0.42f * shade, 0.12f * shade, 1}, 2);
    }
    return im;
}

vtw::Image FenceTexture()
{
    vtw::Image im(128, 128, 4);
    Fill(im, {0.2f, 0.22f, 0.2f, 0});
    for (int k = 0; k < 8; ++k)
        FillRect(im, k * 16 + 6, 8, k * 16 + 10, 128, {0.15f, 0.17f, 0.15f, 1});
    FillRect(im, 0, 10, 128, 16, {0.15f, 0.17f, 0.15f, 1});
    FillRect(im, 0, 100, 128, 106, {0.15f, 0.17f, 0.15f, 1});
    for (int k = 0; k < 8; ++k)
        FillCircle(im, k * 16 + 8, 8, 4, {0.15f, 0.17f, 0.15f, 1});
    return im;
}

vtw::Image HedgeTexture()
{
    vtw::Image im(128, 128, 4);
    Fill(im, {0.2f, 0.4f, 0.15f, 0});
    for (int k = 0; k < 40; ++k) {
        float cx = 10 + Hash01(k, 1, 91) * 108, cy = 30 + Hash01(k, 2, 91) * 90;
        float shade = 0.6f + 0.4f * Hash01(k, 3, 91);
        FillCircle(im, cx, cy, 10 + 6 * Hash01(k, 4, 91), {0.2f * shade, 0.45f * shade, 0.15f * shade, 1}, 2);
    }
    return im;
}

bool WriteWorldTextures(const std::string& base)
{
    const std::string d = base + "/world/textures/";
    auto pair = [&](const std::string& name, const vtw::Image& im, float bump) {
        return SaveTga(d + name + ".tga", im) && SaveTga(d + name + "_n.tga", NormalMapFromHeight(HeightOf(im), bump));
    };
    bool ok = pair("road", RoadTexture(), 2.0f);
    ok = ok && pair("crossing", CrossingTexture(), 2.0f);
    ok = ok && pair("pavement", Tiles(256, 4, {0.6f, 0.58f, 0.55f}, {0.5f, 0.48f, 0.46f}, 21), 4.0f);
    ok = ok && pair("kerb", Tiles(128, 2, {0.7f, 0.7f, 0.68f}, {0.55f, 0.55f, 0.53f}, 22), 3.0f);
    vtw::Image grass(256, 256, 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            Put(grass, x, y, Mix({0.18f, 0.35f, 0.1f}, {0.3f, 0.5f, 0.16f}, Fbm(x / 7.0f, y / 7.0f, 23, 4)));
    ok = ok && pair("grass", grass, 3.0f);
    for (int f = 0; f < kFacades; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "facade%d.tga", f);
        ok = ok && SaveTga(d + name, Facade(f));
    }
    ok = ok && SaveTga(d + "roof.tga", Tiles(128, 2, {0.35f, 0.33f, 0.32f}, {0.25f, 0.24f, 0.24f}, 24));
    ok = ok && SaveTga(d + "wall.tga", Tiles(128, 4, {0.6f, 0.56f, 0.5f}, {0.5f, 0.46f, 0.42f}, 25));
    vtw::Image metal(64, 64, 3);
    GradientRect(metal, 0, 0, 64, 64, {0.45f, 0.47f, 0.5f}, {0.25f, 0.26f, 0.28f});
    ok = ok && SaveTga(d + "metal.tga", metal);
    ok = ok && SaveTga(d + "shop.tga", ShopFront());
    vtw::Image lampGlass(64, 64, 3);
    Fill(lampGlass, {1.0f, 0.95f, 0.8f});
    ok = ok && SaveTga(d + "lamp.tga", lampGlass);
    ok = ok && SaveTga(d + "tree.tga", TreeTexture());
    ok = ok && SaveTga(d + "fence.tga", FenceTexture());
    ok = ok && SaveTga(d + "hedge.tga", HedgeTexture());
    return ok || Fail(d);
}

void SetUpLayers(City& c)
{
    const char* roadNames[RoadGroups] = {"road", "crossing", "pavement", "kerb", "grass"};
    for (int g = 0; g < RoadGroups; ++g)
        c.road.AddGroup(roadNames[g], c.road.AddMaterial(roadNames[g], std::string(roadNames[g]) + ".tga",
                                                          std::string(roadNames[g]) + "_n.tga"));
    for (Mesh* m : {&c.map, &c.addMap}) {
        for (int f = 0; f < kFacades; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "facade%d", f);
            m->AddGroup(name, m->AddMaterial(name, std::string(name) + ".tga", ""));
        }
        m->AddGroup("roof", m->AddMaterial("roof", "roof.tga", ""));
        m->AddGroup("wall", m->AddMaterial("wall", "wall.tga", ""));
        m->AddGroup("metal", m->AddMaterial("metal", "metal.tga", ""));
        m->AddGroup("lamp", m->AddMaterial("lamp", "lamp.tga", ""));
        m->AddGroup("shop", m->AddMaterial("shop", "shop.tga", ""));
    }
    for (Mesh* m : {&c.green, &c.addGreen}) {
        m->AddGroup("tree", m->AddMaterial("tree", "tree.tga", ""));
        m->AddGroup("fence", m->AddMaterial("fence", "fence.tga", ""));
        m->AddGroup("hedge", m->AddMaterial("hedge", "hedge.tga", ""));
    }
    c.physics.AddGroup("terrain", -1);
    c.lights.AddGroup("lamps", -1);
}

bool WriteQuadtree(const std::string& path, const City& c)
{
    std::vector<vtw::QtCell> cells(vtw::kQuadtreeCells);
    std::vector<std::pair<float, float>> centres = vtw::QuadtreeLeafCentres();
    const Mesh* layers[vtw::kQuadtreeLayers] = {&c.road, &c.map, &c.green, &c.addMap, &c.addGreen};
    for (int i = 0; i < vtw::kQuadtreeCells; ++i) {
        cells[i].centre[0] = centres[i].first;
        cells[i].centre[2] = centres[i].second;
        cells[i].half = vtw::kQuadtreeHalf / 32;
        for (int k = 0; k < vtw::kQuadtreeLayers; ++k)
            cells[i].layers[k].resize(layers[k]->groups.size());
    }
    for (int k = 0; k < vtw::kQuadtreeLayers; ++k)
        for (size_t g = 0; g < layers[k]->groups.size(); ++g)
            for (const Tri& t : layers[k]->groups[g]) {
                V3 m = (t.p[0] + t.p[1] + t.p[2]) * (1.0f / 3);
                int leaf = vtw::QuadtreeLeafAt(m.x, m.z);
                if (leaf >= 0)
                    cells[leaf].layers[k][g].push_back(ToQtTriangle(t));
            }
    return vtw::WriteFileBytes(path, vtw::EncodeQuadtree(cells)) || Fail(path);
}

// ---- race routes and road-side objects ----

constexpr int kPropTypes = 23;

struct PropPlace {
    int type;
    float lateral;     // from the centre line, toward the side
    bool across;       // heading across the street instead of along it
};

void AddProp(Mesh& objects, int type, V3 pos, V3 heading)
{
    // One triangle per prop: vertex 0 the origin on the ground, vertex 1 - vertex 0 the heading.
    V3 side = Cross(heading, {0, 1, 0});
    objects.AddTri(type, pos, pos + heading, pos + side * 0.5f, Uv(0, 0), Uv(1, 0), Uv(0, 1));
}

bool WriteRace(const std::string& base, int race)
{
    std::vector<vtw::RoutePoint> route = RaceRoute(race);
    TurnToWorld(route);
    char name[96];
    std::snprintf(name, sizeof name, "%s/world/races/%d.ai", base.c_str(), race);
    if (!vtw::WriteFileBytes(name, vtw::EncodeRoute(route)))
        return Fail(name);

    // Props along the loop's straights, both sides of the street, clear of the lamps.
    Mesh objects;
    for (int t = 0; t < kPropTypes; ++t)
        objects.AddGroup("type" + std::to_string(t), -1);
    std::vector<std::pair<int, int>> corners = RaceCorners(race);
    const size_t n = corners.size();
    int serial = race * 131;
    const float ys = kKerbHeight;
    static const PropPlace kinds[] = {
        {1, 13.0f, true},  {2, 12.6f, true},   {3, 12.6f, true},   {4, 12.6f, true},   {5, 12.6f, true},
        {6, 12.8f, true},  {7, 12.8f, true},   {8, 14.2f, true},   {9, 14.2f, true},   {10, 14.2f, true},
        {11, 14.6f, false}, {12, 14.0f, true}, {13, 14.0f, true},  {14, 14.6f, false}, {15, 14.6f, false},
        {16, 12.7f, false}, {17, 14.2f, false}, {18, 14.3f, false}, {19, 13.6f, true},  {20, 15.6f, false},
        {21, 15.6f, false},
    };
    const int kindCount = int(sizeof kinds / sizeof kinds[0]);
    for (size_t k = 0; k < n; ++k) {
        V3 a{StreetX(corners[k].first), ys, StreetZ(corners[k].second)};
        V3 b{StreetX(corners[(k + 1) % n].first), ys, StreetZ(corners[(k + 1) % n].second)};
        V3 d = Normalize(b - a), right = Cross(d, {0, 1, 0});
        int blocks = int(std::lround(Length(b - a) / kBlockPitch));
        for (int blk = 0; blk < blocks; ++blk) {
            V3 s0 = a + d * (blk * kBlockPitch);
            // A signal mast at the start of every block on the right, its arm over the road.
            AddProp(objects, 0, s0 + d * (kRoadHalf + kKerbRadius + 3) + right * 13.8f, right * -1.0f);
            for (float along : {34.0f, 58.0f, 74.0f, 114.0f, 130.0f, 168.0f}) {
                for (float sideSign : {1.0f, -1.0f}) {
                    ++serial;
                    if ((serial * 7) % 5 == 0)
                        continue;  // leave some gaps
                    const PropPlace& p = kinds[(serial * 11 + blk * 3) % kindCount];
                    V3 side = right * sideSign;
                    V3 pos = s0 + d * along + side * p.lateral;
                    V3 heading = p.across ? side : d;
                    if (p.type == 18)
                        heading = d * -sideSign;  // the shelter's back wall toward the buildings
                    AddProp(objects, p.type, pos, heading);
                }
            }
        }
    }
    TurnToWorld(objects);
    std::snprintf(name, sizeof name, "%s/world/models/objects%d.sbm", base.c_str(), race);
    return WriteModel(name, objects) || Fail(name);
}

}  // namespace

bool GenerateWorld(const std::string& base)
{
    City c;
    SetUpLayers(c);
    BuildStreets(c);
    BuildBlocks(c);
    BuildLamps(c);
    // The whole city from the plan into the world, once; then the drawn layers end at the map's edge.
    for (Mesh* m : c.All())
        TurnToWorld(*m);
    for (Mesh* m : c.Drawn())
        KeepInsideMap(*m);
    const std::string d = base + "/world/models/";
    bool ok = WriteWorldTextures(base);
    ok = ok && (WriteModel(d + "physic.sbm", c.physics) || Fail(d + "physic.sbm"));
    ok = ok && (WriteModel(d + "main_road.sbm", c.road) || Fail(d + "main_road.sbm"));
    ok = ok && (WriteModel(d + "main_map.sbm", c.map) || Fail(d + "main_map.sbm"));
    ok = ok && (WriteModel(d + "main_transparency.sbm", c.green) || Fail(d + "main_transparency.sbm"));
    ok = ok && (WriteModel(d + "add_map.sbm", c.addMap) || Fail(d + "add_map.sbm"));
    ok = ok && (WriteModel(d + "add_transparency.sbm", c.addGreen) || Fail(d + "add_transparency.sbm"));
    ok = ok && (WriteModel(d + "light.sbm", c.lights) || Fail(d + "light.sbm"));
    ok = ok && WriteQuadtree(d + "qt.qt", c);
    for (int r = 1; r <= kRaces && ok; ++r)
        ok = WriteRace(base, r);
    return ok;
}

}  // namespace gen
