// The network mode: role, this machine's and the slots' network states, the socket, the slots and
// the exchange of a network race. Process lifetime; StartNetwork resets it. No menu path starts the
// mode, so every race of the game runs with netRole 0. StartNetwork and the lobby steps run on the
// main thread, the exchange on the worker inside the race step, each in its own phase; values both
// threads read are atomics.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/codec.h"

enum NetRoleValue : int32_t {
    NetRoleSingle = 0,
    NetRoleHost = 1,
    NetRoleClient = 2,
};

constexpr int kNetSlotCount = kNetSlots;  // slots a lobby or state packet carries
constexpr uint16_t kNetPort = 2000;       // the one port of the network game
constexpr int kNetPollLimit = 100000;     // receives of one drain or wait
constexpr uint32_t kNetDiscoveryCapMs = 5000;  // discovery ends after this whatever it hears
constexpr uint32_t kNetMigrationMs = 1000;     // silence after which the last client becomes host

extern std::atomic<int32_t> netRole;          // a NetRoleValue; 0 at start
extern std::atomic<int32_t> netClientState;   // this client's NetState
extern std::atomic<int32_t> netClientSlot;    // this client's slot, 0..kNetMaxClients - 1
extern std::atomic<int32_t> netSlotCount;     // slots in use, 0..kNetMaxClients
extern std::atomic<int32_t> netRemoteCarCount;  // cars 1.. driven by remote players on a host, 0..3
extern uint8_t netStartRequested;             // the front end starts the network after its next switch

extern std::atomic<int> netSocket;            // the game's UDP socket, -1 when closed
extern uint32_t netOwnAddress;                // this machine's IPv4 (octets in memory order)
extern uint32_t netOwnNetmask;
extern NetSocketAddress netHostAddress;       // a client's host, set at the join; 0 before
extern NetSlot netSlots[kNetSlotCount];       // addresses, controls and destinations; states below
extern std::atomic<int32_t> netSlotStates[kNetSlotCount];  // the NetState of each slot
extern uint8_t netSlotAlive[kNetSlotCount];   // slots heard in the host's previous step (1 at start)
extern float netSilenceTimer;                 // seconds since the client's last accepted state packet
extern int32_t netFormerSlot;                 // the migrated host's old slot, -1 otherwise
extern NetControls netClientControls;         // what ClientSendInput sent last
extern NetImpactRecord netImpactRecords[kNetImpactRecords];  // host: filled by the listener; client: received
extern std::atomic<bool> netRaceStepping;     // a race step owns the socket (set by the exchange)

// The NetState of slot k (0..kNetSlotCount - 1) as this machine last saw it; -1 for other k.
int32_t NetSlotState(int32_t slot);

// Opens the socket on a port and runs discovery; ends as client (joined) or host. A failed socket,
// bind or own-address look-up leaves the role as it was.
void StartNetwork(int32_t port);
// Closes the socket (when open) and sets both network states to none; the role stays.
void ShutdownNetwork();
// One pass of the joined client's lobby (the port is not used).
void ClientLobbyStep(int32_t port);
void EnableBroadcast();
void DisableBroadcast();

// The race exchange, worker thread, inside the race step (the port is not used).
void HostReceiveInputs(int32_t port);     // role 1, first in the step
void HostSendRaceState(int32_t port);     // role 1, last in the step
void ClientReceiveRaceState(int32_t port);  // role 2, first in the step
void ClientSendInput(int32_t port);       // role 2, last in the step

// The driving keys as a remote player's controls: nitro, steer (positive right), throttle, brake and
// the forward byte, with reverse armed by a brake held to a stand as the player's car does. Uses and
// updates car's brake and reverse flags; speed is the car's speed in m/s.
NetControls MapDrivingKeys(bool left, bool right, bool accelerate, bool brake, bool nitro, float speed,
                           uint8_t* braking, uint8_t* reverseEngaged);

// A slot's state may only move forward along the lobby's order (joined, sync one, sync two, ready,
// race over); true when next may replace current.
bool NetStateMovesForward(int32_t current, int32_t next);
