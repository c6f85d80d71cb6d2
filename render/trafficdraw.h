// Drawing of the civilian traffic cars (wheels, body and lamps; glass) and of the road-side props in
// the race scene. Main thread only, inside the race frame; the traffic values come from the frame's
// copies (trafficCarsDraw, taken by TakeCarDrawSnapshot), the props from propsDraw.
#pragma once

#include <cstdint>

#include "assets/quadtree.h"
#include "render/cardraw.h"
#include "sim/props.h"
#include "sim/traffic.h"

constexpr float kRestingPropDrawDistanceSq = 22500.0f;   // 150 m

// A traffic car's values the drawing needs, as the last hand-over left them.
struct TrafficCarDraw {
    int32_t model = 0;             // body type 0 or 1
    int32_t variant = 0;           // 0 or 1
    float wheelDrop[kTrafficWheels] = {};
    float wheelSpin[kTrafficWheels] = {};   // degrees
    float steer = 0.0f;            // radians
    float headlightLevel = 0.0f;
    float leftLamp = 0.0f;         // -z side signals
    float rightLamp = 0.0f;        // +z side signals
};
extern TrafficCarDraw trafficCarsDraw[kTrafficCarRecords];

// pass 0 wheels, body and lamp model; 1 glass; 2 nothing (the glows come with the race cars').
// Traffic cars below trafficCarCount.
void DrawTrafficCars(int32_t pass);

// The resting props of the visible cells within 150 m and every awake prop, from propsDraw. Called
// with the Map program current and its lighting uniforms uploaded.
void DrawPhysicsProps();

// ---- the pure parts, shared with the tests ----

// Wheel scale of a traffic body type (1.05 for type 0, 1.5 for type 1); the wheel is lifted by half
// the excess.
float TrafficWheelScale(int32_t bodyType);

// The four wheels of a traffic car in drawing order (rear +z, rear -z, front +z, front -z).
void TrafficWheelPlacements(const AxleRecord& axle, int32_t bodyType, const float drop[4], const float spin[4],
                            float steer, WheelPlacement out[4]);

// A prop body's draw matrix from its transform: the rotation's three vectors as columns 0 to 2, the
// position as column 3.
Matrix4 PropBodyMatrix(const neT3& t);

// Calls fn(propIndex) for every prop drawn, in drawing order: first the resting props (not awake,
// distanceSq below 150 m squared) of each listed cell, as often as they are listed, then every awake
// prop. Cell numbers outside the table and prop indices outside props are skipped.
template <class Fn>
void ForEachPropDrawn(const int32_t* cells, int32_t cellCount, const WorldCell* cellTable, int32_t cellTableCount,
                      const PropDrawState* props, int32_t propCount, Fn fn)
{
    if (cellTable)
        for (int32_t k = 0; k < cellCount; ++k) {
            const int32_t cell = cells[k];
            if (cell < 0 || cell >= cellTableCount) continue;
            const WorldCell& c = cellTable[cell];
            for (int32_t n = 0; n < c.propCount; ++n) {
                const int32_t p = c.propIndices[n];
                if (p < 0 || p >= propCount) continue;
                if (!props[p].awake && props[p].distanceSq < kRestingPropDrawDistanceSq) fn(p);
            }
        }
    for (int32_t p = 0; p < propCount; ++p)
        if (props[p].awake) fn(p);
}
