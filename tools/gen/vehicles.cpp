// Race cars (base/cars/0..16), the wheel support and the traffic cars (base/city/0..3).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/gen/art.h"
#include "tools/gen/gen.h"
#include "tools/gen/mesh.h"
#include "tools/gen/models.h"

namespace gen {

namespace {

constexpr float kPi = 3.14159265f;

// Side profile of a body family, car frame (x forward, y up, z right), origin at the body centre.
struct Family {
    float front, rear;      // x of the nose and tail faces
    float noseY, beltY, tailY;
    // Outline of the cabin along x: the windscreen runs from cabinFrontX up to roofFrontX, and the
    // rear screen from roofRearX down to cabinRearX. The upper points sit at roofY, while the
    // lower ones take their height from TopY, so the cabin follows the body when the belt line
    // changes.
    float cabinFrontX, roofFrontX, roofRearX, cabinRearX, roofY, roofHalf;
    // Half width at the sill, before HalfWidth narrows it near the nose and tail. The body's upper
    // edge is drawn 0.14 further in on each side.
    float halfWidth;
    float wheelX;           // |x| of the axles
};

// LampsOf derives the lamp layout from the nose, tail and width values here, so changing one of
// those moves the glow points as well as the body. The cabin values have no effect on the lamps.
const Family kFamilies[kCarFamilies] = {
    // coupe
    {3.20f, -3.20f, 0.05f, 0.22f, 0.25f, 0.95f, -0.05f, -1.25f, -2.20f, 0.86f, 1.05f, 1.36f, 1.93653f},
    // long sedan (long axles)
    {3.22f, -3.22f, 0.12f, 0.28f, 0.32f, 1.15f, 0.30f, -1.45f, -2.40f, 0.95f, 1.08f, 1.38f, 2.01030f},
    // low wedge
    {3.22f, -3.18f, -0.14f, 0.16f, 0.32f, 0.55f, -0.45f, -1.15f, -2.00f, 0.72f, 1.00f, 1.40f, 1.93653f},
    // hatchback
    {3.10f, -3.05f, 0.16f, 0.30f, 0.38f, 1.30f, 0.45f, -2.20f, -2.95f, 0.98f, 1.10f, 1.36f, 1.93653f},
    // fastback
    {3.24f, -3.16f, 0.20f, 0.30f, 0.26f, 0.70f, -0.20f, -1.00f, -2.90f, 0.86f, 1.05f, 1.40f, 1.93653f},
};

// Indexed by model, giving a row of kFamilies. Families repeat up to four times; WriteCar counts
// the earlier models of the same family and alters the cabin accordingly, so inserting or
// reordering entries changes the shape of later cars too.
const int kModelFamily[kCarModels] = {0, 1, 2, 3, 4, 1, 0, 2, 4, 3, 0, 2, 1, 3, 4, 3, 4};

// Height of the underside without skirts. The arch tops at kArchTopY lie 0.62 above it.
constexpr float kBottomY = -0.60f;
// The body and lamp models are drawn 0.05 above the car's matrix; glows and exhaust are not.
constexpr float kBodyLift = 0.05f;

// Exhaust outlets of the race code (x, y, +-z), car frame; the pipes end there.
const float kOutlets[kCarModels][3] = {
    {-3.093f, -0.682f, 1.112f}, {-2.882f, -0.685f, 0.859f}, {-3.179f, -0.665f, 0.689f}, {-3.162f, -0.745f, 0.887f},
    {-3.194f, -0.647f, 0.886f}, {-3.077f, -0.682f, 0.395f}, {-3.135f, -0.609f, 0.843f}, {-3.047f, -0.654f, 0.809f},
    {-3.047f, -0.699f, 0.854f}, {-3.381f, -0.72f, 0.689f},  {-3.312f, -0.671f, 0.798f}, {-3.244f, -0.636f, 0.784f},
    {-2.929f, -0.589f, 1.107f}, {-3.176f, -0.709f, 0.801f}, {-3.07f, -0.554f, 0.875f},  {-3.368f, -0.622f, 0.677f},
    {-3.17f, -0.588f, 0.65f}};
constexpr float kArchTopY = 0.02f;

// Height of the body's upper edge at station x, interpolated between six profile points. Both ends
// drop by 0.14, over 0.18 at the tail and 0.25 at the nose. On the coupe, x = 3.10 lies between
// (2.95, 0.05) and (3.20, -0.09), so k = 0.6 and the result is -0.034.
float TopY(const Family& f, float x)
{
    struct P {
        float x, y;
    } pts[] = {{f.rear, f.tailY - 0.14f}, {f.rear + 0.18f, f.tailY}, {f.cabinRearX, f.beltY + 0.02f},
               {f.cabinFrontX, f.beltY}, {f.front - 0.25f, f.noseY}, {f.front, f.noseY - 0.14f}};
    // Stations behind the tail take the tail's height, and the final return does the same for
    // stations ahead of the nose, so nothing is extrapolated.
    if (x <= pts[0].x)
        return pts[0].y;
    for (int i = 0; i + 1 < 6; ++i)
        if (x <= pts[i + 1].x) {
            // The lower limit on the span keeps the division finite if two profile points fall on
            // the same x.
            float k = (x - pts[i].x) / std::max(1e-4f, pts[i + 1].x - pts[i].x);
            return pts[i].y + (pts[i + 1].y - pts[i].y) * k;
        }
    return pts[5].y;
}

// Height of the body's lower edge: it jumps to the arch top within 0.52 of either axle and is flat
// elsewhere. The drop lowers the sills but not the arches. Because this is a step and not a curve,
// the shape of an arch depends on where BuildBody places its stations.
float BottomY(const Family& f, float x, float drop)
{
    for (float w : {f.wheelX, -f.wheelX})
        if (std::fabs(x - w) < 0.52f)
            return kArchTopY;
    return kBottomY - drop;
}

// The plan narrows linearly over the last 0.5 at each end, losing 0.125 at the very nose and tail.
// The coupe goes from 1.36 to 1.235 there.
float HalfWidth(const Family& f, float x)
{
    float end = std::min(f.front - x, x - f.rear);
    return f.halfWidth - (end < 0.5f ? (0.5f - end) * 0.25f : 0.0f);
}

// Atlas cells of car.tga (drawn coordinates).
const UvRect kSide{0.0f, 0.5f, 0.5f, 1.0f};
// PaintTexture must paint the same cells as these rectangles. Image rows count down from t = 1, so
// t 0.5 to 1 is rows 0 to 255 of its 512, and the cells with t 0 to 0.25 are rows 384 to 511.
const UvRect kTop{0.5f, 0.5f, 1.0f, 1.0f};
const UvRect kTrim{0.0f, 0.0f, 0.25f, 0.25f};
const UvRect kGrille{0.25f, 0.0f, 0.5f, 0.25f};
const UvRect kRear{0.5f, 0.0f, 0.75f, 0.25f};
const UvRect kInterior{0.75f, 0.0f, 1.0f, 0.25f};
const UvRect kChrome{0.0f, 0.25f, 0.5f, 0.5f};
const UvRect kLightBar{0.5f, 0.25f, 1.0f, 0.5f};

// Maps a position within a cell, u and v from 0 to 1, to atlas coordinates. Nothing is clamped, so
// values outside that range sample the neighbouring cell.
UV At(const UvRect& r, float u, float v) { return {r.s0 + (r.s1 - r.s0) * u, r.t0 + (r.t1 - r.t0) * v}; }

struct CarStyle {
    Rgba paint, stripe;
    int spoiler;  // 0 none, 1 lip, 2 wing
    bool scoop;
    float skirt;  // how far the sills come down
    bool police;
    // Selects the row of kOutlets at which BuildBody ends the tail pipes.
    int model;
};

// The lower body loft, the roof and the inner cabin shell into group g of the body mesh.
void BuildBody(Mesh& m, int g, const Family& f, const CarStyle& st)
{
    // Stations along the car at which the loft is cut. The corners of the TopY profile are
    // included because the panels between stations are flat: a corner without a station would be
    // cut off, and the cabin would no longer meet the body at its base.
    std::vector<float> xs = {f.rear, f.rear + 0.18f, f.front - 0.25f, f.front, f.cabinFrontX, f.cabinRearX};
    for (float w : {f.wheelX, -f.wheelX})
        for (float d : {-0.62f, -0.53f, 0.53f, 0.62f})
            xs.push_back(w + d);
    // The stations at 0.53 from an axle lie just outside the arch range of BottomY and keep the
    // sill height, so the arch rises at the stations between them. The 0.8 step is shorter than
    // the 1.04 wide opening, which guarantees at least one there; a step longer than the opening
    // could leave an arch closed.
    for (float x = f.rear; x < f.front; x += 0.8f)
        xs.push_back(x);
    // Sorting comes first because unique compares neighbours only. Stations closer than 0.02 are
    // merged to avoid sliver panels. On the coupe, eight steps of 0.8 from -3.20 land on the nose
    // at 3.20, give or take rounding, and would otherwise double that station.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end(), [](float a, float b) { return std::fabs(a - b) < 0.02f; }), xs.end());

    const float len = f.front - f.rear;
    auto su = [&](float x) { return (x - f.rear) / len; };
    // Each pass builds the slice between two neighbouring stations. The top, side and underside
    // quads, like the nose and tail faces further down, list their corners counter-clockwise as
    // seen from outside; a new panel needs the same order to face outward.
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        float x0 = xs[i], x1 = xs[i + 1];
        float t0 = TopY(f, x0), t1 = TopY(f, x1);
        float b0 = BottomY(f, x0, st.skirt), b1 = BottomY(f, x1, st.skirt);
        float w0 = HalfWidth(f, x0), w1 = HalfWidth(f, x1);
        // The upper edge is 0.14 narrower than the sill on each side, so the flanks lean inward.
        // BuildGlass subtracts the same 0.14, which is what makes the windows meet the body;
        // change both together.
        float tw0 = w0 - 0.14f, tw1 = w1 - 0.14f;
        // Heights from -0.7 to 0.9 fill the side cell from bottom to top. The 0.1 below kBottomY
        // is the room for skirts: a bodyKit of 3 gives a skirt of 0.09 and still fits, while a
        // skirt deeper than 0.1 would read from the cell below.
        auto sv = [&](float y) { return (y - (kBottomY - 0.1f)) / 1.6f; };
        // top
        m.AddQuad(g, {x0, t0, -tw0}, {x0, t0, tw0}, {x1, t1, tw1}, {x1, t1, -tw1}, At(kTop, su(x0), 0),
                  At(kTop, su(x0), 1), At(kTop, su(x1), 1), At(kTop, su(x1), 0));
        // sides
        m.AddQuad(g, {x0, b0, w0}, {x1, b1, w1}, {x1, t1, tw1}, {x0, t0, tw0}, At(kSide, su(x0), sv(b0)),
                  At(kSide, su(x1), sv(b1)), At(kSide, su(x1), sv(t1)), At(kSide, su(x0), sv(t0)));
        // The left side runs s backwards, because the car's nose points to the left when seen from
        // there. Without the 1 - su, the racing number and the POLICE lettering would appear
        // mirrored on this side.
        m.AddQuad(g, {x1, b1, -w1}, {x0, b0, -w0}, {x0, t0, -tw0}, {x1, t1, -tw1}, At(kSide, 1 - su(x1), sv(b1)),
                  At(kSide, 1 - su(x0), sv(b0)), At(kSide, 1 - su(x0), sv(t0)), At(kSide, 1 - su(x1), sv(t1)));
        // underside
        m.AddQuad(g, {x0, b0, w0}, {x0, b0, -w0}, {x1, b1, -w1}, {x1, b1, w1}, At(kTrim, su(x0), 1),
                  At(kTrim, su(x0), 0), At(kTrim, su(x1), 0), At(kTrim, su(x1), 1));
        // the arch walls where the bottom steps up
        if (std::fabs(b0 - b1) > 0.01f) {
            float xb = b0 < b1 ? x1 : x0;  // the wall stands at the higher bottom's station
            float lo = std::min(b0, b1), hi = std::max(b0, b1), w = HalfWidth(f, xb);
            bool facesRear = b0 > b1;  // bottom drops going forward: the wall looks backward into the arch
            if (facesRear)
                m.AddQuad(g, {xb, lo, w}, {xb, lo, -w}, {xb, hi, -w}, {xb, hi, w}, At(kTrim, 0, 0), At(kTrim, 1, 0),
                          At(kTrim, 1, 1), At(kTrim, 0, 1));
            else
                m.AddQuad(g, {xb, lo, -w}, {xb, lo, w}, {xb, hi, w}, {xb, hi, -w}, At(kTrim, 0, 0), At(kTrim, 1, 0),
                          At(kTrim, 1, 1), At(kTrim, 0, 1));
        }
    }
    // nose and tail faces
    {
        float x = f.front, b = BottomY(f, x, st.skirt), t = TopY(f, x), w = HalfWidth(f, x), tw = w - 0.14f;
        m.AddQuad(g, {x, b, w}, {x, b, -w}, {x, t, -tw}, {x, t, tw}, At(kGrille, 0, 0), At(kGrille, 1, 0),
                  At(kGrille, 1, 1), At(kGrille, 0, 1));
        // The same variables are reused for the tail. The z signs of the corners are swapped
        // relative to the nose so that this face looks backward.
        x = f.rear, b = BottomY(f, x, st.skirt), t = TopY(f, x), w = HalfWidth(f, x), tw = w - 0.14f;
        m.AddQuad(g, {x, b, -w}, {x, b, w}, {x, t, tw}, {x, t, -tw}, At(kRear, 0, 0), At(kRear, 1, 0), At(kRear, 1, 1),
                  At(kRear, 0, 1));
    }
    // roof
    float rw = f.roofHalf;
    // The roof reads the middle of the top cell, so the twin stripes continue from the bonnet at
    // nearly the same width: one unit of v covers 2.44 across the coupe's body and 2.1 / 0.8 =
    // 2.625 across its roof.
    m.AddQuad(g, {f.roofRearX, f.roofY, -rw}, {f.roofRearX, f.roofY, rw}, {f.roofFrontX, f.roofY, rw},
              {f.roofFrontX, f.roofY, -rw}, At(kTop, 0.3f, 0.1f), At(kTop, 0.3f, 0.9f), At(kTop, 0.7f, 0.9f),
              At(kTop, 0.7f, 0.1f));
    // inner cabin shell, just inside the glass
    const float in = 0.05f;
    // A and D are the feet of the windscreen and rear screen, B and C the roof edges above them.
    // BuildGlass uses the same four points without the inset, so this dark shell stays behind the
    // glass only as long as both derive them alike.
    V3 A{f.cabinFrontX - in, TopY(f, f.cabinFrontX), 0}, B{f.roofFrontX - in * 0.5f, f.roofY - in, 0};
    V3 C{f.roofRearX + in * 0.5f, f.roofY - in, 0}, D{f.cabinRearX + in, TopY(f, f.cabinRearX), 0};
    float aw = HalfWidth(f, A.x) - 0.14f - in, dw = HalfWidth(f, D.x) - 0.14f - in, iw = rw - in;
    auto Z = [](V3 p, float z) { return V3{p.x, p.y, z}; };
    m.AddQuad(g, Z(A, aw), Z(A, -aw), Z(B, -iw), Z(B, iw), At(kInterior, 0, 0), At(kInterior, 1, 0),
              At(kInterior, 1, 1), At(kInterior, 0, 1));
    m.AddQuad(g, Z(D, -dw), Z(D, dw), Z(C, iw), Z(C, -iw), At(kInterior, 0, 0), At(kInterior, 1, 0),
              At(kInterior, 1, 1), At(kInterior, 0, 1));
    m.AddQuad(g, Z(D, dw), Z(A, aw), Z(B, iw), Z(C, iw), At(kInterior, 0, 0), At(kInterior, 1, 0),
              At(kInterior, 1, 1), At(kInterior, 0, 1));
    m.AddQuad(g, Z(A, -aw), Z(D, -dw), Z(C, -iw), Z(B, -iw), At(kInterior, 0, 0), At(kInterior, 1, 0),
              At(kInterior, 1, 1), At(kInterior, 0, 1));

    // mirrors, spoiler, scoop, light bar
    for (float s : {1.0f, -1.0f})
        m.AddBox(g, {f.cabinFrontX - 0.15f, TopY(f, f.cabinFrontX) + 0.12f, s * (HalfWidth(f, f.cabinFrontX) - 0.02f)},
                 {0.25f, 0.14f, 0.2f}, kTrim);
    if (st.spoiler == 2) {
        // The wing floats 0.32 above the tail deck. Its posts are 0.3 high and centred 0.17 below
        // it, so they start at deck height and end 0.01 inside the wing's underside.
        float x = f.rear + 0.35f, y = TopY(f, x) + 0.32f;
        m.AddBox(g, {x, y, 0}, {0.45f, 0.06f, 2.4f}, kTop);
        for (float s : {0.8f, -0.8f})
            m.AddBox(g, {x + 0.05f, y - 0.17f, s}, {0.2f, 0.3f, 0.06f}, kTrim);
    } else if (st.spoiler == 1) {
        float x = f.rear + 0.2f;
        m.AddBox(g, {x, TopY(f, x) + 0.06f, 0}, {0.3f, 0.08f, 2.2f}, kTop);
    }
    if (st.scoop) {
        float x = (f.front + f.cabinFrontX) / 2;
        m.AddBox(g, {x, TopY(f, x) + 0.07f, 0}, {0.8f, 0.14f, 0.7f}, kTrim);
    }
    if (st.police)
        m.AddBox(g, {(f.roofFrontX + f.roofRearX) / 2 + 0.2f, f.roofY + 0.08f, 0}, {0.4f, 0.16f, 1.5f}, kLightBar);
    // Tail pipes ending at the exhaust outlets, from under the rear bumper.
    const float* o = kOutlets[st.model];
    // The box is 0.5 long and centred 0.25 ahead of the outlet, so its rear end lies exactly at
    // the outlet. The lift is subtracted because the body is drawn that much higher: for model 0,
    // y = -0.732 here appears at -0.682, where the exhaust is emitted.
    for (float s : {1.0f, -1.0f})
        m.AddBox(g, {o[0] + 0.25f, o[1] - kBodyLift, s * o[2]}, {0.5f, 0.13f, 0.13f}, kChrome);
}

// The four sloping panes between the body's upper edge and the roof; the roof itself belongs to
// the body mesh. It must get the same Family as BuildBody, including the changes WriteCar makes
// per model, or the panes and the roof come apart.
void BuildGlass(Mesh& m, int g, const Family& f)
{
    V3 A{f.cabinFrontX, TopY(f, f.cabinFrontX), 0}, B{f.roofFrontX, f.roofY, 0};
    V3 C{f.roofRearX, f.roofY, 0}, D{f.cabinRearX, TopY(f, f.cabinRearX), 0};
    float aw = HalfWidth(f, A.x) - 0.14f, dw = HalfWidth(f, D.x) - 0.14f, rw = f.roofHalf;
    auto Z = [](V3 p, float z) { return V3{p.x, p.y, z}; };
    const UV a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1};
    m.AddQuad(g, Z(A, aw), Z(A, -aw), Z(B, -rw), Z(B, rw), a, b, c, d);       // windscreen
    m.AddQuad(g, Z(D, -dw), Z(D, dw), Z(C, rw), Z(C, -rw), a, b, c, d);       // rear screen
    m.AddQuad(g, Z(D, dw), Z(A, aw), Z(B, rw), Z(C, rw), a, b, c, d);         // right side
    m.AddQuad(g, Z(A, -aw), Z(D, -dw), Z(C, -rw), Z(B, -rw), a, b, c, d);     // left side
}

// Lamp atlas cells of optika.tga.
const UvRect kLensHead{0.0f, 0.5f, 0.5f, 1.0f};
const UvRect kLensRed{0.5f, 0.5f, 1.0f, 1.0f};
const UvRect kLensClear{0.0f, 0.0f, 0.5f, 0.5f};
const UvRect kHousing{0.5f, 0.0f, 1.0f, 0.5f};

// Glow points for the right-hand side in the car frame; users mirror z for the left. The order is
// head, tail, brake, reverse, and BuildLamps relies on it. For the coupe the headlight is at
// (3.15, -0.27, 0.94) and the brake lamp at (-3.15, -0.05, 0.64).
CarLamps LampsOf(const Family& f)
{
    CarLamps l{};
    float hy = f.noseY - 0.32f, ty = f.tailY - 0.30f;
    float hz = f.halfWidth - 0.42f, tz = f.halfWidth - 0.40f;
    float pos[4][3] = {{f.front - 0.05f, hy, hz},
                       {f.rear + 0.05f, ty, tz},
                       {f.rear + 0.05f, ty, tz - 0.32f},
                       {f.rear + 0.05f, ty - 0.18f, tz - 0.62f}};
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 3; ++c)
            l.position[j][c] = pos[j][c];
    return l;
}

void BuildLamps(Mesh& m, const Family& f)
{
    // Each function gets a group of its own, so the lenses can be drawn separately from one
    // another and from the unlit housings.
    int mat = m.AddMaterial("lamps", "optika.tga", "optika_n.tga");
    int head = m.AddGroup("head", mat), brake = m.AddGroup("brake", mat), reverse = m.AddGroup("reverse", mat);
    int housing = m.AddGroup("housing", mat);
    CarLamps l = LampsOf(f);
    // Lenses stand proud of the nose and tail faces (0.08 deep, centred 0.03 outside them) so they show
    // in front of the body; the glow points stay where they are.
    const float headX = f.front + 0.03f, tailX = f.rear - 0.03f;
    for (float s : {1.0f, -1.0f}) {
        // Takes height and side offset from the glow point but x from the caller, since the glow
        // points lie 0.05 inside the body, where a lens would be hidden. The lift is taken off
        // because the lamp model is drawn raised while the glows are not.
        auto P = [&](int j, float x) { return V3{x, l.position[j][1] - kBodyLift, s * l.position[j][2]}; };
        m.AddBox(head, P(0, headX), {0.08f, 0.2f, 0.46f}, kLensHead);
        m.AddBox(head, P(1, tailX), {0.08f, 0.16f, 0.3f}, kLensRed);  // tail lamps glow with the headlights
        m.AddBox(brake, P(2, tailX), {0.08f, 0.16f, 0.28f}, kLensRed);
        m.AddBox(reverse, P(3, tailX), {0.08f, 0.12f, 0.22f}, kLensClear);
        // Housings behind the lenses, half in the body.
        m.AddBox(housing, P(0, f.front), {0.06f, 0.26f, 0.54f}, kHousing, 0, false);
        // The plate is shifted 0.1 toward the centre line on either side; the sign s makes the
        // shift symmetrical. On the coupe's right side it reaches from z = 0.15 to 0.93, behind
        // the brake lamp and part of the tail lamp.
        m.AddBox(housing, P(2, f.rear) + V3{0, 0, s * -0.1f}, {0.06f, 0.22f, 0.78f}, kHousing, 0, false);
    }
}

// Tyre, rim and spokes; hub at the origin, axle along z, outboard face at +z.
void BuildWheel(Mesh& m, int g, float radius, float width, int spokes)
{
    const int n = 20;
    // With the race cars' radius of 0.48 and width of 0.62, the rim radius is 0.326 and the faces
    // lie at z = 0.31 and -0.31.
    const float rim = radius * 0.68f, hz = width / 2;
    // These cells have to agree with WheelTexture, which paints the tread in the upper half, the
    // sidewall lower left and the metal lower right.
    const UvRect tread{0.0f, 0.5f, 1.0f, 1.0f}, side{0.0f, 0.0f, 0.5f, 0.5f}, metal{0.5f, 0.0f, 1.0f, 0.5f};
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
        float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        float u0 = float(i) / n, u1 = float(i + 1) / n;
        // tread (outward)
        m.AddQuad(g, {radius * c0, radius * s0, hz}, {radius * c0, radius * s0, -hz}, {radius * c1, radius * s1, -hz},
                  {radius * c1, radius * s1, hz}, At(tread, u0, 1), At(tread, u0, 0), At(tread, u1, 0), At(tread, u1, 1));
        // outer sidewall (+z) and inner sidewall (-z)
        m.AddQuad(g, {rim * c0, rim * s0, hz}, {radius * c0, radius * s0, hz}, {radius * c1, radius * s1, hz},
                  {rim * c1, rim * s1, hz}, At(side, u0, 0), At(side, u0, 1), At(side, u1, 1), At(side, u1, 0));
        m.AddQuad(g, {radius * c0, radius * s0, -hz}, {rim * c0, rim * s0, -hz}, {rim * c1, rim * s1, -hz},
                  {radius * c1, radius * s1, -hz}, At(side, u0, 1), At(side, u0, 0), At(side, u1, 0), At(side, u1, 1));
        // rim barrel, seen from the axle
        m.AddQuad(g, {rim * c0, rim * s0, -hz}, {rim * c0, rim * s0, hz}, {rim * c1, rim * s1, hz},
                  {rim * c1, rim * s1, -hz}, At(metal, u0, 0), At(metal, u0, 1), At(metal, u1, 1), At(metal, u1, 0));
        // inner disc closes the wheel's back
        m.AddTri(g, {0, 0, -hz + 0.02f}, {rim * c1, rim * s1, -hz + 0.02f}, {rim * c0, rim * s0, -hz + 0.02f},
                 At(metal, 0.5f, 0.5f), At(metal, 0.5f + 0.5f * c1, 0.5f + 0.5f * s1),
                 At(metal, 0.5f + 0.5f * c0, 0.5f + 0.5f * s0));
    }
    // Spokes in front of the brake disc (which lies at z = 0.05): each built along +x, then turned
    // about the axle.
    for (int i = 0; i < spokes; ++i) {
        const float a = 2 * kPi * i / spokes, ca = std::cos(a), sa = std::sin(a);
        auto turn = [&](V3 v) { return V3{v.x * ca - v.y * sa, v.x * sa + v.y * ca, v.z}; };
        // AddBox appends the spoke's triangles to this group, so remembering the old size marks
        // where the new ones begin. They are reached by index because the vector may reallocate
        // while it grows. Starting at 0 instead would turn the earlier spokes and the tyre again.
        std::vector<Tri>& tris = m.groups[g];
        const size_t first = tris.size();
        // The spoke reaches from 0.075 to 1.025 of the rim radius: its inner end is hidden in the
        // hub box added below, and its outer end runs slightly into the barrel so that no gap
        // shows.
        m.AddBox(g, {rim * 0.55f, 0, hz - 0.08f}, {rim * 0.95f, 0.09f, 0.06f}, metal);
        for (size_t k = first; k < tris.size(); ++k)
            for (int c = 0; c < 3; ++c) {
                tris[k].p[c] = turn(tris[k].p[c]);
                // The turn is a pure rotation about z, so the normals can go through the same
                // function and keep their length.
                tris[k].n[c] = turn(tris[k].n[c]);
            }
    }
    m.AddBox(g, {0, 0, hz - 0.06f}, {0.16f, 0.16f, 0.1f}, metal);
}

// ---- textures ----

vtw::Image PaintTexture(const CarStyle& st, int model)
{
    // Painted at 512 and halved when saved. The cells below must stay in step with the atlas
    // rectangles, since BuildBody finds its paint, trim and lettering by position alone.
    vtw::Image im(512, 512, 3);
    Fill(im, {0.05f, 0.05f, 0.05f});
    Rgba light = Mix(st.paint, {1, 1, 1, 1}, 0.25f), dark = Mix(st.paint, {0, 0, 0, 1}, 0.35f);
    // side panel (viewed top-left quarter pair: s 0..0.5, t 0.5..1 = image rows 0..255)
    GradientRect(im, 0, 0, 256, 256, light, dark);
    if (st.police) {
        FillRect(im, 0, 100, 256, 150, {0.95f, 0.95f, 0.95f});
        DrawText(im, "POLICE", 128, 140, 40, {0.05f, 0.1f, 0.4f}, 1);
    } else {
        // Through the height mapping in BuildBody, rows 120 to 136 put this stripe between about y
        // = 0.05 and 0.15 on the flank.
        FillRect(im, 0, 120, 256, 136, st.stripe);
        char num[8];
        std::snprintf(num, sizeof num, "%d", model + 1);
        FillCircle(im, 128, 90, 30, {0.95f, 0.95f, 0.95f});
        DrawText(im, num, 128, 104, 36, {0.05f, 0.05f, 0.05f}, 1);
    }
    // Everything below about y = -0.54 on the flank becomes dark, including any skirt, because the
    // rows run down to the cell's lower edge.
    FillRect(im, 0, 230, 256, 256, {0.08f, 0.08f, 0.08f});  // sill
    // top (s 0.5..1, t 0.5..1): paint with twin stripes along the car
    GradientRect(im, 256, 0, 512, 256, light, st.paint);
    if (!st.police) {
        FillRect(im, 256, 100, 512, 116, st.stripe);
        FillRect(im, 256, 140, 512, 156, st.stripe);
    } else {
        // Covers the gradient just painted, so the top and roof of police cars are plain white, as
        // is any spoiler, which uses the same cell.
        FillRect(im, 256, 0, 512, 256, {0.95f, 0.95f, 0.95f});
    }
    // chrome (s 0..0.5, t 0.25..0.5)
    GradientRect(im, 0, 256, 256, 384, {0.9f, 0.9f, 0.92f}, {0.45f, 0.45f, 0.5f});
    // light bar (s 0.5..1, t 0.25..0.5): red and blue halves
    FillRect(im, 256, 256, 384, 384, {0.9f, 0.1f, 0.1f});
    FillRect(im, 384, 256, 512, 384, {0.1f, 0.2f, 0.95f});
    // trim, grille, rear, interior (bottom row of cells)
    FillRect(im, 0, 384, 128, 512, {0.07f, 0.07f, 0.08f});
    FillRect(im, 128, 384, 256, 512, {0.1f, 0.1f, 0.1f});
    for (int i = 0; i < 8; ++i)
        FillRect(im, 136, 400 + i * 13, 248, 406 + i * 13, {0.3f, 0.3f, 0.32f});
    GradientRect(im, 256, 384, 384, 512, st.paint, dark);
    FillRect(im, 296, 440, 344, 462, {0.92f, 0.92f, 0.85f});  // number plate
    FillRect(im, 384, 384, 512, 512, {0.04f, 0.04f, 0.05f});
    return im;
}

vtw::Image PanelHeight(int w, int h, int seed)
{
    // Seams and fine grain for the body normal map.
    vtw::Image im(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0.5f + 0.04f * (Fbm(x / 8.0f, y / 8.0f, seed, 3) - 0.5f);
            // A seam falls on every 128th column and row, counting from 0. The callers ask for 128
            // by 128, so each map has one seam along its first column and one along its first row.
            if (x % 128 == 0 || y % 128 == 0)
                v -= 0.3f;
            Put(im, x, y, {v, v, v});
        }
    return im;
}

// Shared by race cars and traffic. The quadrants follow the lens rectangles: head upper left, red
// upper right, clear lower left, housing lower right.
vtw::Image LampTexture()
{
    vtw::Image im(128, 128, 3);
    GradientRect(im, 0, 0, 64, 64, {1, 1, 0.95f}, {0.85f, 0.85f, 0.75f});
    GradientRect(im, 64, 0, 128, 64, {1, 0.15f, 0.1f}, {0.6f, 0.02f, 0.02f});
    GradientRect(im, 0, 64, 64, 128, {0.95f, 0.95f, 0.95f}, {0.7f, 0.7f, 0.72f});
    GradientRect(im, 64, 64, 128, 128, {0.8f, 0.8f, 0.85f}, {0.3f, 0.3f, 0.35f});
    // The rings are centred in the head quadrant, and the largest ends at radius 25 of the
    // available 32, so none reaches into the neighbouring lenses.
    for (int i = 0; i < 4; ++i)
        Ring(im, 32, 32, 6 + i * 6, 7 + i * 6, {1, 1, 1, 0.5f});
    return im;
}

vtw::Image WheelTexture(Rgba rimColour)
{
    vtw::Image im(256, 256, 3);
    // tread (upper half)
    Fill(im, {0.08f, 0.08f, 0.08f});
    for (int i = 0; i < 32; ++i)
        FillRect(im, i * 8, 0, i * 8 + 3, 128, {0.03f, 0.03f, 0.03f});
    // sidewall (lower left) and rim metal (lower right)
    GradientRect(im, 0, 128, 128, 256, {0.12f, 0.12f, 0.12f}, {0.06f, 0.06f, 0.06f});
    GradientRect(im, 128, 128, 256, 256, Mix(rimColour, {1, 1, 1, 1}, 0.3f), rimColour);
    return im;
}

vtw::Image Flat(int size, Rgba c)
{
    vtw::Image im(size, size, 3);
    Fill(im, c);
    return im;
}

bool SaveCarTextures(const std::string& dir, const vtw::Image& paint, Rgba rim)
{
    // This colour encodes a normal pointing straight out of the surface, so the materials that use
    // it show no relief.
    vtw::Image flatNormal = Flat(64, {0.5f, 0.5f, 1.0f});
    bool ok = SaveTga(dir + "/car.tga", Halved(paint));
    ok = ok && SaveTga(dir + "/car_n.tga", NormalMapFromHeight(PanelHeight(128, 128, 3), 2.0f));
    ok = ok && SaveTga(dir + "/optika.tga", LampTexture());
    ok = ok && SaveTga(dir + "/optika_n.tga", flatNormal);
    ok = ok && SaveTga(dir + "/wheel.tga", Halved(WheelTexture(rim)));
    ok = ok && SaveTga(dir + "/wheel_n.tga", flatNormal);
    vtw::Image glass(64, 64, 3);
    GradientRect(glass, 0, 0, 64, 64, {0.35f, 0.45f, 0.55f}, {0.1f, 0.14f, 0.2f});
    ok = ok && SaveTga(dir + "/glass.tga", glass);
    ok = ok && SaveTga(dir + "/glass_n.tga", flatNormal);
    // The first failed save skips the remaining ones, and the failure is reported with the folder,
    // not with the name of the file.
    return ok || Fail(dir);
}

// Limits the paint so that its strongest channel is at most 0.85, scaling all three alike to keep
// the hue: (1, 0.5, 0) becomes (0.85, 0.425, 0). Weaker colours pass unchanged, except that
// near-black, with all channels below 0.01, is replaced by a dark grey.
Rgba Brighten(float r, float g, float b)
{
    float m = std::max({r, g, b});
    float k = m > 0.01f ? std::min(1.0f, 0.85f / m) : 1.0f;
    Rgba c{r * k, g * k, b * k, 1};
    if (m < 0.01f)
        c = {0.1f, 0.1f, 0.12f, 1};
    return c;
}

bool WriteCar(const std::string& base, int model)
{
    vtw::CarWords cat[vtw::kCatalogueCars];
    vtw::DefaultCarCatalogue(cat);
    const vtw::CarWords& cw = cat[model];
    // Models of one family share nose, tail and lamps (one lamp layout) but not the cabin.
    Family f = kFamilies[kModelFamily[model]];
    // Counts the earlier models of the same family: model 10 follows 0 and 6 among the coupes, so
    // it is variant 2. No family has more than four models, so each one gets its own column of the
    // tables below; a fifth would repeat the first.
    int variant = 0;
    for (int m = 0; m < model; ++m)
        variant += kModelFamily[m] == kModelFamily[model];
    static const float roofUp[4] = {0, 0.05f, -0.05f, 0.07f}, cabinMove[4] = {0, -0.18f, 0.12f, -0.06f};
    static const float roofLonger[4] = {0, 0.25f, -0.2f, 0.1f}, roofWider[4] = {0, 0.03f, -0.04f, 0.02f};
    f.roofY += roofUp[variant % 4];
    // Both ends of the windscreen move by the same amount, which keeps its slope, whereas
    // roofRearX changes alone and so alters the slope of the rear screen.
    f.cabinFrontX += cabinMove[variant % 4];
    f.roofFrontX += cabinMove[variant % 4];
    f.roofRearX -= roofLonger[variant % 4];
    f.roofHalf += roofWider[variant % 4];
    CarStyle st;
    st.police = model >= 15;
    st.model = model;
    st.paint = st.police ? Rgba{0.05f, 0.1f, 0.35f, 1} : Brighten(cw.paintRed, cw.paintGreen, cw.paintBlue);
    static const Rgba stripes[6] = {{0.95f, 0.95f, 0.95f}, {0.1f, 0.1f, 0.1f}, {0.95f, 0.75f, 0.1f},
                                    {0.9f, 0.15f, 0.1f},   {0.2f, 0.6f, 0.95f}, {0.6f, 0.95f, 0.3f}};
    // The sum must not be negative, since it becomes an array index. Model 3 with decals1 = 2
    // gives 23 % 6 = 5, the light green.
    st.stripe = stripes[(model * 7 + cw.decals1) % 6];
    // A stripe too close to the paint would vanish. With paint (0.85, 0.2, 0.1) and the red stripe
    // the differences add up to 0.1, below the limit of 0.5, so the stripe becomes near-black on
    // even models and near-white on odd ones.
    if (std::fabs(st.stripe.r - st.paint.r) + std::fabs(st.stripe.g - st.paint.g) + std::fabs(st.stripe.b - st.paint.b) < 0.5f)
        st.stripe = stripes[(model + 1) % 2];
    // Catalogue levels 0 and 1 give no spoiler, 2 and 3 the lip, 4 and above the wing.
    st.spoiler = cw.spoiler >= 4 ? 2 : (cw.spoiler >= 2 ? 1 : 0);
    st.scoop = cw.scoop >= 3;
    st.skirt = cw.bodyKit * 0.03f;

    char dir[64];
    std::snprintf(dir, sizeof dir, "/cars/%d", model);
    const std::string d = base + dir;

    Mesh body;
    // The materials name their textures by file only. The names used for this and the following
    // meshes must match those SaveCarTextures writes into the same folder.
    int mat = body.AddMaterial("paint", "car.tga", "car_n.tga");
    BuildBody(body, body.AddGroup("body", mat), f, st);
    Mesh glass;
    BuildGlass(glass, glass.AddGroup("glass", glass.AddMaterial("glass", "glass.tga", "glass_n.tga")), f);
    Mesh lamps;
    BuildLamps(lamps, f);
    Mesh wheel;
    BuildWheel(wheel, wheel.AddGroup("wheel", wheel.AddMaterial("wheel", "wheel.tga", "wheel_n.tga")), 0.48f, 0.62f,
               5 + model % 3);

    // Follows the same model % 3 as the spoke count above, so the two go together: five spokes in
    // silver, six in dark grey, seven in gold.
    Rgba rim = (model % 3 == 0) ? Rgba{0.75f, 0.75f, 0.78f} : (model % 3 == 1 ? Rgba{0.2f, 0.2f, 0.22f} : Rgba{0.7f, 0.6f, 0.3f});
    bool ok = WriteModel(d + "/car.sbm", body) || Fail(d + "/car.sbm");
    ok = ok && (WriteModel(d + "/glass_car.sbm", glass) || Fail(d + "/glass_car.sbm"));
    ok = ok && (WriteModel(d + "/optika0.sbm", lamps) || Fail(d + "/optika0.sbm"));
    ok = ok && (WriteModel(d + "/wheel.sbm", wheel) || Fail(d + "/wheel.sbm"));
    return ok && SaveCarTextures(d, PaintTexture(st, model), rim);
}

bool WriteSupport(const std::string& base)
{
    const std::string d = base + "/cars/wheels";
    Mesh m;
    int g = m.AddGroup("caliper", m.AddMaterial("caliper", "support.tga", "support_n.tga"));
    // caliper over the rear top of the disc, hub carrier behind it
    m.AddBox(g, {-0.18f, 0.2f, 0.09f}, {0.22f, 0.26f, 0.1f}, {0, 0, 1, 1}, 0.6f);
    // This box ends at z = 0, behind the disc at z = 0.05, while the caliper spans 0.04 to 0.14
    // and so reaches over it.
    m.AddBox(g, {0, 0, -0.05f}, {0.22f, 0.22f, 0.1f}, {0, 0, 1, 1});
    vtw::Image tex(64, 64, 3);
    GradientRect(tex, 0, 0, 64, 64, {0.9f, 0.15f, 0.1f}, {0.55f, 0.05f, 0.05f});
    DrawText(tex, "V", 32, 44, 28, {1, 1, 1}, 1);
    bool ok = WriteModel(d + "/support.sbm", m) || Fail(d + "/support.sbm");
    ok = ok && SaveTga(d + "/support.tga", tex);
    return ok && SaveTga(d + "/support_n.tga", Flat(64, {0.5f, 0.5f, 1.0f}));
}

// ---- traffic ----

struct TrafficShape {
    float front, rear, bottom, top, half;
    float wheelX, wheelRadius;
    float windowFrom, windowTo;  // side window band (y)
    const char* name;
};
const TrafficShape kTraffic[2] = {
    {3.4f, -4.2f, -0.35f, 2.75f, 1.42f, 4.6f * 0.77f / 1.67f, 0.5f, 1.3f, 2.35f, "van"},
    {4.25f, -5.25f, -0.3f, 3.45f, 1.44f, 6.2f * 0.77f / 1.67f, 0.75f, 1.6f, 2.9f, "bus"},
};

bool WriteTraffic(const std::string& base, int folder)
{
    // Even folders are vans and odd ones buses. Folders 2 and 3 repeat the shapes of 0 and 1 with
    // other lettering, band and livery, so folder 3 is a bus marked COACH LINES.
    const int type = folder % 2, variant = folder / 2;
    const TrafficShape& s = kTraffic[type];
    char dir[64];
    std::snprintf(dir, sizeof dir, "/city/%d", folder);
    const std::string d = base + dir;

    // Texture: side livery on the upper half, front/back/roof cells below.
    static const Rgba liveries[4] = {{0.92f, 0.92f, 0.9f}, {0.8f, 0.12f, 0.1f}, {0.95f, 0.78f, 0.1f}, {0.15f, 0.5f, 0.3f}};
    Rgba paint = liveries[folder];
    vtw::Image tex(512, 512, 3);
    GradientRect(tex, 0, 0, 512, 256, Mix(paint, {1, 1, 1, 1}, 0.15f), Mix(paint, {0, 0, 0, 1}, 0.2f));
    FillRect(tex, 0, 190, 512, 206, variant ? Rgba{0.1f, 0.1f, 0.1f} : Rgba{0.1f, 0.3f, 0.8f});
    DrawText(tex, type == 0 ? (variant ? "CITY CAB" : "EXPRESS PARCELS") : (variant ? "COACH LINES" : "CITY BUS"), 256,
             170, 34, {0.1f, 0.1f, 0.1f}, 1);
    GradientRect(tex, 0, 256, 256, 512, paint, Mix(paint, {0, 0, 0, 1}, 0.3f));
    FillRect(tex, 40, 300, 216, 380, {0.15f, 0.2f, 0.25f});  // windscreen area on the nose cell
    FillRect(tex, 96, 440, 160, 460, {0.92f, 0.92f, 0.85f});
    FillRect(tex, 256, 256, 512, 512, {0.08f, 0.08f, 0.09f});
    const UvRect side{0, 0.5f, 1, 1}, nose{0, 0, 0.5f, 0.5f}, trim{0.5f, 0, 1, 0.5f};

    Mesh body;
    int g = body.AddGroup("body", body.AddMaterial("body", "car.tga", "car_n.tga"));
    const float f = s.front, r = s.rear, b = s.bottom, t = s.top, w = s.half, tw = w - 0.08f;
    auto sv = [&](float y) { return (y - b) / (t - b); };
    auto su = [&](float x) { return (x - r) / (f - r); };
    // sides with wheel arches: three panels below the window line
    float arch = s.wheelRadius + 0.1f, archTop = -0.5f + (type ? 0.25f : 0.0f) + arch;
    // Six stations make five panels, and the odd ones are the arches, whose lower edge is raised
    // to archTop: 0.1 on the van and 0.6 on the bus. The loop tells them apart by index alone, so
    // an added station would shift the arches to the wrong panels.
    std::vector<float> xs = {r, -s.wheelX - arch, -s.wheelX + arch, s.wheelX - arch, s.wheelX + arch, f};
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        float x0 = xs[i], x1 = xs[i + 1], y0 = (i % 2 == 1) ? archTop : b;
        body.AddQuad(g, {x0, y0, w}, {x1, y0, w}, {x1, t, tw}, {x0, t, tw}, At(side, su(x0), sv(y0)), At(side, su(x1), sv(y0)),
                     At(side, su(x1), 1), At(side, su(x0), 1));
        body.AddQuad(g, {x1, y0, -w}, {x0, y0, -w}, {x0, t, -tw}, {x1, t, -tw}, At(side, 1 - su(x1), sv(y0)),
                     At(side, 1 - su(x0), sv(y0)), At(side, 1 - su(x0), 1), At(side, 1 - su(x1), 1));
        body.AddQuad(g, {x0, y0, w}, {x0, y0, -w}, {x1, y0, -w}, {x1, y0, w}, At(trim, 0, 0), At(trim, 1, 0),
                     At(trim, 1, 1), At(trim, 0, 1));
    }
    body.AddQuad(g, {f, b, w}, {f, b, -w}, {f, t, -tw}, {f, t, tw}, At(nose, 0, 0), At(nose, 1, 0), At(nose, 1, 1), At(nose, 0, 1));
    // The tail uses the same cell as the nose, so the dark window and the plate painted there
    // appear at both ends.
    body.AddQuad(g, {r, b, -w}, {r, b, w}, {r, t, tw}, {r, t, -tw}, At(nose, 0, 0), At(nose, 1, 0), At(nose, 1, 1), At(nose, 0, 1));
    body.AddQuad(g, {r, t, -tw}, {r, t, tw}, {f, t, tw}, {f, t, -tw}, At(trim, 0, 0), At(trim, 1, 0), At(trim, 1, 1), At(trim, 0, 1));

    Mesh glass;
    int gg = glass.AddGroup("glass", glass.AddMaterial("glass", "glass.tga", "glass_n.tga"));
    const UV a{0, 0}, bb{1, 0}, c{1, 1}, dd{0, 1};
    // The offset e holds the panes in front of the solid body, which has no openings. On the van
    // the flank is at about z = 1.377 at the lower window edge and the glass at 1.45; at the upper
    // edge it is 1.35 against 1.37.
    float gy0 = s.windowFrom, gy1 = s.windowTo, e = 0.03f;
    glass.AddQuad(gg, {r + 0.4f, gy0, w + e}, {f - 0.3f, gy0, w + e}, {f - 0.3f, gy1, tw + e}, {r + 0.4f, gy1, tw + e}, a, bb, c, dd);
    glass.AddQuad(gg, {f - 0.3f, gy0, -w - e}, {r + 0.4f, gy0, -w - e}, {r + 0.4f, gy1, -tw - e}, {f - 0.3f, gy1, -tw - e}, a, bb, c, dd);
    glass.AddQuad(gg, {f + e, gy0 - 0.1f, w - 0.15f}, {f + e, gy0 - 0.1f, -w + 0.15f}, {f + e, gy1, -tw + 0.15f},
                  {f + e, gy1, tw - 0.15f}, a, bb, c, dd);

    // Lamps: groups 0 head and tail, 1 left (-z) signals, 2 right (+z) signals, 3 housings.
    Mesh lamps;
    int lm = lamps.AddMaterial("lamps", "optika.tga", "optika_n.tga");
    int head = lamps.AddGroup("head", lm), left = lamps.AddGroup("left", lm), right = lamps.AddGroup("right", lm);
    int housing = lamps.AddGroup("housing", lm);
    static const float layouts[2][4][3] = {{{3.05f, 0.4f, 1.0f}, {-4.1f, 0.7f, 1.35f}, {3.05f, 0.5f, 1.15f}, {-4.1f, 0.5f, 1.35f}},
                                           {{4.0f, 0.52f, 1.12f}, {-5.2f, 0.16f, 1.28f}, {4.0f, 0.85f, 1.12f}, {-5.2f, 0.16f, 1.43f}}};
    // Lenses at the glow points less the model's lift: 0 head, 1 tail, 2 front and 3 rear signal.
    const float fx = f + 0.03f, rx = r - 0.03f;
    const V3 lensSize[4] = {{0.06f, 0.16f, 0.28f}, {0.06f, 0.14f, 0.14f}, {0.06f, 0.1f, 0.12f}, {0.06f, 0.1f, 0.12f}};
    for (float sd : {1.0f, -1.0f})
        for (int j = 0; j < 4; ++j) {
            const float* p = layouts[type][j];
            // Even lamp numbers belong to the front and odd ones to the rear, so the parity picks
            // the face on which the lens stands proud. Height and side offset come from the table,
            // with z mirrored for the left side.
            V3 at{j % 2 == 0 ? fx : rx, p[1] - kBodyLift, sd * p[2]};
            // Head and tail lenses of both sides share a group and light together, while the
            // signals are split by side so that left and right can blink independently.
            int group = j < 2 ? head : (sd > 0 ? right : left);
            lamps.AddBox(group, at, lensSize[j], j == 1 ? kLensRed : kLensHead);
            if (j == 0)
                lamps.AddBox(housing, at + V3{-0.02f, 0, 0}, {0.04f, 0.24f, 0.36f}, kHousing, 0, false);
        }

    bool ok = WriteModel(d + "/car.sbm", body) || Fail(d + "/car.sbm");
    ok = ok && (WriteModel(d + "/glass_car.sbm", glass) || Fail(d + "/glass_car.sbm"));
    ok = ok && (WriteModel(d + "/optika.sbm", lamps) || Fail(d + "/optika.sbm"));
    vtw::Image flatNormal = Flat(64, {0.5f, 0.5f, 1.0f});
    // The seed depends on the folder, so each vehicle gets a different grain in its normal map.
    ok = ok && SaveTga(d + "/car.tga", Halved(tex)) && SaveTga(d + "/car_n.tga", NormalMapFromHeight(PanelHeight(128, 128, 9 + folder), 1.5f));
    ok = ok && SaveTga(d + "/optika.tga", LampTexture()) && SaveTga(d + "/optika_n.tga", flatNormal);
    vtw::Image glassTex(64, 64, 3);
    GradientRect(glassTex, 0, 0, 64, 64, {0.3f, 0.4f, 0.5f}, {0.1f, 0.12f, 0.18f});
    ok = ok && SaveTga(d + "/glass.tga", glassTex) && SaveTga(d + "/glass_n.tga", flatNormal);
    if (folder < 2) {
        // Both wheels of a type have unscaled radius 0.5; the drawing scales type 1 by 1.5.
        for (const char* name : {"wheel_front", "wheel_rear"}) {
            Mesh wheel;
            int wg = wheel.AddGroup("wheel", wheel.AddMaterial("wheel", "wheel.tga", "wheel_n.tga"));
            // Front and rear get identical meshes under two names. Only the first folder of each
            // type receives wheels, and there the folder number equals the type.
            BuildWheel(wheel, wg, 0.5f, type ? 0.5f : 0.45f, type ? 8 : 6);
            ok = ok && (WriteModel(d + "/" + name + ".sbm", wheel) || Fail(d + "/" + name));
        }
        ok = ok && SaveTga(d + "/wheel.tga", Halved(WheelTexture({0.6f, 0.6f, 0.62f}))) && SaveTga(d + "/wheel_n.tga", flatNormal);
    }
    return ok || Fail(d);
}

}  // namespace

// Numbers outside the model range fall back to family 0 instead of reading past the table.
int CarFamily(int model) { return (model >= 0 && model < kCarModels) ? kModelFamily[model] : 0; }

// Lamp layouts for code outside this unit, computed for all families on the first call and kept
// for the life of the program, so the returned reference stays valid. They come from the
// unmodified families, yet match the written lamp models, because WriteCar changes only cabin and
// roof values that LampsOf does not read.
const CarLamps& FamilyLamps(int family)
{
    static CarLamps lamps[kCarFamilies];
    static bool made = false;
    if (!made) {
        for (int i = 0; i < kCarFamilies; ++i)
            lamps[i] = LampsOf(kFamilies[i]);
        made = true;
    }
    return lamps[(family >= 0 && family < kCarFamilies) ? family : 0];
}

// Writes the race cars, then the shared wheel support, then the traffic. The first failure ends
// the run with false, and files already written stay where they are.
bool GenerateVehicles(const std::string& base)
{
    bool ok = true;
    for (int m = 0; m < kCarModels && ok; ++m)
        ok = WriteCar(base, m);
    ok = ok && WriteSupport(base);
    for (int i = 0; i < 4 && ok; ++i)
        ok = WriteTraffic(base, i);
    return ok;
}

}  // namespace gen
