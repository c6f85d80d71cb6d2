// The 30 race loops along the street grid, with rounded corners and points 7 m apart.
#include <cmath>

#include "tools/gen/city.h"
#include "tools/gen/mesh.h"

namespace gen {

namespace {

// Grid corners of each loop, as street indices (i along x, j along z).
const std::vector<std::vector<std::pair<int, int>>> kLoops = {
    {{2, 2}, {4, 2}, {4, 4}, {2, 4}},
    {{5, 5}, {8, 5}, {8, 7}, {5, 7}},
    {{1, 1}, {4, 1}, {4, 2}, {3, 2}, {3, 4}, {1, 4}},
    {{4, 2}, {7, 2}, {7, 5}, {4, 5}},
    {{6, 6}, {9, 6}, {9, 9}, {8, 9}, {8, 8}, {7, 8}, {7, 9}, {6, 9}},
    {{0, 0}, {5, 0}, {5, 3}, {0, 3}},
    {{2, 4}, {6, 4}, {6, 7}, {4, 7}, {4, 10}, {2, 10}},
    {{5, 0}, {10, 0}, {10, 4}, {5, 4}},
    {{0, 4}, {4, 4}, {4, 7}, {0, 7}},
    {{1, 6}, {8, 6}, {8, 10}, {1, 10}},
    {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 5}, {0, 5}},
    {{6, 3}, {10, 3}, {10, 8}, {8, 8}, {8, 5}, {6, 5}},
    {{1, 1}, {7, 1}, {7, 5}, {5, 5}, {5, 3}, {3, 3}, {3, 5}, {1, 5}},
    {{3, 6}, {9, 6}, {9, 8}, {7, 8}, {7, 10}, {5, 10}, {5, 8}, {3, 8}},
    {{0, 6}, {2, 6}, {2, 5}, {4, 5}, {4, 4}, {6, 4}, {6, 8}, {0, 8}},
    {{3, 2}, {6, 2}, {6, 6}, {5, 6}, {5, 5}, {4, 5}, {4, 6}, {3, 6}},
    {{7, 0}, {9, 0}, {9, 1}, {8, 1}, {8, 3}, {7, 3}},
    {{0, 7}, {3, 7}, {3, 9}, {5, 9}, {5, 10}, {0, 10}},
    {{3, 1}, {5, 1}, {5, 3}, {7, 3}, {7, 5}, {5, 5}, {5, 7}, {3, 7}, {3, 5}, {1, 5}, {1, 3}, {3, 3}},
    {{1, 1}, {3, 1}, {3, 2}, {5, 2}, {5, 3}, {7, 3}, {7, 5}, {1, 5}},
    {{7, 3}, {10, 3}, {10, 10}, {6, 10}, {6, 8}, {7, 8}},
    {{0, 2}, {3, 2}, {3, 4}, {2, 4}, {2, 5}, {3, 5}, {3, 7}, {0, 7}},
    {{0, 8}, {2, 8}, {2, 9}, {4, 9}, {4, 8}, {6, 8}, {6, 9}, {8, 9}, {8, 10}, {0, 10}},
    {{9, 0}, {10, 0}, {10, 9}, {9, 9}},
    {{4, 6}, {8, 6}, {8, 9}, {6, 9}, {6, 8}, {4, 8}},
    {{0, 0}, {2, 0}, {2, 2}, {3, 2}, {3, 0}, {5, 0}, {5, 4}, {0, 4}},
    {{4, 4}, {7, 4}, {7, 6}, {6, 6}, {6, 5}, {4, 5}},
    {{2, 2}, {8, 2}, {8, 8}, {2, 8}},
    {{1, 3}, {6, 3}, {6, 5}, {1, 5}},
    {{5, 6}, {10, 6}, {10, 8}, {7, 8}, {7, 10}, {5, 10}},
};

constexpr float kStartFromCorner = 100.0f;  // point 0 stands in the middle of the first block
// The last stretch back to the start is whatever remains: with 286 points the marks fall on 0, 25
// and so on up to 275, leaving 11 steps to close the loop.
constexpr int kCheckpointEvery = 25;

}  // namespace

// Race numbers start at 1, so race 1 reads kLoops[0]. A number outside 1..kRaces gives an empty
// list, which RaceRoute turns into an empty route.
std::vector<std::pair<int, int>> RaceCorners(int race)
{
    if (race < 1 || race > kRaces)
        return {};
    std::vector<std::pair<int, int>> c = kLoops[race - 1];
    if (race % 2 == 0) {
        // Even races run the other way round, from the same first corner.
        std::vector<std::pair<int, int>> r = {c[0]};
        // Stops before index 0 because c[0] is already in r. Race 2 becomes (5,5), (5,7), (8,7),
        // (8,5) instead of (5,5), (8,5), (8,7), (5,7).
        for (size_t i = c.size() - 1; i > 0; --i)
            r.push_back(c[i]);
        c = r;
    }
    return c;
}

std::vector<vtw::RoutePoint> RaceRoute(int race)
{
    std::vector<std::pair<int, int>> corners = RaceCorners(race);
    const size_t n = corners.size();
    if (n < 4)
        return {};
    std::vector<V3> v(n);
    for (size_t k = 0; k < n; ++k)
        v[k] = {StreetX(corners[k].first), kRouteHeight, StreetZ(corners[k].second)};

    // Dense outline: the first edge's straight, then each corner's arc and the next straight.
    std::vector<V3> dense;
    const float R = kCornerRadius;
    // Each pass handles the edge a-b and the turn at b. The indices wrap, so the last pass rounds
    // the first corner and ends where the first straight began, which closes the outline.
    for (size_t k = 0; k < n; ++k) {
        V3 a = v[k], b = v[(k + 1) % n], c = v[(k + 2) % n];
        V3 d0 = Normalize(b - a), d1 = Normalize(c - b);
        // The straight gives up R at both ends for the arcs, so an edge has to be longer than two
        // radii.
        V3 from = a + d0 * R, to = b - d0 * R;
        float len = Length(to - from);
        for (float s = 0; s < len; s += 1.0f)
            dense.push_back(from + d0 * s);
        // Holds for right-angle turns only: centre lies R back along the incoming edge and R along
        // the outgoing one. Two consecutive edges of a loop must therefore never be collinear.
        V3 centre = b - d0 * R + d1 * R;
        for (int i = 0; i < 32; ++i) {
            // At th = 0 the point is b - d0 * R, the end of the straight. The 90 degree point, b +
            // d1 * R, is left out because the next straight starts on it.
            float th = 1.5707963f * i / 32;
            dense.push_back(centre + (d1 * -std::cos(th) + d0 * std::sin(th)) * R);
        }
    }
    // Arc length along the closed outline.
    std::vector<float> acc(dense.size() + 1, 0.0f);
    // acc[i] is the distance from dense[0] to dense[i]. The extra last entry includes the segment
    // back to dense[0], so it holds the full lap.
    for (size_t i = 0; i < dense.size(); ++i)
        acc[i + 1] = acc[i] + Length(dense[(i + 1) % dense.size()] - dense[i]);
    const float total = acc.back();
    // Rounds to a whole number of points and stretches the step to fit, so the gap across the
    // lap's end equals the others. At 7 m spacing, a 2000 m lap gets 286 points 6.993 m apart.
    const int count = int(std::lround(total / kPointSpacing));
    const float step = total / count;
    // dense[0] already lies R past the first corner, so R is taken off to measure from the corner
    // itself.
    const float start = kStartFromCorner - R;

    std::vector<vtw::RoutePoint> route;
    size_t seg = 0;
    for (int p = 0; p < count; ++p) {
        float s = std::fmod(start + p * step, total);
        // s grows from point to point, so seg only moves forward. When fmod wraps s past the end
        // of the lap, the search restarts at the first segment.
        if (p == 0 || s < acc[seg])
            seg = 0;
        // The bound keeps seg on a real segment even if rounding puts s at the very end of the
        // lap.
        while (seg + 1 < acc.size() - 1 && acc[seg + 1] <= s)
            ++seg;
        // The floor avoids a division by zero where two outline points coincide.
        float k = (s - acc[seg]) / std::max(1e-6f, acc[seg + 1] - acc[seg]);
        V3 q = dense[seg] + (dense[(seg + 1) % dense.size()] - dense[seg]) * k;
        vtw::RoutePoint rp;
        rp.x = q.x;
        rp.y = kRouteHeight;
        rp.z = q.z;
        route.push_back(rp);
    }
    // Checkpoints of kind 1: point 0 (the start line), then every 25th point.
    for (int p = 0; p < count; p += kCheckpointEvery)
        route[p].kind = 1;
    return route;
}

}  // namespace gen
