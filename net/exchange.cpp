// The race exchange of a network game: a host's inputs in and race state out, a client's race state
// in and inputs out, and the host migration of the last client. Worker thread, inside the race step.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/route.h"
#include "net/net.h"
#include "net/net_local.h"
#include "physics/physics.h"
#include "platform/platform.h"
#include "sim/drivers.h"
#include "sim/props.h"
#include "sim/racecar.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace {

uint8_t raceScratch[kNetStateBytes];   // worker's receive buffer
uint8_t stateBytes[kNetStateBytes];    // the host's encoded state packet
NetStatePacket outPacket;              // the host's packet before encoding
// Keeps the last packet that passed validation. Each candidate is decoded into its own buffer and
// swapped in only on success, so a rejected datagram can't damage a state accepted earlier in the
// same poll.
NetStatePacket inPacket;               // the client's newest accepted packet
NetStatePacket candidatePacket;        // a client's packet being checked
// Usable body count per prop. ClientLimits refills it, the limits point the validator at it, and
// PoseBodies indexes it, so ClientLimits must run before a state is committed.
int32_t propBodyCounts[kMaxWorldProps];

// Field copies between the car record and its wire entry, either way.
template <class T>
void Copy(T& to, const T& from) { to = from; }
// Both arrays must have the same element type and length, so a record field and its wire entry
// that differ in size fail to compile instead of copying too much.
template <class T, int N>
void Copy(T (&to)[N], const T (&from)[N]) { std::memcpy(to, from, sizeof to); }
// Copies all 16 bytes of the vector, fourth component included.
void Copy(float (&to)[4], const neV3& from) { std::memcpy(to, from.v, sizeof to); }
void Copy(neV3& to, const float (&from)[4]) { std::memcpy(to.v, from, sizeof from); }
void Copy(NetRaceTime& t, const RaceTime& r) { t = {r.minutes, r.seconds, r.hundredths}; }
void Copy(RaceTime& r, const NetRaceTime& t)
{
    r.minutes = t.minutes;
    r.seconds = t.seconds;
    r.hundredths = t.hundredths;
}

// The two operations take their arguments in the same order, car field then wire field; which one
// is passed decides the direction of the copy.
struct ToWire {
    template <class C, class W>
    void operator()(const C& car, W& wire) const { Copy(wire, car); }
};
struct FromWire {
    template <class C, class W>
    void operator()(C& car, const W& wire) const { Copy(car, wire); }
};

// Every car field a state packet carries, as the car record's field and the entry's; the fields the
// race step publishes are carried from their Step copies.
template <class Car, class Wire, class Op>
void VisitCarFields(Car& car, Wire& c, Op op)
{
    // One list serves both directions, so packing and applying can't disagree on a pairing. When
    // packing, Car is const, and an operation that wrote to the record would not compile. The body
    // matrix is not in the list: PackCar and ApplyCar copy it themselves, as it is held outside
    // the car record.
    op(car.leanXStep, c.leanX);
    op(car.leanZStep, c.leanZ);
    op(car.leanBoostStep, c.leanBoost);
    op(car.wheelDropStep, c.wheelDrop);
    op(car.wheelSpinStep, c.wheelSpin);
    op(car.bodyPos, c.bodyPos);
    for (int r = 0; r < 3; r++) op(car.bodyRotation.M[r], c.bodyRotation[r]);
    op(car.angularVelocity, c.angularVelocity);
    op(car.angularMomentum, c.angularMomentum);
    op(car.velocityStep, c.velocity);
    op(car.steerAngle, c.steerAngle);
    op(car.speedBlendStep, c.speedBlend);
    op(car.nitroGlowStep, c.nitroGlow);
    op(car.lap, c.lap);
    op(car.aiPathIndex, c.aiPathIndex);
    op(car.lastPathPoint, c.lastPathPoint);
    op(car.progress, c.progress);
    op(car.driverTag, c.driverTag);
    op(car.gridIndex, c.gridIndex);
    op(car.respawnCooldownStep, c.respawnCooldown);
    op(car.headlightLevel, c.headlightLevel);
    op(car.brakeLights, c.brakeLights);
    op(car.reverseLights, c.reverseLights);
    op(car.throttle, c.throttle);
    op(car.rpm, c.rpm);
    op(car.exhaustFactor, c.exhaustFactor);
    op(car.remoteNitroFactor, c.remoteNitroFactor);
    op(car.gear, c.gear);
    op(car.backfire, c.backfire);
    op(car.nitro, c.nitro);
    op(car.nextCheckpoint, c.nextCheckpoint);
    op(car.raceTime, c.raceTime);
    op(car.lapTime, c.lapTime);
    op(car.bestLap, c.bestLap);
    auto& fx = car.fxState;
    op(fx.fxDustA, c.fxDustA);
    op(fx.fxDustB, c.fxDustB);
    op(fx.fxFireOn, c.fxFireOn);
    op(fx.fxFireAlpha, c.fxFireAlpha);
    op(fx.fxFireColour, c.fxFireColour);
    op(fx.fxSmokeOn, c.fxSmokeOn);
    op(fx.fxSmokeAlpha, c.fxSmokeAlpha);
    op(fx.fxSkidGain, c.fxSkidGain);
    op(fx.fxEngineLayerGain, c.fxEngineLayerGain);
    op(fx.fxEngineLayerPitch, c.fxEngineLayerPitch);
    op(fx.fxEngineGain, c.fxEngineGain);
    op(fx.fxEnginePitch, c.fxEnginePitch);
    op(fx.fxAmbientGain, c.fxAmbientGain);
    op(fx.fxWindGain, c.fxWindGain);
    op(fx.fxGearEvent, c.fxGearEvent);
    op(fx.fxNitroEvent, c.fxNitroEvent);
    op(fx.fxCheckpoint, c.fxCheckpoint);
    op(fx.fxCrashEvent, c.fxCrashEvent);
    op(car.contactPoint, c.contactPoint);
    op(car.crashGain, c.crashGain);
}

void PackCar(NetCarState& c, const RaceCar& car, const Matrix4& m)
{
    Copy(c.matrix, m.m);
    VisitCarFields(car, c, ToWire{});
}

// A received car into the record: its Step copies as carried, the live fields the client reads
// (drawing, sound, the HUD's speed) from them.
void ApplyCar(RaceCar& car, const NetCarState& c, Matrix4& m)
{
    Copy(m.m, c.matrix);
    VisitCarFields(car, c, FromWire{});
    // The live fields must be set after the visit, which has just filled the Step copies they are
    // taken from.
    car.leanX = car.leanXStep;
    car.leanZ = car.leanZStep;
    car.leanBoost = car.leanBoostStep;
    std::memcpy(car.wheelDrop, car.wheelDropStep, sizeof car.wheelDrop);
    std::memcpy(car.wheelSpin, car.wheelSpinStep, sizeof car.wheelSpin);
    car.velocity = car.velocityStep;
    // Speed is not on the wire; it is the length of the received velocity, so (3, 0, 4) gives 5.
    // ClientSendInput later uses it to decide when reverse may engage.
    car.speed = std::sqrt(car.velocity.LengthSq());
    car.speedBlend = car.speedBlendStep;
    car.nitroGlow = car.nitroGlowStep;
    car.respawnCooldown = car.respawnCooldownStep;
}

NetStateLimits ClientLimits()
{
    NetStateLimits l;
    l.addresseeSlot = netClientSlot.load();
    l.pathLastIndex = racePathLastIndex;
    l.laps = raceLaps;
    l.propCount = std::clamp(worldPropCount, 0, kMaxWorldProps);
    for (int k = 0; k < l.propCount; k++) {
        const WorldProp& prop = worldProps[k];
        int n = std::clamp(prop.bodyCount, 0, kMaxDrawnPropBodies);
        // Only bodies that exist count.
        for (int b = 0; b < n; b++)
            if (!prop.bodies[b]) {
                // The count ends at the first gap: four bodies with the third one null count as 2.
                // PoseBodies relies on this when it uses the body pointers without a null check.
                n = b;
                break;
            }
        propBodyCounts[k] = n;
    }
    // The limits hold a pointer, not a copy. The table has static storage, so the pointer outlives
    // this call, but the next call overwrites the counts.
    l.propBodyCounts = propBodyCounts;
    return l;
}

// The poses of a received packet set on the client's bodies; a pose never wakes a body.
void PoseBodies(const NetStatePacket& p)
{
    for (int i = 0; i < MaxRaceCars; i++) {
        RaceCar& car = raceCars[i];
        if (!car.body) continue;
        // The pose comes from the car record rather than the packet, because ApplyCar has already
        // put each entry in the right record for this client.
        car.body->SetPos(car.bodyPos);
        car.body->SetRotation(car.bodyRotation);
        car.body->SetVelocity(car.velocity);
        car.body->SetAngularMomentum(car.angularMomentum);
    }
    for (const NetPropState& e : p.props) {
        if (e.propIndex < 0 || e.propIndex >= worldPropCount) continue;
        WorldProp& prop = worldProps[e.propIndex];
        // Recorded without activating anything. Migrate reads the flag later to choose which props
        // to wake.
        prop.awake = e.awake;
        // A packet entry has room for five bodies, so a prop with 3 takes 3 poses and further
        // bodies of a larger prop keep the pose they had.
        const int bodies = std::min(propBodyCounts[e.propIndex], kNetObjectBodies);
        for (int b = 0; b < bodies; b++) {
            neRigidBody* body = prop.bodies[b];
            neV3 v;
            neM3 r;
            Copy(v, e.position[b]);
            body->SetPos(v);
            for (int k = 0; k < 3; k++) Copy(r.M[k], e.rotation[b][k]);
            body->SetRotation(r);
            Copy(v, e.velocity[b]);
            body->SetVelocity(v);
        }
    }
}

void CommitState(const NetStatePacket& p)
{
    // The client in slot s drives the host's car s + 1, but keeps its own car in record 0. Entries
    // 0 and s + 1 therefore trade places: in slot 1, record 0 takes entry 2, record 2 takes the
    // host's entry 0, and records 1 and 3 take their own.
    const int own = netClientSlot.load() + 1;
    for (int i = 0; i < MaxRaceCars; i++) {
        int entry = i;
        if (i == own) entry = 0;
        else if (i == 0) entry = own;
        ApplyCar(raceCars[i], p.cars[entry], *raceCarMatrixSteps[i]);
    }
    float progress[MaxRaceCars];
    // Places are worked out locally from progress. Every car must be applied first, since each
    // place depends on the progress of all of them.
    for (int i = 0; i < MaxRaceCars; i++) progress[i] = raceCars[i].progress;
    for (int i = 0; i < MaxRaceCars; i++) raceCars[i].place = PlaceFromProgress(progress, i);

    raceClockMinutes.store(p.clockMinutes);
    raceClockSeconds.store(p.clockSeconds);
    racePhaseTimer.store(p.phaseTimer);
    raceTimeUp.store(p.timeUp);
    CommitStateHeader(p);
    std::memcpy(netImpactRecords, p.impacts, sizeof netImpactRecords);
    // Must follow the ApplyCar loop, whose car records supply the poses.
    PoseBodies(p);
}

// Turns this client into the host. It held the last slot, so lowering the count by one removes it
// from the seated clients and leaves the others where they were: slot 2 of 3 leaves slots 0 and 1.
void Migrate()
{
    netSilenceTimer = 0.0f;
    // HostSendRaceState needs the old slot to keep sending the cars in the order the other clients
    // already know.
    netFormerSlot = netClientSlot.load();
    const int count = std::max(netSlotCount.load() - 1, 0);
    netSlotCount.store(count);
    // HostReceiveInputs won't raise this again while netRaceStepping stays set, and
    // ClientReceiveRaceState has already set it.
    netRemoteCarCount.store(0);
    for (int k = 0; k < kNetSlotCount; k++) {
        // The old host sent its slots without destinations, so they are rebuilt here from the
        // addresses. Slots past the new count get an empty one, which the send loop skips.
        netSlots[k].socketAddress = k < count ? SubnetDestination(netSlots[k].address) : NetSocketAddress{};
        // Marked alive so that the first HostReceiveInputs waits for each remaining client before
        // treating it as silent.
        netSlotAlive[k] = 1;
    }
    // The props the host had awake fall from now on.
    for (int k = 0; k < worldPropCount && k < kMaxWorldProps; k++) {
        WorldProp& prop = worldProps[k];
        if (!prop.awake) continue;
        for (int b = 0; b < prop.bodyCount && b < kMaxPropBodies; b++)
            if (prop.bodies[b]) prop.bodies[b]->Active(true);
    }
    // The role changes last, once the count, the destinations and the former slot are in place for
    // the host's functions.
    netRole.store(NetRoleHost);
}

}  // namespace

NetSocketAddress SubnetDestination(uint32_t address)
{
    if (address == 0 || address == 0xffffffffu || address == netOwnAddress) return {};
    // The XOR leaves the bits in which the two addresses differ, and the mask keeps those of the
    // network part. With a mask over the first three octets, a difference in the fourth passes and
    // one in the third yields an empty destination.
    if (((address ^ netOwnAddress) & netOwnNetmask) != 0) return {};
    return {address, kNetPort};
}

void CommitStateHeader(const NetStatePacket& p)
{
    for (int k = 0; k < kNetSlotCount; k++) {
        // Only the address and state are taken; the slot's controls and destination stay as they
        // were.
        netSlots[k].address = p.slots[k].address;
        SetSlotState(k, p.slots[k].state);
    }
    netSlotCount.store(std::clamp(p.slotCount, 0, kNetMaxClients));
    netRemoteCarCount.store(std::clamp(p.remoteCarCount, 0, kNetMaxClients));
    netHostState.store(p.hostState);
    // The end of the race is the one host state that also changes this client's own state, which
    // its next input packet then reports.
    if (p.hostState == NetStateRaceOver) {
        netClientState.store(NetStateRaceOver);
        raceOver.store(1);
    }
}

void SendInputPacket()
{
    NetInputPacket p;
    p.senderAddress = netOwnAddress;
    p.state = netClientState.load();
    p.slot = netClientSlot.load();
    p.controls = netClientControls;
    uint8_t bytes[kNetInputBytes];
    EncodeInputPacket(p, bytes);
    // Without a known host the packet is dropped.
    if (netHostAddress.address != 0)
        SysUdpSendTo(netSocket.load(), bytes, kNetInputBytes, netHostAddress.address, netHostAddress.port);
}

// Reverse takes a brake press, a release and a second press. Braking at speed 20 gives brake 1 and
// sets *braking; releasing at 0.5 sets *reverseEngaged; braking again gives throttle 1 with
// forward 0. Accelerating clears both flags. They carry this sequence from one call to the next,
// so the caller must keep them.
NetControls MapDrivingKeys(bool left, bool right, bool accelerate, bool brake, bool nitro, float speed,
                           uint8_t* braking, uint8_t* reverseEngaged)
{
    NetControls c;
    c.nitroButton = nitro ? 1 : 0;
    // Left wins when both steering keys are held.
    c.steer = left ? -1.0f : (right ? 1.0f : 0.0f);
    if (accelerate) {
        *braking = 0;
        *reverseEngaged = 0;
        c.throttle = 1.0f;
    } else if (brake) {
        *braking = 1;
        if (*reverseEngaged) c.throttle = 1.0f;
        else c.brake = 1.0f;
    } else if (*braking && speed < 1.0f) {
        *reverseEngaged = 1;
    }
    // Read after the branches, so a change of direction made in this call already counts.
    c.forward = *reverseEngaged ? 0 : 1;
    return c;
}

void HostReceiveInputs(int32_t)
{
    // The race starts: every seated client drives a car.
    if (!netRaceStepping.exchange(true)) netRemoteCarCount.store(std::clamp(netSlotCount.load(), 0, kNetMaxClients));
    const int s = netSocket.load();
    if (s < 0) return;
    const int count = std::clamp(netSlotCount.load(), 0, kNetMaxClients);
    // Slots that have had a valid input accepted during this call.
    bool heard[kNetMaxClients] = {};
    for (int n = 0; n < kNetPollLimit; n++) {
        uint32_t from = 0;
        uint16_t port = 0;
        const int len = SysUdpReceive(s, raceScratch, sizeof raceScratch, &from, &port);
        if (len < 0) {
            // Nothing was waiting. Polling stops once every live slot has been heard, otherwise it
            // tries again up to the limit. With slot 0 heard and slot 1 alive but silent it goes
            // on; had slot 1 been silent last time too, it would stop.
            bool all = true;
            for (int j = 0; j < count; j++)
                if (netSlotAlive[j] && !heard[j]) all = false;
            if (all) break;
            continue;
        }
        NetInputPacket p;
        if (!DecodeInputPacket(raceScratch, len, &p) || !ValidInputPacket(p, count)) continue;
        NetSlot& slot = netSlots[p.slot];
        // The address claimed in the packet, the one it came from and the slot's own must all
        // agree, and the port must match the slot's destination, or one player's packet could
        // steer another's car.
        if (p.senderAddress != from || slot.address != from || slot.socketAddress.address != from ||
            slot.socketAddress.port != port)
            continue;
        heard[p.slot] = true;
        SetSlotState(p.slot, p.state);
        slot.word0c = p.word0c;
        // Several inputs from one client overwrite each other, so the last one read counts. A slot
        // not heard keeps its previous controls.
        slot.controls = p.controls;
        ClampControls(slot.controls);
    }
    // Decides whom the next call waits for. A silent slot is no longer waited for, but an input
    // that does arrive is still accepted and makes it alive again.
    for (int j = 0; j < count; j++) netSlotAlive[j] = heard[j] ? 1 : 0;
}

void HostSendRaceState(int32_t)
{
    const int s = netSocket.load();
    if (s < 0) return;
    NetStatePacket& p = outPacket;
    p.magic = kNetStateMagic;
    p.hostState = netHostState.load();
    for (int k = 0; k < kNetSlotCount; k++) {
        p.slots[k] = netSlots[k];
        // The state is taken from netSlotStates, replacing the one copied with the slot.
        p.slots[k].state = netSlotStates[k].load();
        p.slots[k].socketAddress = NetSocketAddress{};  // destinations stay with the host
    }
    const int count = std::clamp(netSlotCount.load(), 0, kNetMaxClients);
    p.slotCount = count;
    p.remoteCarCount = netRemoteCarCount.load();
    p.clockMinutes = raceClockMinutes.load();
    p.clockSeconds = raceClockSeconds.load();
    p.phaseTimer = racePhaseTimer.load();
    p.timeUp = raceTimeUp.load();
    for (int i = 0; i < MaxRaceCars; i++) PackCar(p.cars[i], raceCars[i], *raceCarMatrixSteps[i]);
    const int former = netFormerSlot + 1;
    // After a migration this machine's car is still in record 0, while the other clients know it
    // as car former slot + 1. Swapping undoes the exchange made in CommitState: from former slot
    // 2, entry 3 carries this car and entry 0 the old host's.
    if (netFormerSlot >= 0 && former < MaxRaceCars) std::swap(p.cars[0], p.cars[former]);
    for (int k = 0; k < kNetObjects && k < kPropNetListSize; k++) {
        const NetObjectState& e = propNetList[k];
        NetPropState& o = p.props[k];
        o.propIndex = e.propIndex;
        o.awake = e.awake ? 1 : 0;
        for (int b = 0; b < kNetObjectBodies; b++) {
            Copy(o.position[b], e.position[b]);
            for (int r = 0; r < 3; r++) Copy(o.rotation[b][r], e.rotation[b].M[r]);
            Copy(o.velocity[b], e.velocity[b]);
        }
    }
    std::memcpy(p.impacts, netImpactRecords, sizeof p.impacts);
    EncodeStatePacket(p, stateBytes);
    for (int j = 0; j < count; j++) {
        const NetSocketAddress to = netSlots[j].socketAddress;
        if (to.address == 0 || to.port == 0) continue;
        // The packet is encoded once and only the addressee changes per client, which saves
        // repeating the full encoding. Each client accepts only its own slot number, so the patch
        // must come before the send.
        PatchStateAddressee(stateBytes, j);
        SysUdpSendTo(s, stateBytes, kNetStateBytes, to.address, to.port);
    }
}

void ClientReceiveRaceState(int32_t)
{
    // Silence counts from the race start at the earliest.
    if (!netRaceStepping.exchange(true)) netLastStateMs = SysMilliseconds();
    const int s = netSocket.load();
    if (s < 0) return;
    // Built once before polling, so all candidates in this call are checked against the same
    // limits.
    const NetStateLimits limits = ClientLimits();
    bool accepted = false;
    for (int n = 0; n < kNetPollLimit; n++) {
        uint32_t from = 0;
        uint16_t port = 0;
        const int len = SysUdpReceive(s, raceScratch, sizeof raceScratch, &from, &port);
        if (len < 0) {
            // After an accepted packet, an empty read means the queue is drained and the newest
            // state is in hand. Before one, polling goes on up to the limit.
            if (accepted) break;
            continue;
        }
        if (from != netHostAddress.address || port != netHostAddress.port) continue;
        if (!DecodeStatePacket(raceScratch, len, &candidatePacket) || !ValidStatePacket(candidatePacket, limits))
            continue;
        std::swap(inPacket, candidatePacket);
        accepted = true;
    }
    const uint32_t now = SysMilliseconds();
    if (accepted) {
        // Clamping comes before the commit, so the car records, clocks and bodies receive bounded
        // values.
        ClampStatePacket(inPacket, limits);
        CommitState(inPacket);
        netLastStateMs = now;
    }
    netSilenceTimer = float(now - netLastStateMs) * 0.001f;
    // Only the client in the last slot takes over, so with three seated slot 2 does and slots 0
    // and 1 keep waiting. The check follows the commit and so uses the newest slot count.
    if (netClientSlot.load() == netSlotCount.load() - 1 && now - netLastStateMs > kNetMigrationMs) Migrate();
}

void ClientSendInput(int32_t)
{
    RaceCar& own = raceCars[0];
    // The car record holds the brake and reverse flags between steps; ApplyCar doesn't overwrite
    // them. The speed is that of the last state applied.
    netClientControls = MapDrivingKeys(DrivingKeyHeld(0), DrivingKeyHeld(1), DrivingKeyHeld(2), DrivingKeyHeld(3),
                                       DrivingKeyHeld(4), own.speed, &own.braking, &own.reverseEngaged);
    SendInputPacket();
}
