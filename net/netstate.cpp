// The network mode's state with its entry points, which do nothing until the mode is built.
#include "net/net.h"

std::atomic<int32_t> netRole{NetRoleSingle};
std::atomic<int32_t> netClientState{-1};
std::atomic<int32_t> netSlotCount{0};
uint8_t netStartRequested = 0;

int32_t NetSlotState(int32_t) { return -1; }

void StartNetwork(int32_t) {}
void ClientLobbyStep(int32_t) {}
