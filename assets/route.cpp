// Reading the race route files and the car light table.
#include "assets/route.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Reads two fixed-layout binary files into global tables. LoadRacePath takes a 4-byte last index
// and then 16-byte points; its failure exits all pass through SetFallbackRoute, so racePath and
// racePathLastIndex describe a usable route even when it returns false. LoadCarLightPositions
// works independently and either fills its whole table or zeroes it.
RacePathPoint racePath[kMaxRacePathPoints];
int racePathLastIndex = 0;
float carLightPositions[kCarLightLayouts][kCarLightLamps][3];

namespace {

constexpr int kRoutePointBytes = 16;
constexpr int kLightTableValues = kCarLightLayouts * kCarLightLamps * 3;   // 216
static_assert(sizeof(carLightPositions) == kLightTableValues * 4, "light table is 864 bytes");

// Assembles the bytes low byte first, whatever the machine's byte order. The casts precede the
// shifts because a promoted int shifted by 24 could reach the sign bit; memcpy then keeps the bit
// pattern, so FF FF FF FF gives -1.
int32_t ReadI32(const unsigned char* p) {
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    int32_t v;
    std::memcpy(&v, &u, 4);
    return v;
}

float ReadF32(const unsigned char* p) {
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void SetPoint(int i, float x, float y, float z, int kind) {
    racePath[i].position.v[0] = x;
    racePath[i].position.v[1] = y;
    racePath[i].position.v[2] = z;
    racePath[i].position.v[3] = 0.0f;
    racePath[i].kind = kind;
}

// Two points 7 m apart, the first one a checkpoint: enough for the grid and the drivers.
void SetFallbackRoute() {
    SetPoint(0, 0.0f, 1.0f, 0.0f, 1);
    SetPoint(1, 7.0f, 1.0f, 0.0f, 0);
    racePathLastIndex = 1;
}

}  // namespace

void RacePathFileName(int race, char* out, int outSize) {
    std::snprintf(out, size_t(outSize), "base/world/races/%d.ai", race);
}

bool LoadRacePath(int race) {
    if (race < kFirstRaceNumber || race > kLastRaceNumber) {
        SetFallbackRoute();
        return false;
    }
    char path[64];
    RacePathFileName(race, path, sizeof path);
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        SetFallbackRoute();
        return false;
    }
    unsigned char head[4];
    if (std::fread(head, 1, 4, f) != 4) {
        std::fclose(f);
        SetFallbackRoute();
        return false;
    }
    const int32_t last = ReadI32(head);
    if (last < 0) {
        std::fclose(f);
        SetFallbackRoute();
        return false;
    }
    // Widened before adding, because last + 1 would overflow an int at 2147483647. A claim of 1500
    // points gives wanted = 1000.
    const int64_t claimed = int64_t(last) + 1;
    const int wanted = claimed > kMaxRacePathPoints ? kMaxRacePathPoints : int(claimed);
    unsigned char body[kMaxRacePathPoints * kRoutePointBytes];   // 16 kB
    const size_t got = std::fread(body, 1, size_t(wanted) * kRoutePointBytes, f);
    std::fclose(f);
    // Integer division drops a trailing partial point: 40 bytes give 2 points and the last 8 bytes
    // are ignored.
    const int whole = int(got / kRoutePointBytes);
    if (whole == 0) {
        SetFallbackRoute();
        return false;
    }
    for (int i = 0; i < whole; ++i) {
        const unsigned char* p = body + size_t(i) * kRoutePointBytes;
        SetPoint(i, ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadI32(p + 12));
    }
    racePathLastIndex = whole - 1;
    // Compared with the unclamped claim, so a file cut to 1000 points returns false although its
    // points are in use.
    return whole == claimed;
}

bool LoadCarLightPositions() {
    unsigned char bytes[kLightTableValues * 4];
    FILE* f = std::fopen("base/optica.ini", "rb");
    size_t got = 0;
    if (f) {
        got = std::fread(bytes, 1, sizeof bytes, f);
        std::fclose(f);
    }
    if (got != sizeof bytes) {
        std::memset(carLightPositions, 0, sizeof carLightPositions);
        return false;
    }
    // The file runs by layout, lamp, then axis, 12 values per layout: value 17 lands in layout 1,
    // lamp 1, axis 2.
    float* out = &carLightPositions[0][0][0];
    for (int i = 0; i < kLightTableValues; ++i) out[i] = ReadF32(bytes + 4 * i);
    return true;
}
