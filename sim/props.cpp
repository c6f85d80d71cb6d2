// Road-side props: the shape table, placement, bodies, and the wake / fall / rest cycle of each race step.
#include "sim/props.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "net/net.h"
#include "physics/physics.h"
#include "sim/physworld.h"
#include "sim/racecar.h"

// Runs the road-side props from placement to drawing. Model::PlaceWorldProps fills the records,
// WorldProp::CreateBodies then gives them inactive bodies, and UpdateWorldProps moves each prop
// once per step between asleep, awake, disturbed and frozen, according to how far the considered
// cars are. PublishWorldPropsStep copies the result to propsStep and CopyWorldPropsDraw copies
// that to propsDraw. Two flag arrays link these stages so that body transforms are copied only
// where they may have changed: propPoseChanged asks for a step copy, propDrawBehind for a draw
// copy.
WorldProp worldProps[kMaxWorldProps];
int worldPropCount = 0;
NetObjectState propNetList[kPropNetListSize];
PropDrawState propsStep[kMaxWorldProps];
int propCountStep = 0;
PropDrawState propsDraw[kMaxWorldProps];
int propCountDraw = 0;

// These are boxes, not bodies: type 2 has two parts in one body, type 12 has five parts in five
// bodies. Each count must match the entries filled for that type in MakeShapeTable.
const int propPartCounts[kPropTypeCount] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                            5, 5, 2, 1, 2, 1, 4, 4, 1, 1, 0};

namespace {

constexpr float kWakeDistanceSq = 100.0f;       // closer than 10 m wakes a prop
constexpr float kLeaveDistanceSq = 225.0f;      // farther than 15 m lets it freeze and rest
constexpr float kBodyLeftDistanceSq = 2500.0f;  // a disturbed body counts as left behind beyond 50 m
constexpr float kDisturbDistance = 0.1f;        // a body pushed this far from its rest place falls
constexpr float kImpactGateFull = 10.0f;
constexpr float kGateRechargePerUnit = 0.01f;   // per unit of dt100 while awake
constexpr int kPropNetListLast = kPropNetListSize - 1;   // entry 49: further props overwrite it

// Props whose step copy must take new body transforms (awake, just reset, or just made).
unsigned char propPoseChanged[kMaxWorldProps];
// Props whose draw copy is behind their step copy.
unsigned char propDrawBehind[kMaxWorldProps];

constexpr neV3 V(float x, float y, float z) {
    neV3 r;
    r.v[0] = x;
    r.v[1] = y;
    r.v[2] = z;
    return r;
}

constexpr PropPartShape Part(neV3 box, neV3 inertia, neV3 body, neV3 part, float mass, bool ends) {
    return PropPartShape{box, inertia, body, part, mass, static_cast<unsigned char>(ends)};
}
// A one-part body whose inertia box is the box itself.
constexpr PropPartShape Solid(neV3 box, neV3 body, float mass) {
    return Part(box, box, body, V(0, 0, 0), mass, true);
}


// Part offsets are measured from the body's centre. The post is centred at 1.75 and reaches from 0
// to 3.5; the plate is centred at 1.75 + 2.25 = 4 and sits on top, from 3.5 to 4.5. Only the
// second part closes the body, so both move as one.
constexpr PropPartShape kSign[2] = {   // types 2 to 5
    Part(V(0.15f, 3.5f, 0.15f), V(1, 3.5f, 0.15f), V(0, 1.75f, 0), V(0, 0, 0), 2, false),
    Part(V(1, 1, 0.15f), V(1, 3.5f, 0.15f), V(0, 1.75f, 0), V(0, 2.25f, 0), 2, true)};
constexpr PropPartShape kBoard[2] = {   // types 6, 7
    Part(V(0.15f, 2.6f, 0.15f), V(1.35f, 4.4f, 0.15f), V(0, 1.3f, 0), V(0, 0, 0), 2, false),
    Part(V(1.35f, 1.8f, 0.15f), V(1.35f, 4.4f, 0.15f), V(0, 1.3f, 0), V(0, 2.2f, 0), 2, true)};
constexpr PropPartShape kPanel[2] = {   // types 8 to 10
    Part(V(0.5f, 0.6f, 0.15f), V(1.95f, 3.2f, 0.15f), V(0, 1.6f, 0), V(0, -1.3f, 0), 5, false),
    Part(V(1.95f, 2.6f, 0.15f), V(1.95f, 3.2f, 0.15f), V(0, 1.6f, 0), V(0, 0.3f, 0), 5, true)};
constexpr PropPartShape kBench[2] = {   // types 11, 14
    Part(V(1.2f, 1.6f, 0.15f), V(1.2f, 1.8f, 1), V(0, 0.8f, 0), V(0, 0.2f, 0), 2, false),
    Part(V(1.2f, 0.2f, 1), V(1.2f, 1.8f, 1), V(0, 0.8f, 0), V(0, -0.7f, 0), 2, true)};
// Each part closes its own body, so the walls and the roof come apart separately. The roof is
// centred at 3.1 and 0.4 thick, so its underside rests at 2.9, the top of the walls.
constexpr PropPartShape kKiosk[5] = {   // types 12, 13
    Solid(V(3, 2.9f, 0.2f), V(0, 1.45f, 2.4f), 4), Solid(V(3, 2.9f, 0.2f), V(0, 1.45f, -2.4f), 4),
    Solid(V(0.2f, 2.9f, 4.6f), V(1.4f, 1.45f, 0), 4), Solid(V(0.2f, 2.9f, 4.6f), V(-1.4f, 1.45f, 0), 4),
    Solid(V(3.4f, 0.4f, 5.4f), V(0, 3.1f, 0), 2)};
constexpr PropPartShape kScreen = Solid(V(3.6f, 2.2f, 0.15f), V(0, 1.1f, 0), 2);   // types 20, 21

struct ShapeTable {
    PropPartShape t[kPropTypeCount][kMaxPropBodies] = {};
};

// Entries that are not assigned here stay zero, which covers the whole row of type 22.
constexpr ShapeTable MakeShapeTable() {
    ShapeTable s;
    s.t[0][0] = Solid(V(0.25f, 17.3f, 0.25f), V(0, 8.65f, 0), 10);
    // The arm is a body of its own, reaching from x = 0.13 to 7.43. It starts just outside the
    // pole's face at 0.125, so the two boxes do not overlap at rest.
    s.t[0][1] = Solid(V(7.3f, 0.25f, 0.25f), V(3.78f, 15.75f, 0), 3);
    s.t[1][0] = Solid(V(0.25f, 5, 0.25f), V(0, 2.5f, 0), 8);
    s.t[1][1] = Solid(V(0.9f, 1.8f, 0.25f), V(0, 4.1f, -0.25f), 2);
    for (int type = 2; type <= 5; ++type) s.t[type][0] = kSign[0], s.t[type][1] = kSign[1];
    for (int type = 6; type <= 7; ++type) s.t[type][0] = kBoard[0], s.t[type][1] = kBoard[1];
    for (int type = 8; type <= 10; ++type) s.t[type][0] = kPanel[0], s.t[type][1] = kPanel[1];
    for (int type : {11, 14}) s.t[type][0] = kBench[0], s.t[type][1] = kBench[1];
    for (int type : {12, 13})
        for (int p = 0; p < 5; ++p) s.t[type][p] = kKiosk[p];
    s.t[15][0] = Solid(V(2.4f, 1.7f, 1.7f), V(0, 0.85f, 0), 8);
    s.t[16][0] = Part(V(0.85f, 0.4f, 0.15f), V(0.85f, 1.5f, 0.85f), V(0, 0.4f, 0), V(0, -0.2f, 0), 3, false);
    s.t[16][1] = Part(V(0.85f, 1.1f, 0.85f), V(0.85f, 1.5f, 0.85f), V(0, 0.4f, 0), V(0, 0.55f, 0), 3, true);
    s.t[17][0] = Solid(V(0.95f, 2.7f, 0.95f), V(0, 1.35f, 0), 4);
    s.t[18][0] = Solid(V(3, 3.3f, 0.25f), V(-1.5f, 1.65f, -1.38f), 3);
    s.t[18][1] = Solid(V(3, 3.3f, 0.25f), V(1.5f, 1.65f, -1.38f), 3);
    s.t[18][2] = Solid(V(0.25f, 3.3f, 2.5f), V(-2.87f, 1.65f, 0), 3);
    s.t[18][3] = Solid(V(6, 0.25f, 2.75f), V(0, 3.43f, -0.12f), 2);
    s.t[19][0] = Part(V(1.4f, 1.4f, 0.15f), V(1.4f, 1.2f, 0.15f), V(-0.7f, 1.9f, 0), V(0, 0, 0), 2, true);
    s.t[19][1] = Part(V(1.4f, 1.4f, 0.15f), V(1.4f, 1.2f, 0.15f), V(0.7f, 1.9f, 0), V(0, 0, 0), 2, true);
    s.t[19][2] = Solid(V(0.15f, 2.6f, 0.15f), V(-1.48f, 1.3f, 0), 2);
    s.t[19][3] = Solid(V(0.15f, 2.6f, 0.15f), V(1.48f, 1.3f, 0), 2);
    s.t[20][0] = kScreen;
    s.t[21][0] = kScreen;
    return s;
}

constexpr ShapeTable kShapeTable = MakeShapeTable();

// Height is ignored, and the result is compared with squared limits: offsets of 6 and 8 give 100,
// which is not below kWakeDistanceSq and so does not wake a prop.
float HorizontalDistanceSq(const neV3& a, const neV3& b) {
    const float dx = a.v[0] - b.v[0];
    const float dz = a.v[2] - b.v[2];
    return dx * dx + dz * dz;
}

// Where the cars that can wake props are: the player's car (remote players' cars in network play,
// which no path of the game starts, are not considered).
// The player's car, and on a network host the cars of its remote players (held to cars 1 to 3).
int ConsideredCars(neV3 out[MaxRaceCars]) {
    int count = 1;
    // The clamp keeps the count within MaxRaceCars, the size of the caller's array.
    if (netRole.load() == NetRoleHost) count += std::clamp<int>(netSlotCount.load(), 0, MaxRaceCars - 1);
    for (int i = 0; i < count; ++i) {
        const RaceCar& car = raceCars[i];
        out[i] = car.body ? car.body->GetPos() : car.bodyPos;
    }
    return count;
}

// Velocity and angular momentum are cleared along with the pose; otherwise a prop put back would
// drift off with the motion it had when it was knocked over.
void PoseAtRest(WorldProp& prop, int b) {
    neRigidBody* body = prop.bodies[b];
    body->SetVelocity(neV3());
    body->SetAngularMomentum(neV3());
    body->SetPos(prop.position + prop.bodyOffsets[b]);
    body->SetRotation(prop.rotation);
}

void WriteNetEntry(const WorldProp& prop, int& length) {
    NetObjectState& e = propNetList[length];
    e.propIndex = prop.index;
    e.awake = prop.awake;
    // Poses beyond the prop's body count keep what an earlier prop left in the entry, so a reader
    // has to go by the prop's own body count.
    const int n = prop.bodyCount < kMaxDrawnPropBodies ? prop.bodyCount : kMaxDrawnPropBodies;
    for (int b = 0; b < n; ++b) {
        e.position[b] = prop.bodies[b]->GetPos();
        e.rotation[b] = prop.bodies[b]->GetRotationM3();
        e.velocity[b] = prop.bodies[b]->GetVelocity();
    }
    if (length < kPropNetListLast) ++length;
}

}  // namespace

const PropPartShape (&propShapes)[kPropTypeCount][kMaxPropBodies] = kShapeTable.t;

int PropBodyCount(int type) {
    if (type < 0 || type >= kPropTypeCount) return 0;
    int bodies = 0;
    // Counts the closing parts, since each of them completes one body.
    for (int p = 0; p < propPartCounts[type]; ++p) bodies += propShapes[type][p].endsBody;
    return bodies;
}

neM3 PropYawRotation(float dx, float dz) {
    neM3 r;
    r.SetIdentity();
    // The finite test has to be explicit: a NaN length compares false with the limit and would get
    // past the zero test.
    if (!std::isfinite(dx) || !std::isfinite(dz) || dx * dx + dz * dz < neZeroLengthSq) return r;
    return HeadingRotation(MakeV3(dx, 0.0f, dz));
}

WorldProp::WorldProp()
    : bodies{}, awake(0), index(0), type(0), partCount(0), bodyCount(0), position(), rotation(), bodyOffsets{},
      bodyFlags{}, frozen(0), distanceSq(0.0f), impactSoundGate(0.0f) {}

// Destroys no bodies; they belong to the simulator that created them.
WorldProp::~WorldProp() {
    index = 0;
    type = 0;
    partCount = 0;
    bodyCount = 0;
    distanceSq = 0.0f;
    awake = 0;
}

void Model::PlaceWorldProps() {
    worldPropCount = 0;
    ForEachPropPlacement(*this, [&](int ordinal, int group, int v0, int v1) {
        WorldProp& prop = worldProps[ordinal];
        const ModelVertex& a = vertices[v0];
        const ModelVertex& b = vertices[v1];
        prop.position = MakeV3(a.x, a.y, a.z);
        // The triangle's first vertex is the origin and the edge to the second gives the facing.
        // An edge along +z, for example, turns the prop's +x axis to +z.
        neV3 heading = MakeV3(b.x - a.x, b.y - a.y, b.z - a.z);
        heading.Normalize();
        prop.rotation = PropYawRotation(heading.v[0], heading.v[2]);
        for (int k = 0; k < kMaxPropBodies; ++k) {
            prop.bodies[k] = nullptr;
            prop.bodyFlags[k] = 0;
            prop.bodyOffsets[k] = neV3();
        }
        prop.awake = 0;
        prop.frozen = 0;
        prop.index = ordinal;
        prop.bodyCount = 0;
        prop.distanceSq = 0.0f;
        prop.impactSoundGate = kImpactGateFull;
        prop.type = group;
        prop.partCount = propPartCounts[group];
        worldPropCount = ordinal + 1;
    });
    // Zero counts make the next publish and the next draw copy treat all entries as new, so no
    // pose from an earlier placement is kept.
    propCountStep = 0;
    propCountDraw = 0;
    std::memset(propPoseChanged, 0, sizeof propPoseChanged);
    std::memset(propDrawBehind, 0, sizeof propDrawBehind);
}

void WorldProp::CreateBodies(neSimulator* simulator, int propIndex) {
    index = propIndex;
    bodyCount = 0;
    const int parts = (type >= 0 && type < kPropTypeCount) ? propPartCounts[type] : 0;
    neRigidBody* open = nullptr;
    for (int j = 0; j < parts && bodyCount < kMaxPropBodies; ++j) {
        const PropPartShape& shape = propShapes[type][j];
        // Boxes collect in the open body until a closing part finishes it. A type 2 prop adds its
        // post and carries on, then its plate sets mass and inertia, stores the body and clears
        // open.
        if (!open) open = simulator->CreateRigidBody();
        neGeometry* box = open->AddGeometry();
        box->SetBoxSize(shape.boxSize);
        neT3 local;
        local.SetIdentity();
        local.pos = shape.partOffset;
        box->SetTransform(local);
        box->SetMaterialIndex(MaterialProp);
        if (!shape.endsBody) continue;
        const int b = bodyCount;
        open->UpdateBoundingInfo();
        open->SetInertiaTensor(neBoxInertiaTensor(shape.inertiaSize, shape.mass));
        open->SetMass(shape.mass);
        open->SetSleepingParameter(0.0f);
        open->UpdateBoundingInfo();
        // Ten numbers per prop are enough because b stays below kMaxPropBodies: prop 123, body 4
        // becomes 1234, which division by 10 splits again.
        const int owner = index * 10 + b;
        open->SetUserData(MakeBodyOwner(BodyOwnerKind::Prop, owner));
        open->SetOwner(OwnerKindId(BodyOwnerKind::Prop), owner);
        open->SetCollisionID(BodyCollisionId);
        bodyFlags[b] = 0;
        open->Active(false);
        // The offset is stored already turned, so later code gets the rest place by simply adding
        // it to position.
        bodyOffsets[b] = rotation * shape.bodyOffset;
        open->SetPos(position + bodyOffsets[b]);
        open->SetRotation(rotation);
        bodies[b] = open;
        ++bodyCount;
        open = nullptr;
    }
    awake = 0;
    frozen = 0;
    impactSoundGate = kImpactGateFull;
    distanceSq = 0.0f;
    if (index >= 0 && index < kMaxWorldProps) propPoseChanged[index] = 1;
}

// The disturbance check comes first, then the distance decides between freezing, resetting and
// waking. Freezing and resetting are branches of one test, so they take at least two steps.
void UpdateWorldProps(float dt100) {
    neV3 cars[MaxRaceCars];
    const int carCount = ConsideredCars(cars);
    for (NetObjectState& e : propNetList) e.propIndex = -1;
    int netLength = 0;

    for (int i = 0; i < worldPropCount; ++i) {
        WorldProp& prop = worldProps[i];
        if (prop.bodyCount <= 0 || !prop.bodies[0]) continue;   // no bodies (type 22) or no world

        if (prop.awake && !prop.frozen) {
            bool moved = false;
            for (int b = 0; b < prop.bodyCount && !moved; ++b) {
                if (prop.bodyFlags[b]) continue;
                const neV3 off = prop.bodies[b]->GetPos() - (prop.position + prop.bodyOffsets[b]);
                moved = off.Length() > kDisturbDistance;
            }
            // One displaced body releases them all; otherwise a roof would hang in the air after
            // its wall is knocked away.
            if (moved) {
                for (int b = 0; b < prop.bodyCount; ++b) {
                    prop.bodyFlags[b] = 1;
                    prop.bodies[b]->GravityEnable(true);
                }
            }
        }

        if (prop.awake) WriteNetEntry(prop, netLength);

        float nearest = 3.0e38f;
        for (int c = 0; c < carCount; ++c) {
            const float d = HorizontalDistanceSq(cars[c], prop.position);
            if (d < nearest) nearest = d;
        }
        prop.distanceSq = nearest;

        // Between 10 and 15 m neither branch applies and the prop keeps its state, so a car moving
        // around one limit does not switch it on and off.
        if (prop.distanceSq > kLeaveDistanceSq) {
            if (prop.awake && !prop.frozen) {
                int left = 0;
                for (int b = 0; b < prop.bodyCount; ++b) {
                    bool far = true;
                    const neV3 at = prop.bodies[b]->GetPos();
                    // A disturbed body must be beyond 50 m from all considered cars, measured from
                    // where it lies now and not from its rest place. One knocked 30 m down the
                    // road therefore stays in play while a car is near it.
                    for (int c = 0; c < carCount && far; ++c) far = HorizontalDistanceSq(cars[c], at) > kBodyLeftDistanceSq;
                    left += (!prop.bodyFlags[b] || far);
                }
                if (left == prop.bodyCount) {
                    // Freezing only turns gravity off and clears the flags; the bodies stay where
                    // they are until the reset below.
                    prop.frozen = 1;
                    for (int b = 0; b < prop.bodyCount; ++b) {
                        prop.bodyFlags[b] = 0;
                        prop.bodies[b]->GravityEnable(false);
                    }
                }
            } else if (prop.awake && prop.frozen) {
                prop.awake = 0;
                for (int b = 0; b < prop.bodyCount; ++b) {
                    PoseAtRest(prop, b);
                    prop.bodies[b]->Active(false);
                }
                // The prop was already listed above as awake in this step. This second entry,
                // written after the bodies are back at rest, reports it asleep with its rest pose.
                WriteNetEntry(prop, netLength);
                // Needed here because awake is now 0, so the flag at the end of the loop is not
                // set and the drawing would keep the fallen pose.
                propPoseChanged[i] = 1;
            }
        } else if (prop.distanceSq < kWakeDistanceSq && !prop.awake) {
            prop.awake = 1;
            prop.frozen = 0;
            prop.impactSoundGate = kImpactGateFull;
            for (int b = 0; b < prop.bodyCount; ++b) {
                prop.bodies[b]->Active(true);
                prop.bodyFlags[b] = 0;
                // Gravity stays off until a body is pushed, so an untouched prop stands exactly in
                // its rest pose.
                prop.bodies[b]->GravityEnable(false);
                PoseAtRest(prop, b);
            }
        }

        if (prop.awake) {
            prop.impactSoundGate += kGateRechargePerUnit * dt100;
            propPoseChanged[i] = 1;
        }
    }
    PublishWorldPropsStep();
}

void PublishWorldPropsStep() {
    const int count = worldPropCount;
    for (int i = 0; i < count; ++i) {
        const WorldProp& prop = worldProps[i];
        PropDrawState& out = propsStep[i];
        // propCountStep still holds the count of the previous publish here; it is updated only
        // after the loop.
        const bool fresh = i >= propCountStep;
        out.awake = prop.awake;
        out.type = prop.type;
        out.distanceSq = prop.distanceSq;
        const int n = prop.bodyCount < kMaxDrawnPropBodies ? prop.bodyCount : kMaxDrawnPropBodies;
        if (!propPoseChanged[i] && !fresh && out.bodyCount == n) continue;
        out.bodyCount = 0;
        for (int b = 0; b < n && prop.bodies[b]; ++b) {
            out.bodyTransforms[b] = prop.bodies[b]->GetTransform();
            out.bodyCount = b + 1;
        }
        propPoseChanged[i] = 0;
        // Stays set until the draw copy clears it, so a pose published in one step is not lost if
        // further steps run before the next copy.
        propDrawBehind[i] = 1;
    }
    propCountStep = count;
}

void CopyWorldPropsDraw() {
    const int count = propCountStep;
    for (int i = 0; i < count; ++i) {
        const PropDrawState& in = propsStep[i];
        PropDrawState& out = propsDraw[i];
        // Both the worker and the main thread write these plain flags, so the copy must not
        // overlap a publish.
        if (propDrawBehind[i] || i >= propCountDraw) {
            out = in;
            propDrawBehind[i] = 0;
        } else {
            // type and bodyCount need no copy: when either changes, the entry is new or flagged
            // and takes the full copy above.
            out.awake = in.awake;
            out.distanceSq = in.distanceSq;
        }
    }
    propCountDraw = count;
}
