// The network lobby's host step. Main thread.
#pragma once

#include <cstdint>

// The host's lobby step for a port; empty.
void HostLobbyStep(int32_t port);
