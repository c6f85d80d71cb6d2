// The network packets' byte tables: one visitor per record walks its fields at their offsets, for
// writing and for reading alike, so each layout is written down once.
#include "net/codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Writes little-endian fields at offsets of a zeroed buffer.
struct Writer {
    uint8_t* out;
    void U8(int at, const uint8_t& v) { out[at] = v; }
    void U32(int at, const uint32_t& v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out + at, &v, 4);
        } else {
            for (int k = 0; k < 4; k++) out[at + k] = uint8_t(v >> (8 * k));
        }
    }
    void I32(int at, const int32_t& v) { U32(at, static_cast<uint32_t>(v)); }
    void F32(int at, const float& v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(at, bits);
    }
    // An IPv4 address keeps its octet order.
    void Ip(int at, const uint32_t& v) { std::memcpy(out + at, &v, 4); }
    void U16Be(int at, const uint16_t& v)
    {
        out[at] = uint8_t(v >> 8);
        out[at + 1] = uint8_t(v);
    }
    void Family(int at) { out[at] = 2; out[at + 1] = 0; }
};

// Reads the same fields back.
struct Reader {
    const uint8_t* in;
    void U8(int at, uint8_t& v) { v = in[at]; }
    void U32(int at, uint32_t& v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, in + at, 4);
        } else {
            v = 0;
            for (int k = 0; k < 4; k++) v |= uint32_t(in[at + k]) << (8 * k);
        }
    }
    void I32(int at, int32_t& v)
    {
        uint32_t u;
        U32(at, u);
        v = static_cast<int32_t>(u);
    }
    void F32(int at, float& v)
    {
        uint32_t bits;
        U32(at, bits);
        std::memcpy(&v, &bits, 4);
    }
    void Ip(int at, uint32_t& v) { std::memcpy(&v, in + at, 4); }
    void U16Be(int at, uint16_t& v) { v = uint16_t(in[at] << 8 | in[at + 1]); }
    void Family(int) {}
};

template <class Io, class F, int N>
void Floats(Io& io, int at, F (&v)[N])
{
    for (int k = 0; k < N; k++) io.F32(at + 4 * k, v[k]);
}

// Input packet and slot bytes 0x0c..0x27:
//   0x0c i32 word    0x10 u8 A (nitro)   0x11 u8 B (forward)   0x12 2 reserved
//   0x14 f32 steer   0x18 f32 word 1     0x1c f32 throttle     0x20 f32 brake   0x24 f32 word 4
template <class Io, class W, class C>
void VisitControls(Io& io, int at, W& word0c, C& c)
{
    io.I32(at + 0x0c, word0c);
    io.U8(at + 0x10, c.nitroButton);
    io.U8(at + 0x11, c.forward);
    io.F32(at + 0x14, c.steer);
    io.F32(at + 0x18, c.word1);
    io.F32(at + 0x1c, c.throttle);
    io.F32(at + 0x20, c.brake);
    io.F32(at + 0x24, c.word4);
}

// NetSlot, 56 bytes:
//   0x00 IPv4   0x04 i32 state   0x08 4 reserved   0x0c..0x27 controls
//   0x28 socket address: u16 family 2, u16 port (big-endian), IPv4, 8 zero bytes
template <class Io, class S>
void VisitSlot(Io& io, int at, S& s)
{
    io.Ip(at + 0x00, s.address);
    io.I32(at + 0x04, s.state);
    VisitControls(io, at, s.word0c, s.controls);
    io.Family(at + 0x28);
    io.U16Be(at + 0x2a, s.socketAddress.port);
    io.Ip(at + 0x2c, s.socketAddress.address);
}
static_assert(0x2c + 4 + 8 == kNetSlotBytes);

// NetLobbyPacket, 420 bytes:
//   0x000 sender IPv4   0x004 i32 type   0x008 i32 addressee slot   0x00c i32 sender slot
//   0x010 NetSlot[7]    0x198 i32 slot count   0x19c i32 clock minutes   0x1a0 f32 clock seconds
template <class Io, class P>
void VisitLobby(Io& io, P& p)
{
    io.Ip(0x000, p.senderAddress);
    io.I32(0x004, p.type);
    io.I32(0x008, p.addresseeSlot);
    io.I32(0x00c, p.senderSlot);
    for (int k = 0; k < kNetSlots; k++) VisitSlot(io, 0x010 + k * kNetSlotBytes, p.slots[k]);
    io.I32(0x198, p.slotCount);
    io.I32(0x19c, p.clockMinutes);
    io.F32(0x1a0, p.clockSeconds);
}
static_assert(0x010 + kNetSlots * kNetSlotBytes == 0x198);
static_assert(0x1a0 + 4 == kNetLobbyBytes);

// NetInputPacket, 40 bytes: 0x00 sender IPv4, 0x04 i32 state, 0x08 i32 slot, then the controls.
template <class Io, class P>
void VisitInput(Io& io, P& p)
{
    io.Ip(0x00, p.senderAddress);
    io.I32(0x04, p.state);
    io.I32(0x08, p.slot);
    VisitControls(io, 0, p.word0c, p.controls);
}
static_assert(0x24 + 4 == kNetInputBytes);

template <class Io, class T>
void VisitTime(Io& io, int at, T& t)
{
    io.I32(at, t.minutes);
    io.I32(at + 4, t.seconds);
    io.F32(at + 8, t.hundredths);
}

// NetCarState, 444 bytes (0x000 reserved):
//   0x004 f32[16] matrix   0x044 leanX   0x048 leanZ   0x04c leanBoost   0x050 f32[4] wheel drops
//   0x060 f32[4] wheel spins   0x070 neV3 body position   0x080 neM3 body rotation
//   0x0b0 neV3 angular velocity   0x0c0 neV3 angular momentum   0x0d0 neV3 velocity
//   0x0e0 steer angle   0x0e4 speed blend   0x0e8 nitro glow   0x0ec i32 lap   0x0f0 i32 path index
//   0x0f4 i32 last path point   0x0f8 progress   0x0fc i32 driver tag   0x100 i32 grid index
//   0x104 respawn cooldown   0x108 headlights   0x10c brake lamps   0x110 reverse lamps
//   0x114 throttle   0x118 rpm   0x11c exhaust factor   0x120 remote nitro factor   0x124 i32 gear
//   0x128 backfire   0x12c nitro   0x130 i32 next checkpoint   0x134 race time   0x140 lap time
//   0x14c best lap (i32 minutes, i32 seconds, f32 hundredths)
//   0x158 u8 dust A   0x159 u8 dust B   0x15a u8 fire on   0x15b reserved   0x15c fire alpha
//   0x160 f32[3] fire colour   0x16c u8 smoke on (+3 reserved)   0x170 smoke alpha   0x174 skid gain
//   0x178 f32[3] engine layer gains   0x184 layer pitch   0x188 engine gain   0x18c engine pitch
//   0x190 ambient gain   0x194 wind gain   0x198 i32 gear event   0x19c i32 nitro event
//   0x1a0 i32 checkpoint   0x1a4 i32 crash event   0x1a8 neV3 contact point   0x1b8 crash gain
template <class Io, class C>
void VisitCar(Io& io, int at, C& c)
{
    Floats(io, at + 0x004, c.matrix);
    io.F32(at + 0x044, c.leanX);
    io.F32(at + 0x048, c.leanZ);
    io.F32(at + 0x04c, c.leanBoost);
    Floats(io, at + 0x050, c.wheelDrop);
    Floats(io, at + 0x060, c.wheelSpin);
    Floats(io, at + 0x070, c.bodyPos);
    for (int r = 0; r < 3; r++) Floats(io, at + 0x080 + 16 * r, c.bodyRotation[r]);
    Floats(io, at + 0x0b0, c.angularVelocity);
    Floats(io, at + 0x0c0, c.angularMomentum);
    Floats(io, at + 0x0d0, c.velocity);
    io.F32(at + 0x0e0, c.steerAngle);
    io.F32(at + 0x0e4, c.speedBlend);
    io.F32(at + 0x0e8, c.nitroGlow);
    io.I32(at + 0x0ec, c.lap);
    io.I32(at + 0x0f0, c.aiPathIndex);
    io.I32(at + 0x0f4, c.lastPathPoint);
    io.F32(at + 0x0f8, c.progress);
    io.I32(at + 0x0fc, c.driverTag);
    io.I32(at + 0x100, c.gridIndex);
    io.F32(at + 0x104, c.respawnCooldown);
    io.F32(at + 0x108, c.headlightLevel);
    io.F32(at + 0x10c, c.brakeLights);
    io.F32(at + 0x110, c.reverseLights);
    io.F32(at + 0x114, c.throttle);
    io.F32(at + 0x118, c.rpm);
    io.F32(at + 0x11c, c.exhaustFactor);
    io.F32(at + 0x120, c.remoteNitroFactor);
    io.I32(at + 0x124, c.gear);
    io.F32(at + 0x128, c.backfire);
    io.F32(at + 0x12c, c.nitro);
    io.I32(at + 0x130, c.nextCheckpoint);
    VisitTime(io, at + 0x134, c.raceTime);
    VisitTime(io, at + 0x140, c.lapTime);
    VisitTime(io, at + 0x14c, c.bestLap);
    io.U8(at + 0x158, c.fxDustA);
    io.U8(at + 0x159, c.fxDustB);
    io.U8(at + 0x15a, c.fxFireOn);
    io.F32(at + 0x15c, c.fxFireAlpha);
    Floats(io, at + 0x160, c.fxFireColour);
    io.U8(at + 0x16c, c.fxSmokeOn);
    io.F32(at + 0x170, c.fxSmokeAlpha);
    io.F32(at + 0x174, c.fxSkidGain);
    Floats(io, at + 0x178, c.fxEngineLayerGain);
    io.F32(at + 0x184, c.fxEngineLayerPitch);
    io.F32(at + 0x188, c.fxEngineGain);
    io.F32(at + 0x18c, c.fxEnginePitch);
    io.F32(at + 0x190, c.fxAmbientGain);
    io.F32(at + 0x194, c.fxWindGain);
    io.I32(at + 0x198, c.fxGearEvent);
    io.I32(at + 0x19c, c.fxNitroEvent);
    io.I32(at + 0x1a0, c.fxCheckpoint);
    io.I32(at + 0x1a4, c.fxCrashEvent);
    Floats(io, at + 0x1a8, c.contactPoint);
    io.F32(at + 0x1b8, c.crashGain);
}
static_assert(0x1b8 + 4 == kNetCarBytes);

// NetObjectState, 408 bytes: 0x000 i32 prop index (-1 empty)   0x004 u8 awake (+3 reserved)
//   0x008 neV3[5] positions   0x058 neM3[5] rotations   0x148 neV3[5] velocities
template <class Io, class O>
void VisitProp(Io& io, int at, O& o)
{
    io.I32(at + 0x000, o.propIndex);
    io.U8(at + 0x004, o.awake);
    for (int b = 0; b < kNetObjectBodies; b++) {
        Floats(io, at + 0x008 + 16 * b, o.position[b]);
        for (int r = 0; r < 3; r++) Floats(io, at + 0x058 + 48 * b + 16 * r, o.rotation[b][r]);
        Floats(io, at + 0x148 + 16 * b, o.velocity[b]);
    }
}
static_assert(0x148 + 16 * kNetObjectBodies == kNetObjectBytes);

// NetStatePacket, 24,580 bytes:
//   0x0000 i32 -1   0x0004 i32 host state   0x0008 i32 addressee slot   0x000c 8 reserved
//   0x0014 NetSlot[7]   0x019c i32 slot count   0x01a0 i32 remote cars   0x01a4 i32 clock minutes
//   0x01a8 f32 clock seconds   0x01ac f32 phase timer   0x01b0 u8 time up (+3 reserved)
//   0x01b4 NetCarState[8] (0..3 filled)   0x0f94 NetObjectState[50]
//   0x5f44 impact records[16]: i32 playing, i32 prop index, i32 body index
constexpr int kStateCars = 0x01b4;
constexpr int kStateProps = 0x0f94;
constexpr int kStateImpacts = 0x5f44;
static_assert(0x0014 + kNetSlots * kNetSlotBytes == 0x019c);
static_assert(kStateCars + kNetPacketCars * kNetCarBytes == kStateProps);
static_assert(kStateProps + kNetObjects * kNetObjectBytes == kStateImpacts);
static_assert(kStateImpacts + kNetImpactRecords * kNetImpactBytes == kNetStateBytes);

template <class Io, class P>
void VisitState(Io& io, P& p)
{
    io.I32(0x0000, p.magic);
    io.I32(0x0004, p.hostState);
    io.I32(0x0008, p.addresseeSlot);
    for (int k = 0; k < kNetSlots; k++) VisitSlot(io, 0x0014 + k * kNetSlotBytes, p.slots[k]);
    io.I32(0x019c, p.slotCount);
    io.I32(0x01a0, p.remoteCarCount);
    io.I32(0x01a4, p.clockMinutes);
    io.F32(0x01a8, p.clockSeconds);
    io.F32(0x01ac, p.phaseTimer);
    io.U8(0x01b0, p.timeUp);
    for (int i = 0; i < kNetFilledCars; i++) VisitCar(io, kStateCars + i * kNetCarBytes, p.cars[i]);
    for (int k = 0; k < kNetObjects; k++) VisitProp(io, kStateProps + k * kNetObjectBytes, p.props[k]);
    for (int k = 0; k < kNetImpactRecords; k++) {
        const int at = kStateImpacts + k * kNetImpactBytes;
        io.I32(at, p.impacts[k].playing);
        io.I32(at + 4, p.impacts[k].propIndex);
        io.I32(at + 8, p.impacts[k].bodyIndex);
    }
}

bool Finite(float v) { return std::isfinite(v); }

template <int N>
bool Finite(const float (&v)[N])
{
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

bool In(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

float Hold(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool FiniteControls(const NetControls& c)
{
    return Finite(c.steer) && Finite(c.word1) && Finite(c.throttle) && Finite(c.brake) && Finite(c.word4);
}

bool ValidSlot(const NetSlot& s) { return IsNetState(s.state) && FiniteControls(s.controls); }

bool FiniteCar(const NetCarState& c)
{
    for (int r = 0; r < 3; r++)
        if (!Finite(c.bodyRotation[r])) return false;
    return Finite(c.matrix) && Finite(c.leanX) && Finite(c.leanZ) && Finite(c.leanBoost) && Finite(c.wheelDrop) &&
           Finite(c.wheelSpin) && Finite(c.bodyPos) && Finite(c.angularVelocity) && Finite(c.angularMomentum) &&
           Finite(c.velocity) && Finite(c.steerAngle) && Finite(c.speedBlend) && Finite(c.nitroGlow) &&
           Finite(c.progress) && Finite(c.respawnCooldown) && Finite(c.headlightLevel) && Finite(c.brakeLights) &&
           Finite(c.reverseLights) && Finite(c.throttle) && Finite(c.rpm) && Finite(c.exhaustFactor) &&
           Finite(c.remoteNitroFactor) && Finite(c.backfire) && Finite(c.nitro) && Finite(c.raceTime.hundredths) &&
           Finite(c.lapTime.hundredths) && Finite(c.bestLap.hundredths) && Finite(c.fxFireAlpha) &&
           Finite(c.fxFireColour) && Finite(c.fxSmokeAlpha) && Finite(c.fxSkidGain) && Finite(c.fxEngineLayerGain) &&
           Finite(c.fxEngineLayerPitch) && Finite(c.fxEngineGain) && Finite(c.fxEnginePitch) &&
           Finite(c.fxAmbientGain) && Finite(c.fxWindGain) && Finite(c.contactPoint) && Finite(c.crashGain);
}

bool ValidCar(const NetCarState& c, const NetStateLimits& l)
{
    return FiniteCar(c) && In(c.lap, 0, l.laps + 1) && In(c.aiPathIndex, 0, l.pathLastIndex) &&
           In(c.lastPathPoint, 0, l.pathLastIndex) && In(c.nextCheckpoint, 0, l.pathLastIndex) &&
           In(c.gear, -1, 5) && In(c.gridIndex, 0, kNetFilledCars - 1) && In(c.driverTag, -1, kNetMaxClients) &&
           In(c.fxGearEvent, 0, 1) && In(c.fxNitroEvent, 0, 2) && In(c.fxCheckpoint, 0, 1) &&
           In(c.fxCrashEvent, 0, 2) && c.fxDustA <= 1 && c.fxDustB <= 1 && c.fxFireOn <= 1 && c.fxSmokeOn <= 1;
}

int32_t BodyCount(const NetStateLimits& l, int32_t prop)
{
    return l.propBodyCounts ? l.propBodyCounts[prop] : 0;
}

bool ValidProp(const NetPropState& o, const NetStateLimits& l)
{
    for (int b = 0; b < kNetObjectBodies; b++) {
        if (!Finite(o.position[b]) || !Finite(o.velocity[b])) return false;
        for (int r = 0; r < 3; r++)
            if (!Finite(o.rotation[b][r])) return false;
    }
    return o.awake <= 1 && (o.propIndex == -1 || In(o.propIndex, 0, l.propCount - 1));
}

bool ValidImpact(const NetImpactRecord& r, const NetStateLimits& l)
{
    if (!In(r.playing, 0, 1)) return false;
    if (!r.playing) return true;
    return In(r.propIndex, 0, l.propCount - 1) && In(r.bodyIndex, 0, BodyCount(l, r.propIndex) - 1);
}

void HoldVector(float (&v)[4], float limit)
{
    const float lengthSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (lengthSq > limit * limit) {
        const float s = limit / std::sqrt(lengthSq);
        for (int k = 0; k < 3; k++) v[k] *= s;
    }
}

// Gram-Schmidt on the rows; a degenerate rotation becomes the identity.
void Orthonormalise(float (&m)[3][4])
{
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto normalise = [&](float* a) {
        const float len = std::sqrt(dot(a, a));
        if (!(len > 1e-6f)) return false;
        for (int k = 0; k < 3; k++) a[k] /= len;
        return true;
    };
    bool ok = normalise(m[0]);
    if (ok) {
        const float d = dot(m[1], m[0]);
        for (int k = 0; k < 3; k++) m[1][k] -= d * m[0][k];
        ok = normalise(m[1]);
    }
    if (ok) {
        const float* a = m[0];
        const float* b = m[1];
        m[2][0] = a[1] * b[2] - a[2] * b[1];
        m[2][1] = a[2] * b[0] - a[0] * b[2];
        m[2][2] = a[0] * b[1] - a[1] * b[0];
    }
    if (!ok) {
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++) m[r][k] = r == k ? 1.0f : 0.0f;
    }
}

bool Orthonormal(const float (&m)[3][4])
{
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    for (int r = 0; r < 3; r++) {
        if (std::fabs(dot(m[r], m[r]) - 1.0f) > 1e-3f) return false;
        for (int s = r + 1; s < 3; s++)
            if (std::fabs(dot(m[r], m[s])) > 1e-3f) return false;
    }
    const float* a = m[0];
    const float* b = m[1];
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return dot(c, m[2]) > 0.0f;
}

void HoldRotation(float (&m)[3][4])
{
    if (!Orthonormal(m)) Orthonormalise(m);
}

constexpr float kMaxPosition = 1e5f;
constexpr float kMaxVelocity = 500.0f;
constexpr float kMaxMomentum = 1e7f;

void HoldTime(NetRaceTime& t)
{
    t.minutes = t.minutes < 0 ? 0 : (t.minutes > 99 ? 99 : t.minutes);
    t.seconds = t.seconds < 0 ? 0 : (t.seconds > 59 ? 59 : t.seconds);
    t.hundredths = Hold(t.hundredths, 0.0f, 99.99f);
}

void HoldCar(NetCarState& c, const NetStateLimits& l)
{
    HoldVector(c.bodyPos, kMaxPosition);
    HoldVector(c.velocity, kMaxVelocity);
    HoldVector(c.angularVelocity, kMaxVelocity);
    HoldVector(c.angularMomentum, kMaxMomentum);
    HoldRotation(c.bodyRotation);
    // The drawn matrix: its rotation re-orthonormalised (rows are its columns), its position held.
    float rot[3][4] = {};
    for (int col = 0; col < 3; col++)
        for (int k = 0; k < 3; k++) rot[col][k] = c.matrix[col * 4 + k];
    HoldRotation(rot);
    for (int col = 0; col < 3; col++) {
        for (int k = 0; k < 3; k++) c.matrix[col * 4 + k] = rot[col][k];
        c.matrix[col * 4 + 3] = 0.0f;
    }
    float pos[4] = {c.matrix[12], c.matrix[13], c.matrix[14], 0.0f};
    HoldVector(pos, kMaxPosition);
    for (int k = 0; k < 3; k++) c.matrix[12 + k] = pos[k];
    c.matrix[15] = 1.0f;
    const float maxProgress = float(l.laps + 2) * float(l.pathLastIndex + 1);
    c.progress = Hold(c.progress, 0.0f, maxProgress);
    HoldTime(c.raceTime);
    HoldTime(c.lapTime);
    HoldTime(c.bestLap);
    c.fxFireAlpha = Hold(c.fxFireAlpha, 0.0f, 1.0f);
    for (float& v : c.fxFireColour) v = Hold(v, 0.0f, 1.0f);
    c.fxSmokeAlpha = Hold(c.fxSmokeAlpha, 0.0f, 2.0f);
    c.fxSkidGain = Hold(c.fxSkidGain, 0.0f, 1.0f);
    for (float& v : c.fxEngineLayerGain) v = Hold(v, 0.0f, 1.0f);
    c.fxEngineLayerPitch = Hold(c.fxEngineLayerPitch, 0.15f, 3.0f);
    c.fxEngineGain = Hold(c.fxEngineGain, 0.0f, 1.0f);
    c.fxEnginePitch = Hold(c.fxEnginePitch, 0.15f, 3.0f);
    c.fxAmbientGain = Hold(c.fxAmbientGain, 0.0f, 1.0f);
    c.fxWindGain = Hold(c.fxWindGain, 0.0f, 1.0f);
    c.crashGain = Hold(c.crashGain, 0.0f, 1.0f);
    HoldVector(c.contactPoint, 100.0f);
}

}  // namespace

bool IsNetState(int32_t state)
{
    return state == NetStateNone || (state >= NetStateLobby && state <= NetStateRaceOver);
}

void EncodeLobbyPacket(const NetLobbyPacket& p, uint8_t out[kNetLobbyBytes])
{
    std::memset(out, 0, kNetLobbyBytes);
    Writer w{out};
    VisitLobby(w, p);
}

void EncodeInputPacket(const NetInputPacket& p, uint8_t out[kNetInputBytes])
{
    std::memset(out, 0, kNetInputBytes);
    Writer w{out};
    VisitInput(w, p);
}

void EncodeStatePacket(const NetStatePacket& p, uint8_t out[kNetStateBytes])
{
    std::memset(out, 0, kNetStateBytes);
    Writer w{out};
    VisitState(w, p);
}

void PatchStateAddressee(uint8_t packet[kNetStateBytes], int32_t slot)
{
    Writer w{packet};
    w.I32(0x0008, slot);
}

bool DecodeLobbyPacket(const uint8_t* data, int size, NetLobbyPacket* out)
{
    if (!data || !out || size != kNetLobbyBytes) return false;
    Reader r{data};
    VisitLobby(r, *out);
    return true;
}

bool DecodeInputPacket(const uint8_t* data, int size, NetInputPacket* out)
{
    if (!data || !out || size != kNetInputBytes) return false;
    Reader r{data};
    VisitInput(r, *out);
    return true;
}

bool DecodeStatePacket(const uint8_t* data, int size, NetStatePacket* out)
{
    if (!data || !out || size != kNetStateBytes) return false;
    Reader r{data};
    int32_t magic;
    r.I32(0, magic);
    if (magic != kNetStateMagic) return false;
    VisitState(r, *out);
    return true;
}

bool ValidLobbyPacket(const NetLobbyPacket& p)
{
    if (p.type != NetStateSearching && p.type != NetStateJoined && p.type != NetStateLobby) return false;
    if (!In(p.slotCount, 0, kNetMaxClients) || !Finite(p.clockSeconds)) return false;
    if (p.type == NetStateLobby && !In(p.addresseeSlot, 0, kNetMaxClients - 1)) return false;
    if (p.type == NetStateJoined && !In(p.senderSlot, 0, kNetMaxClients - 1)) return false;
    for (const NetSlot& s : p.slots)
        if (!ValidSlot(s)) return false;
    return true;
}

bool ValidInputPacket(const NetInputPacket& p, int32_t slotCount)
{
    return In(p.slot, 0, slotCount - 1) && p.slot < kNetMaxClients && IsNetState(p.state) &&
           FiniteControls(p.controls);
}

bool ValidStateHeader(const NetStatePacket& p, int32_t addresseeSlot)
{
    if (p.magic != kNetStateMagic || !IsNetState(p.hostState)) return false;
    if (!In(addresseeSlot, 0, kNetMaxClients - 1) || p.addresseeSlot != addresseeSlot) return false;
    if (!In(p.slotCount, 0, kNetMaxClients) || !Finite(p.clockSeconds) || !Finite(p.phaseTimer)) return false;
    for (const NetSlot& s : p.slots)
        if (!ValidSlot(s)) return false;
    return true;
}

bool ValidStatePacket(const NetStatePacket& p, const NetStateLimits& l)
{
    if (!ValidStateHeader(p, l.addresseeSlot)) return false;
    for (int i = 0; i < kNetFilledCars; i++)
        if (!ValidCar(p.cars[i], l)) return false;
    for (const NetPropState& o : p.props)
        if (!ValidProp(o, l)) return false;
    for (const NetImpactRecord& r : p.impacts)
        if (!ValidImpact(r, l)) return false;
    return true;
}

void ClampControls(NetControls& c)
{
    c.steer = Hold(c.steer, -1.0f, 1.0f);
    c.throttle = Hold(c.throttle, 0.0f, 1.0f);
    c.brake = Hold(c.brake, 0.0f, 1.0f);
}

void ClampStatePacket(NetStatePacket& p, const NetStateLimits& l)
{
    p.remoteCarCount = p.remoteCarCount < 0 ? 0 : (p.remoteCarCount > kNetMaxClients ? kNetMaxClients : p.remoteCarCount);
    p.clockMinutes = p.clockMinutes < 0 ? 0 : (p.clockMinutes > 99 ? 99 : p.clockMinutes);
    p.clockSeconds = Hold(p.clockSeconds, 0.0f, 59.0f);
    p.phaseTimer = Hold(p.phaseTimer, 0.0f, 20.0f);
    p.timeUp = p.timeUp ? 1 : 0;
    for (NetSlot& s : p.slots) ClampControls(s.controls);
    for (int i = 0; i < kNetFilledCars; i++) HoldCar(p.cars[i], l);
    for (NetPropState& o : p.props) {
        if (o.propIndex < 0) continue;
        for (int b = 0; b < kNetObjectBodies; b++) {
            HoldVector(o.position[b], kMaxPosition);
            HoldVector(o.velocity[b], kMaxVelocity);
            HoldRotation(o.rotation[b]);
        }
    }
}
