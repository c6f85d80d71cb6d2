// Road-side props that the cars can knock over: placement from the race's objects model, their bodies
// in the race's physics world, waking near the player's car, falling, and going back to rest.
// Race lifetime: placed by the race load, bodies made by CreatePhysicsWorld and gone with it. Written
// by the worker only; the main thread draws from the published copies (propsDraw).
#pragma once

#include "assets/model.h"
#include "physics/ne_math.h"

class neRigidBody;
class neSimulator;

constexpr int kMaxWorldProps = 1000;       // records of worldProps
constexpr int kPropTypeCount = 23;         // types 0 to 22 (22 has no bodies)
constexpr int kMaxPropBodies = 10;         // room per prop; the shape table uses at most 5
constexpr int kMaxDrawnPropBodies = 5;
constexpr int kPropNetListSize = 50;

struct PropPartShape {
    neV3 boxSize;          // full extents of the box, metres
    neV3 inertiaSize;      // box size for the body's inertia (taken from the closing part)
    neV3 bodyOffset;       // body's rest place from the prop's origin, prop frame
    neV3 partOffset;       // box's place within its body
    float mass;            // body mass, kg (taken from the closing part)
    unsigned char endsBody;
};

extern const int propPartCounts[kPropTypeCount];
extern const PropPartShape (&propShapes)[kPropTypeCount][kMaxPropBodies];

// Bodies a prop of the type gets (0 for type 22 and types outside the table).
int PropBodyCount(int type);

class WorldProp {
public:
    WorldProp();
    virtual ~WorldProp();

    // Makes the prop's bodies in the simulator, inactive, at rest (CreatePhysicsWorld, index order).
    void CreateBodies(neSimulator* simulator, int propIndex);

    neRigidBody* bodies[kMaxPropBodies];
    unsigned char awake;                    // bodies active in the physics world
    int index;                              // own index in worldProps
    int type;                               // 0 to 22
    int partCount;                          // propPartCounts[type]
    int bodyCount;
    neV3 position;                          // placement origin, ground level
    neM3 rotation;                          // placement rotation about the vertical axis
    neV3 bodyOffsets[kMaxPropBodies];       // rest offsets, turned by rotation
    unsigned char bodyFlags[kMaxPropBodies];   // 1: disturbed, gravity on
    unsigned char frozen;                   // disturbed and left behind: gravity off, to be reset
    float distanceSq;                       // horizontal, from the nearest considered car, m^2
    float impactSoundGate;                  // an impact sound plays only above 0.5; 10 when placed or woken
};

extern WorldProp worldProps[kMaxWorldProps];
extern int worldPropCount;

// Prop state sent to network peers (dormant network play).
struct NetObjectState {
    int propIndex;                            // -1: empty entry
    int awake;
    neV3 position[kMaxDrawnPropBodies];
    neM3 rotation[kMaxDrawnPropBodies];
    neV3 velocity[kMaxDrawnPropBodies];
};
extern NetObjectState propNetList[kPropNetListSize];

// Once per race step after the physics step (single player and host): disturbance, waking, freezing,
// resetting, the gate recharge of awake props (0.01 per unit of dt100), the network list, and the
// step copy of what the props' drawing needs.
void UpdateWorldProps(float dt100);

// What the drawing of a prop reads; published by the worker at the end of UpdateWorldProps (and after
// the bodies are made) into propsStep, copied into propsDraw by the race frame.
struct PropDrawState {
    unsigned char awake;
    int type;
    int bodyCount;                                   // at most kMaxDrawnPropBodies
    float distanceSq;
    neT3 bodyTransforms[kMaxDrawnPropBodies];
};
extern PropDrawState propsStep[kMaxWorldProps];
extern int propCountStep;
extern PropDrawState propsDraw[kMaxWorldProps];
extern int propCountDraw;

void PublishWorldPropsStep();   // worker
void CopyWorldPropsDraw();      // main thread, race frame, while the worker waits on the hand-over

// Yaw rotation whose +x axis points along the horizontal direction (dx, dz); identity for a zero one.
neM3 PropYawRotation(float dx, float dz);

// Calls fn(ordinal, type, first vertex index, second vertex index) for every prop triangle of a
// placement model in prop order: groups 0 to 22 only, at most kMaxWorldProps triangles. The ordinal is
// the prop's index in worldProps; placement and the quadtree's prop lists both walk this way.
template <class Fn>
void ForEachPropPlacement(const Model& objects, Fn fn)
{
    int ordinal = 0;
    const int groups = objects.groupCount < kPropTypeCount ? objects.groupCount : kPropTypeCount;
    for (int g = 0; g < groups; ++g) {
        const ModelGroup& group = objects.groups[g];
        for (int k = 0; k < group.triangleCount; ++k) {
            if (ordinal >= kMaxWorldProps) return;
            const ModelTriangle& tri = objects.triangles[group.triangleIndices[k]];
            fn(ordinal, g, tri.vertexIndices[0], tri.vertexIndices[1]);
            ++ordinal;
        }
    }
}
