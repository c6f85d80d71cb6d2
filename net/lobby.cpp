// The host's lobby step, empty as the network mode is never started.
#include "net/lobby.h"

void HostLobbyStep(int32_t) {}
