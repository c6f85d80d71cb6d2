// The network packets as typed records and their wire form: byte tables, encoders, decoders that
// read only the exact size, and validators that take their limits as arguments. No game state and
// no sockets: the codec links alone (tests, fuzzing). Any thread.
#pragma once

#include <cstdint>

// Network states carried in every packet.
enum NetStateValue : int32_t {
    NetStateNone = -1,
    NetStateLobby = 2,
    NetStateJoined = 3,
    NetStateSearching = 4,
    NetStateSyncOne = 5,
    NetStateSyncTwo = 6,
    NetStateReady = 7,
    NetStateRaceOver = 8,
};

constexpr int kNetSlots = 7;            // slots in a lobby or state packet
constexpr int kNetMaxClients = 3;       // clients a host seats: one per car 1 to 3
constexpr int kNetPacketCars = 8;       // car entries in a state packet
constexpr int kNetFilledCars = 4;       // entries 0 to 3 carry the race's cars
constexpr int kNetObjects = 50;         // moving props in a state packet
constexpr int kNetObjectBodies = 5;     // bodies of one prop entry
constexpr int kNetImpactRecords = 16;   // impact sound records, group-major (4 groups of 4)

constexpr int kNetSlotBytes = 56;
constexpr int kNetLobbyBytes = 420;
constexpr int kNetInputBytes = 40;
constexpr int kNetCarBytes = 444;
constexpr int kNetObjectBytes = 408;
constexpr int kNetImpactBytes = 12;
constexpr int kNetStateBytes = 24580;
constexpr int32_t kNetStateMagic = -1;  // word 0 of every state packet

// True for the values a NetState field may hold.
bool IsNetState(int32_t state);

// A destination as the slots carry it: on the wire a 16-byte IPv4 socket address.
struct NetSocketAddress {
    uint32_t address = 0;  // IPv4, octets in memory order; 0 when none
    uint16_t port = 0;
};

// A player's driving controls: the input packet's and a slot's bytes 0x10..0x27.
struct NetControls {
    uint8_t nitroButton = 0;  // A: non-zero while nitro is held
    uint8_t forward = 1;      // B: non-zero drives forward, 0 reverses
    float steer = 0.0f;       // word 0: -1..1, positive steers right
    float word1 = 0.0f;       // carried, not read
    float throttle = 0.0f;    // word 2: 0..1
    float brake = 0.0f;       // word 3: 0..1
    float word4 = 0.0f;       // carried, not read
};

struct NetSlot {
    uint32_t address = 0xffffffffu;  // the player's IPv4; all ones when free
    int32_t state = NetStateNone;
    int32_t word0c = 0;              // copied from the input packet, never filled
    NetControls controls;
    NetSocketAddress socketAddress;  // where the host sends this player's state packets
};

struct NetLobbyPacket {
    uint32_t senderAddress = 0xffffffffu;
    int32_t type = NetStateNone;    // Searching hello, Joined announcement, Lobby from a host
    int32_t addresseeSlot = 0;      // lobby packets
    int32_t senderSlot = 0;         // announcements
    NetSlot slots[kNetSlots];
    int32_t slotCount = 0;
    int32_t clockMinutes = 0;
    float clockSeconds = 0.0f;
};

struct NetInputPacket {
    uint32_t senderAddress = 0;
    int32_t state = NetStateNone;
    int32_t slot = 0;
    int32_t word0c = 0;
    NetControls controls;
};

struct NetRaceTime {
    int32_t minutes = 0;
    int32_t seconds = 0;
    float hundredths = 0.0f;
};

// One car of a state packet; the fields of the car record of the same names.
struct NetCarState {
    float matrix[16] = {};          // column-major body matrix of the step
    float leanX = 0.0f, leanZ = 0.0f, leanBoost = 0.0f;
    float wheelDrop[4] = {};
    float wheelSpin[4] = {};
    float bodyPos[4] = {};
    float bodyRotation[3][4] = {};
    float angularVelocity[4] = {};
    float angularMomentum[4] = {};
    float velocity[4] = {};
    float steerAngle = 0.0f, speedBlend = 0.0f, nitroGlow = 0.0f;
    int32_t lap = 0, aiPathIndex = 0, lastPathPoint = 0;
    float progress = 0.0f;
    int32_t driverTag = 0, gridIndex = 0;
    float respawnCooldown = 0.0f, headlightLevel = 0.0f, brakeLights = 0.0f, reverseLights = 0.0f;
    float throttle = 0.0f, rpm = 0.0f, exhaustFactor = 0.0f, remoteNitroFactor = 0.0f;
    int32_t gear = 0;
    float backfire = 0.0f, nitro = 0.0f;
    int32_t nextCheckpoint = 0;
    NetRaceTime raceTime, lapTime, bestLap;
    uint8_t fxDustA = 0, fxDustB = 0, fxFireOn = 0;
    float fxFireAlpha = 0.0f;
    float fxFireColour[3] = {};
    uint8_t fxSmokeOn = 0;
    float fxSmokeAlpha = 0.0f, fxSkidGain = 0.0f;
    float fxEngineLayerGain[3] = {};
    float fxEngineLayerPitch = 0.0f, fxEngineGain = 0.0f, fxEnginePitch = 0.0f;
    float fxAmbientGain = 0.0f, fxWindGain = 0.0f;
    int32_t fxGearEvent = 0, fxNitroEvent = 0, fxCheckpoint = 0, fxCrashEvent = 0;
    float contactPoint[4] = {};
    float crashGain = 0.0f;
};

// One moving prop of a state packet.
struct NetPropState {
    int32_t propIndex = -1;  // -1: empty entry
    uint8_t awake = 0;
    float position[kNetObjectBodies][4] = {};
    float rotation[kNetObjectBodies][3][4] = {};
    float velocity[kNetObjectBodies][4] = {};
};

struct NetImpactRecord {
    int32_t playing = 0;     // 1 while the source plays on the host
    int32_t propIndex = 0;
    int32_t bodyIndex = 0;
};

struct NetStatePacket {
    int32_t magic = kNetStateMagic;
    int32_t hostState = NetStateNone;
    int32_t addresseeSlot = 0;
    NetSlot slots[kNetSlots];
    int32_t slotCount = 0;
    int32_t remoteCarCount = 0;
    int32_t clockMinutes = 0;
    float clockSeconds = 0.0f;
    float phaseTimer = 0.0f;
    uint8_t timeUp = 0;
    NetCarState cars[kNetFilledCars];  // entries 4 to 7 are sent as zeros
    NetPropState props[kNetObjects];
    NetImpactRecord impacts[kNetImpactRecords];
};

// Writers fill exactly the packet's size; reserved bytes and unfilled entries are written as zeros.
void EncodeLobbyPacket(const NetLobbyPacket& p, uint8_t out[kNetLobbyBytes]);
void EncodeInputPacket(const NetInputPacket& p, uint8_t out[kNetInputBytes]);
void EncodeStatePacket(const NetStatePacket& p, uint8_t out[kNetStateBytes]);
// The addressee slot of an encoded state packet, patched in place.
void PatchStateAddressee(uint8_t packet[kNetStateBytes], int32_t slot);

// Readers take a datagram of its true length and fail unless it has exactly the packet's size
// (a state packet also needs its magic word). They leave *out untouched on failure.
bool DecodeLobbyPacket(const uint8_t* data, int size, NetLobbyPacket* out);
bool DecodeInputPacket(const uint8_t* data, int size, NetInputPacket* out);
bool DecodeStatePacket(const uint8_t* data, int size, NetStatePacket* out);

// Validators: true when the packet may be used. Anything non-finite, or a count, index or state out
// of its range, fails the whole packet.
bool ValidLobbyPacket(const NetLobbyPacket& p);
bool ValidInputPacket(const NetInputPacket& p, int32_t slotCount);

struct NetStateLimits {
    int32_t addresseeSlot = 0;            // the only slot this client accepts
    int32_t pathLastIndex = 0;            // route indices run 0..pathLastIndex
    int32_t laps = 4;                     // laps run 0..laps + 1
    int32_t propCount = 0;                // prop indices run 0..propCount - 1
    const int32_t* propBodyCounts = nullptr;  // bodies of each prop (null: none has any)
};
bool ValidStatePacket(const NetStatePacket& p, const NetStateLimits& limits);
// The header and slots alone (what a client's lobby takes from a state packet).
bool ValidStateHeader(const NetStatePacket& p, int32_t addresseeSlot);

// Holds in-range values as they are and brings the rest to their bounds: controls (steer -1..1,
// throttle and brake 0..1).
void ClampControls(NetControls& c);
// The same for a state packet that passed its validator: counts, clock, phase timer, times,
// progress, poses (positions within 1e5 m, velocities within 500 m/s, rotations re-orthonormalised),
// gains 0..1 and pitches 0.15..3.
void ClampStatePacket(NetStatePacket& p, const NetStateLimits& limits);

// Election order of two addresses: the four octets read as a little-endian number, so the fourth
// octet is the most significant.
inline bool NetAddressGreater(uint32_t a, uint32_t b)
{
    auto key = [](uint32_t x) {
        const uint8_t* o = reinterpret_cast<const uint8_t*>(&x);
        return uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24;
    };
    return key(a) > key(b);
}
