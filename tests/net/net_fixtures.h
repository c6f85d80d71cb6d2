// Small fixtures of the network tests: addresses, a packet that passes its validator, its limits.
#pragma once

#include <cstdint>

#include "net/codec.h"

namespace nettest {

// An IPv4 address from its octets, in the game's memory order.
inline uint32_t Ip(int a, int b, int c, int d)
{
    const uint8_t o[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    uint32_t v;
    __builtin_memcpy(&v, o, 4);
    return v;
}

// A loopback address 127.<net>.<line>.<host>. The tests' nets lie within 31..52; each build tree moves
// them by its own multiple of 24 (set by tests/CMakeLists.txt), so the suites of two build trees run
// at once on one machine seldom bind the same address, and never two tests of one tree.
#ifndef VT_LOOPBACK_NET_OFFSET
#define VT_LOOPBACK_NET_OFFSET 0
#endif
inline uint32_t LoopbackIp(int net, int line, int host)
{
    return Ip(127, net + VT_LOOPBACK_NET_OFFSET, line, host);
}

inline const int32_t* TwoBodiesEach()
{
    static const int32_t counts[8] = {2, 2, 2, 2, 2, 2, 2, 2};
    return counts;
}

// A client in slot 1 on a route of 40 points with 8 props of two bodies.
inline NetStateLimits Limits()
{
    NetStateLimits l;
    l.addresseeSlot = 1;
    l.pathLastIndex = 39;
    l.laps = 4;
    l.propCount = 8;
    l.propBodyCounts = TwoBodiesEach();
    return l;
}

inline void Identity(float (&m)[3][4])
{
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 4; k++) m[r][k] = r == k ? 1.0f : 0.0f;
}

// A state packet that passes Limits(): two clients, identity poses, mid-range values.
inline NetStatePacket GoodState()
{
    NetStatePacket p;
    p.hostState = NetStateReady;
    p.addresseeSlot = 1;
    p.slotCount = 2;
    p.remoteCarCount = 2;
    p.clockMinutes = 5;
    p.clockSeconds = 59.0f;
    p.phaseTimer = 8.0f;
    for (int i = 0; i < kNetFilledCars; i++) {
        NetCarState& c = p.cars[i];
        for (int k = 0; k < 16; k++) c.matrix[k] = (k % 5 == 0) ? 1.0f : 0.0f;
        c.matrix[12] = 10.0f * i;
        Identity(c.bodyRotation);
        c.bodyPos[0] = 10.0f * i;
        c.velocity[0] = 3.0f;
        c.lap = 1;
        c.aiPathIndex = 5;
        c.lastPathPoint = 4;
        c.nextCheckpoint = 9;
        c.progress = 12.5f;
        c.gridIndex = i;
        c.gear = 2;
        c.raceTime = {0, 12, 50.0f};
        c.fxEngineLayerGain[0] = 0.5f;
        c.fxEngineLayerPitch = 1.0f;
        c.fxEngineGain = 0.5f;
        c.fxEnginePitch = 1.0f;
        c.fxFireColour[0] = 1.0f;
    }
    p.props[0].propIndex = 3;
    p.props[0].awake = 1;
    for (int b = 0; b < kNetObjectBodies; b++) Identity(p.props[0].rotation[b]);
    for (int k = 1; k < kNetObjects; k++)
        for (int b = 0; b < kNetObjectBodies; b++) Identity(p.props[k].rotation[b]);
    p.impacts[4] = {1, 3, 1};
    return p;
}

}  // namespace nettest
