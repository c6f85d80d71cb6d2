// The race's physics world: creation, terrain, destruction and the collision callback.
#include "sim/physworld.h"

#include <AL/al.h>

#include "assets/model.h"
#include "assets/route.h"
#include "assets/scene.h"
#include "net/net.h"
#include "physics/physics.h"
#include "render/camera.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "shell/vecmath.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/traffic.h"

// Builds the simulator for a race, fills it with traffic, cars, terrain and props, and turns the
// contacts it reports into sounds, timers and crash values. CreatePhysicsWorld reads the route,
// traffic count, props and physicsModel, so these must be loaded before it runs. During the race
// the simulator calls HandleCollision, which sorts contacts by material and finds the game record
// through the owner kind and index stored on the body. DestroyPhysicsWorld drops the simulator and
// clears the body pointers held in the car, prop, traffic and impact sound records.
neSimulator* physicsSimulator = nullptr;
ImpactSoundSlot impactSoundSlots[kImpactSoundSlots];
std::atomic<float> impactFlash{0.0f};

namespace {

constexpr int kImpactSoundTries = 12;

void StartSilent(SoundSource& sound)
{
    // The gain goes to 0 before Play, so the loop is not heard at a level left from earlier.
    sound.SetGain(0.0f);
    sound.Play();
}

bool IsRigid(int32_t type) { return type == NE_RIGID_BODY; }

// The race car a side of a contact belongs to, or null.
RaceCar* SideRaceCar(neRigidBody* body, int32_t type)
{
    if (!IsRigid(type) || !body || body->GetOwnerKind() != OwnerKindId(BodyOwnerKind::RaceCar)) return nullptr;
    int car = body->GetOwnerIndex();
    // The index must be in range before it is used, and the record must still hold this very body;
    // otherwise the contact counts as not belonging to a race car.
    if (car < 0 || car >= MaxRaceCars || raceCars[car].body != body) return nullptr;
    return &raceCars[car];
}

// 1. A prop box hit by a car's chassis or wheel sounds once per gate.
void PropImpact(neRigidBody* propBody)
{
    if (!propBody || propBody->GetOwnerKind() != OwnerKindId(BodyOwnerKind::Prop)) return;
    int owner = propBody->GetOwnerIndex();
    // The owner index packs prop and part as prop * 10 + part: 237 is part 7 of prop 23.
    int propIndex = owner / 10;
    // The sign needs its own test, because integer division rounds towards zero and -3 / 10 would
    // pass as prop 0.
    if (owner < 0 || propIndex >= worldPropCount) return;
    WorldProp& prop = worldProps[propIndex];
    if (!(prop.impactSoundGate > 0.5f)) return;
    // Random tries look for a sound that is not playing. If all twelve hit busy ones, nothing
    // sounds and the gate stays open, so a later contact can try again.
    for (int attempt = 0; attempt < kImpactSoundTries; attempt++) {
        int group = 1 + GameRand() % 2;
        int number = GameRand() % 4;
        // Group 1 or 2 and number 0 to 3 give slots 4 to 11; group 2 with number 3 is slot 11.
        int slot = group * 4 + number;
        if (impactSounds[slot].IsPlaying()) continue;
        impactSoundSlots[slot].active = 1;
        impactSoundSlots[slot].body = propBody;
        impactSoundSlots[slot].propIndex = propIndex;
        impactSoundSlots[slot].part = owner % 10;
        // Closes the gate even with sound off, so further contacts of this prop stop at the gate
        // test until it is raised again.
        prop.impactSoundGate = 0.0f;
        if (soundOn) impactSounds[slot].Play();
        return;
    }
}

// 2. A chassis box touching a wheel sphere: its owner's bump timer.
void Bump(neRigidBody* chassisBody)
{
    if (!chassisBody) return;
    int kind = chassisBody->GetOwnerKind();
    int index = chassisBody->GetOwnerIndex();
    if (kind == OwnerKindId(BodyOwnerKind::RaceCar)) {
        // The rigid type can be passed as a constant because HandleCollision calls Bump for pairs
        // of rigid bodies.
        RaceCar* car = SideRaceCar(chassisBody, NE_RIGID_BODY);
        if (car) car->bumpTimer = 2.0f;
    } else if (kind == OwnerKindId(BodyOwnerKind::TrafficCar) && index >= 0 && index < kTrafficCarRecords &&
               trafficCars[index].body == chassisBody) {
        trafficCars[index].stuckTimer = 2.0f;
    }
}

// 3. The player's car's crash sounds.
void PlayerCrash(RaceCar& car, float v)
{
    // crashCooldown has to climb above 2 between crashes. Without this, a car scraping along a
    // wall would restart the sound at each reported contact.
    if (!(car.crashCooldown > 2.0f)) return;
    car.crashCooldown = 0.0f;
    const neV3 pos = car.body->GetPos();
    const neV3 vel = car.body->GetVelocity();
    // Below 12.5 the first sound plays at a gain of v / 10, capped at 1: v = 6 gives 0.6. From
    // 12.5 on the second one plays with its gain left as it is. The flash is set for any v above
    // 10, with sound on or off.
    SoundSource& sound = crashSounds[v < 12.5f ? 0 : 1];
    sound.SetPositionVelocity(pos.X(), pos.Y(), pos.Z(), vel.X(), vel.Y(), vel.Z());
    if (soundOn) sound.Play();
    if (v < 12.5f) {
        sound.SetGain(v * 0.1f < 1.0f ? v * 0.1f : 1.0f);
        if (v > 10.0f) impactFlash.store(1.0f, std::memory_order_relaxed);
    } else {
        impactFlash.store(1.0f, std::memory_order_relaxed);
    }
}

// 4. Where and how hard a race car was touched.
void ContactValues(neRigidBody* body, int32_t type, const neV3& bodyPoint, float v)
{
    RaceCar* car = SideRaceCar(body, type);
    // Traffic cars may share the car materials, so a side that is no race car ends here.
    if (!car) return;
    car->contactPoint = bodyPoint;
    car->contactFlag = 1.0f;
    // Builds up over contacts: v = 20 with a dt100 of 1 adds 0.04, so about 25 such contacts reach
    // the cap of 1.
    car->crashGain += 0.002f * v * dt100.load(std::memory_order_relaxed);
    if (car->crashGain > 1.0f) car->crashGain = 1.0f;
}

}  // namespace

void HandleCollision(neCollisionInfo& info)
{
    const int32_t ma = info.materialIdA;
    const int32_t mb = info.materialIdB;
    const bool bothRigid = IsRigid(info.typeA) && IsRigid(info.typeB);
    // The length has no direction, so a fast sideways scrape counts as much as a head-on hit at
    // the same relative speed.
    const float v = VecLength(info.relativeVelocity);
    auto carPart = [](int32_t m) { return m == MaterialChassis || m == MaterialWheel; };

    if (bothRigid) {
        // The prop may be on either side of the pair, so both orders are tested and the prop's own
        // body is passed on.
        if (ma == MaterialProp && carPart(mb)) PropImpact(info.bodyA);
        else if (mb == MaterialProp && carPart(ma)) PropImpact(info.bodyB);

        // The body on the chassis side gets the timer, not the one whose wheel touched it.
        if (ma == MaterialChassis && mb == MaterialWheel) Bump(info.bodyA);
        else if (mb == MaterialChassis && ma == MaterialWheel) Bump(info.bodyB);
    }

    // Either chassis side may be the player's: the engine's order of the two sides decides nothing.
    if ((ma == MaterialChassis || mb == MaterialChassis) && ma != MaterialProp && mb != MaterialProp) {
        RaceCar* player = nullptr;
        if (mb == MaterialChassis) {
            RaceCar* car = SideRaceCar(info.bodyB, info.typeB);
            // The player is car 0; contacts between rivals leave player null and make no crash
            // sound.
            if (car && car->index == 0) player = car;
        }
        if (!player && ma == MaterialChassis) {
            RaceCar* car = SideRaceCar(info.bodyA, info.typeA);
            if (car && car->index == 0) player = car;
        }
        if (player) PlayerCrash(*player, v);
    }

    // Both sides are handled independently, so when two race cars touch, each gets its own contact
    // point and crash gain. Contacts with props are left out.
    if (carPart(ma) && mb != MaterialProp) ContactValues(info.bodyA, info.typeA, info.bodyContactPointA, v);
    if (carPart(mb) && ma != MaterialProp) ContactValues(info.bodyB, info.typeB, info.bodyContactPointB, v);
}

void LoadPhysicsTerrain(neSimulator* sim)
{
    // Takes over physicsModel: it is freed and nulled at the end, so another call needs a newly
    // loaded model to build terrain.
    Model* model = physicsModel;
    if (model && model->vertexCount > 0 && model->triangleCount > 0) {
        neTriangleMesh mesh;
        mesh.vertexCount = model->vertexCount;
        mesh.vertices = new neV3[model->vertexCount];
        for (int i = 0; i < model->vertexCount; i++)
            mesh.vertices[i].Set(model->vertices[i].x, model->vertices[i].y, model->vertices[i].z);
        mesh.triangleCount = model->triangleCount;
        mesh.triangles = new neTriangle[model->triangleCount];
        for (int i = 0; i < model->triangleCount; i++) {
            for (int k = 0; k < 3; k++) mesh.triangles[i].indices[k] = model->triangles[i].vertexIndices[k];
            // All triangles get the ground material, whatever the model's own materials are.
            mesh.triangles[i].materialID = MaterialGround;
            mesh.triangles[i].flag = NE_TRI_TRIANGLE;
        }
        sim->SetTerrainMesh(&mesh);
        delete[] mesh.vertices;
        delete[] mesh.triangles;
    }
    // Outside the test above, so a model without vertices or triangles is freed too; deleting null
    // does nothing.
    delete model;
    physicsModel = nullptr;
}

void CreatePhysicsWorld()
{
    DestroyPhysicsWorld();  // a world left over from an earlier race goes first

    // 1. The simulator.
    int trafficCount = trafficCarCount < 0 ? 0 : trafficCarCount;
    // The count is held within 0 and the number of records, since it sizes the simulator and
    // bounds the loop over trafficCars.
    if (trafficCount > kTrafficCarRecords) trafficCount = kTrafficCarRecords;
    // Traffic needs the setting and a single-player race. The same flag decides about the bodies
    // and the city engine loop, while the simulator's sizes count the traffic either way.
    const bool trafficRuns = cityTraffic > 0 && netRole.load() == NetRoleSingle;
    neSimulatorSizeInfo sizes;
    // Capacity is fixed at creation and grows with the traffic: 20 cars give room for 5025 bodies
    // and as many geometries.
    sizes.rigidBodiesCount = trafficCount + 5005;
    sizes.animatedBodiesCount = 0;
    sizes.rigidParticleCount = 0;
    sizes.controllersCount = 50;
    sizes.overlappedPairsCount = 1225;
    sizes.geometriesCount = trafficCount + 5005;
    sizes.constraintsCount = 100;
    sizes.constraintSetsCount = 100;
    sizes.constraintBufferSize = 2000;
    sizes.sensorsCount = 100;
    sizes.terrainNodesStartCount = 100;
    sizes.terrainNodesGrowByCount = -1;
    const neV3 gravity = MakeV3(0.0f, -9.81f, 0.0f);
    physicsSimulator = neSimulator::CreateSimulator(sizes, nullptr, &gravity);

    // 2. Materials.
    physicsSimulator->SetMaterial(MaterialGround, 0.8f, 0.25f);
    physicsSimulator->SetMaterial(MaterialChassis, 0.25f, 0.1f);
    physicsSimulator->SetMaterial(MaterialProp, 0.2f, 0.85f);
    physicsSimulator->SetMaterial(MaterialWheel, 0.0f, 0.1f);

    // 3. Traffic waits 10 km below the world until the traffic manager places it.
    for (int i = 0; trafficRuns && i < trafficCount; i++) {
        trafficCars[i].model = i % 2;
        // Spaced 20 apart along x, so the parked bodies do not overlap: 20, 40, 60 and so on.
        trafficCars[i].CreateBody(physicsSimulator, MakeV3(20.0f * (i + 1), -10000.0f, 0.0f));
    }

    // 4. The start grid runs along the first leg of the route.
    neV3 d = racePath[1].position - racePath[0].position;
    // Height is dropped so that a sloping first leg does not tilt the grid or shorten the
    // horizontal direction.
    d.Y() = 0.0f;
    d.Normalize();
    if (d.IsZero()) d.Set(1.0f, 0.0f, 0.0f);  // coincident first points: face +x rather than nowhere
    // Up cross d points to the left of travel: for d = +x it is -z. Subtracting side * s below
    // therefore puts a positive s on the right.
    neV3 side = MakeV3(0.0f, 1.0f, 0.0f).Cross(d);
    side.Normalize();
    cameraOffsetTargetX = d.X();
    cameraOffsetTargetZ = d.Z();
    cameraOffsetX = 3.0f * d.X() + 0.25f * side.X();
    cameraOffsetZ = 3.0f * d.Z() + 0.25f * side.Z();

    // 5. The four cars: car 0 10 behind the start on the right, then 5 apart, alternating sides.
    for (int i = 0; i < MaxRaceCars; i++) {
        const float s = (i % 2 == 0) ? 3.0f : -3.0f;
        // With the start at the origin and d = +x, the cars stand at x = -10, -5, 0 and 5, with z
        // = 3, -3, 3 and -3. The 0.1 lifts them slightly off the route's height.
        const neV3 pos = racePath[0].position - (d * (10.0f - 5.0f * i) + side * s) + MakeV3(0.0f, 0.1f, 0.0f);
        RaceCar& car = raceCars[i];
        car.CreateBody(physicsSimulator, pos, d);
        car.index = i;
        // The raceCars records outlive a race, so place, lap, checkpoints, path position and
        // inputs are set back here; otherwise a new race would go on from the last one's values.
        car.gridIndex = i;
        car.place = 4;
        car.aiPathIndex = 0;
        car.aiLookAheadIndex = 0;
        car.checkpointsPassed = 0;
        car.nextCheckpoint = 0;
        car.lap = 0;
        car.driveForce = 0.0f;
        car.steerInput = 0.0f;
        car.pathFraction = 0.0f;
        car.pathPoint = 0;
        car.lastPathPoint = 0;
        car.progress = 0.0f;
    }

    // 6. Terrain.
    LoadPhysicsTerrain(physicsSimulator);

    // 7. Props.
    for (int i = 0; i < worldPropCount && i < kMaxWorldProps; i++) worldProps[i].CreateBodies(physicsSimulator, i);

    // 8. Every body-body and body-terrain contact is resolved and reported.
    neCollisionTable* table = physicsSimulator->GetCollisionTable();
    // The callback response is what makes a resolved contact reach HandleCollision; a pair set to
    // plain impulse would still bounce but cause no sounds or timers.
    table->Set(0, -1, RESPONSE_IMPULSE_CALLBACK);
    table->Set(0, 0, RESPONSE_IMPULSE_CALLBACK);
    table->Set(0, 1, RESPONSE_IMPULSE_CALLBACK);
    table->Set(1, 0, RESPONSE_IMPULSE_CALLBACK);
    table->Set(3, 2, RESPONSE_IMPULSE_CALLBACK);
    table->Set(2, 3, RESPONSE_IMPULSE_CALLBACK);
    physicsSimulator->SetCollisionCallback(HandleCollision);

    // 9. The race's loops start silent; the driving code raises them.
    if (soundOn) {
        for (SoundSource& sound : playerEngineSounds) StartSilent(sound);
        for (SoundSource& sound : rivalEngineSounds) StartSilent(sound);
        StartSilent(windSound);
        StartSilent(frictionSound);
        StartSilent(ambientSound);
        for (SoundSource& sound : skidSounds) StartSilent(sound);
        // The city engine loop is started only when traffic bodies were created above.
        if (trafficRuns) StartSilent(cityEngineSound);
    }
}

void DestroyPhysicsWorld()
{
    // Also runs at the start of CreatePhysicsWorld, so before the first race the pointer passed
    // here is null.
    neSimulator::DestroySimulator(physicsSimulator);
    physicsSimulator = nullptr;
    // The bodies belonged to the simulator just destroyed, so the pointers kept in the records
    // would dangle. A null body also makes SideRaceCar turn the record down.
    for (RaceCar& car : raceCars) car.body = nullptr;
    for (WorldProp& prop : worldProps)
        for (neRigidBody*& body : prop.bodies) body = nullptr;
    for (TrafficCar& car : trafficCars) car.body = nullptr;
    // The slots hold body pointers as well, so each goes back to its defaults.
    for (ImpactSoundSlot& slot : impactSoundSlots) slot = ImpactSoundSlot{};
}
