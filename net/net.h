// The network mode's public state and entry points: role, this machine's and the slots' network
// states, and the start request. Process lifetime. The mode is never started by a menu path, so
// every race runs with netRole 0; the front end (main thread) and the race step (worker) read it.
#pragma once

#include <atomic>
#include <cstdint>

enum NetRoleValue : int32_t {
    NetRoleSingle = 0,
    NetRoleHost = 1,
    NetRoleClient = 2,
};

constexpr int kNetSlotCount = 7;  // remote slots a host keeps

extern std::atomic<int32_t> netRole;         // a NetRoleValue; 0 at start
extern std::atomic<int32_t> netClientState;  // this client's NetState
extern std::atomic<int32_t> netSlotCount;    // slots in use, 0..kNetSlotCount
extern uint8_t netStartRequested;            // the front end starts the network after its next switch

// The NetState of slot k (0..kNetSlotCount - 1) as this machine last saw it; -1 for other k.
int32_t NetSlotState(int32_t slot);

// Opens the socket on a port and runs discovery; ends as client or host.
void StartNetwork(int32_t port);
// One pass of the joined client's lobby on a port.
void ClientLobbyStep(int32_t port);
