// The intro fly-by: eye and target along scripted lines in the frame of the start heading.
#include "render/introcam.h"

#include <algorithm>

#include "assets/route.h"
#include "assets/scene.h"
#include "net/net.h"
#include "physics/physics.h"
#include "render/camera.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

neV3 introCameraEye;
neV3 introCameraTarget;

namespace {

// One coefficient, linear in the segment's u: base + slope u.
struct Line {
    float base, slope;
};

// Per variant and segment: eye along F, S, Up, then target along F, S, Up.
struct IntroSegment {
    Line eye[3];
    Line target[3];
};

const IntroSegment kIntroPaths[kIntroPathVariants][2] = {
    {{{{3.69f, 13.29f}, {3.72f, -0.84f}, {1.9f, -1.89f}}, {{-3.16f, 7.46f}, {-4.04f, 0.0f}, {-2.51f, 0.0f}}},
     {{{23.15f, -28.99f}, {9.36f, -0.16f}, {3.74f, -3.06f}}, {{-4.46f, 12.94f}, {-4.04f, 0.0f}, {-10.72f, 7.96f}}}},
    {{{{-7.66f, 28.48f}, {-4.84f, -0.51f}, {6.44f, -3.32f}}, {{-4.46f, 14.41f}, {-3.29f, 11.17f}, {3.93f, -8.11f}}},
     {{{-1.35f, 5.75f}, {10.33f, -0.1f}, {0.46f, 0.31f}}, {{22.88f, -12.82f}, {-7.23f, 11.17f}, {-2.44f, 2.21f}}}},
    {{{{-5.14f, -0.35f}, {9.24f, -10.53f}, {3.91f, 0.3f}}, {{14.28f, 4.6f}, {-7.23f, 11.94f}, {-7.25f, -1.44f}}},
     {{{27.83f, -23.02f}, {3.06f, 0.42f}, {3.91f, -3.34f}}, {{-9.03f, -10.44f}, {7.74f, -4.61f}, {-10.59f, 5.39f}}}},
};

neV3 PointOnPath(const neV3& p, const neV3& f, const neV3& s, const neV3& up, const Line c[3], float u)
{
    return p + f * (c[0].base + c[0].slope * u) + s * (c[1].base + c[1].slope * u) + up * (c[2].base + c[2].slope * u);
}

}  // namespace

void UpdateIntroCamera()
{
    // The frame: the start heading flat on the ground (+x when the first two points coincide, as the
    // start grid does), world up, the side, and where the player's car is now.
    neV3 f = racePathLastIndex >= 1 ? racePath[1].position - racePath[0].position : MakeV3(0.0f, 0.0f, 0.0f);
    f.Y() = 0.0f;
    f.Normalize();
    if (f.IsZero()) f.Set(1.0f, 0.0f, 0.0f);
    const neV3 up = MakeV3(0.0f, 1.0f, 0.0f);
    neV3 s = up.Cross(f);
    s.Normalize();
    neV3 p = raceCars[0].body ? raceCars[0].body->GetPos()
                              : MakeV3(raceCarMatrixStep0.m[12], raceCarMatrixStep0.m[13], raceCarMatrixStep0.m[14]);
    if (netRole.load() == NetRoleClient) {
        // A client circles the car that holds its host's car after the exchange.
        const Matrix4& m = *raceCarMatrixDraws[std::clamp<int>(netClientSlot.load() + 1, 1, MaxRaceCars - 1)];
        p = MakeV3(m.m[12], m.m[13], m.m[14]);
    }

    const float t = racePhaseTimer.load();
    const int variant = introPathVariant >= 0 && introPathVariant < kIntroPathVariants ? introPathVariant : 0;
    const IntroSegment* segment = nullptr;
    float u = 0.0f;
    if (t >= 0.0f && t < kIntroSegmentSplit) {
        segment = &kIntroPaths[variant][0];
        u = 0.25f * t;
    } else if (t >= kIntroSegmentSplit && t < introCameraEndTime) {
        segment = &kIntroPaths[variant][1];
        u = 0.25f * (t - kIntroSegmentSplit);
    }
    if (segment) {
        introCameraEye = PointOnPath(p, f, s, up, segment->eye, u);
        introCameraTarget = PointOnPath(p, f, s, up, segment->target, u);
    }
    simCameraEye = introCameraEye;
    simCameraTarget = introCameraTarget;
}
