// The network lobby's host step. Main thread.
#pragma once

#include <cstdint>

// The host's lobby step: opens and binds the socket when none is open, answers hellos by seating
// new clients (at most three), takes their states from announces and inputs, and sends every
// seated client a lobby packet addressed to its slot. Acts only as host while no race is stepped.
void HostLobbyStep(int32_t port = 2000);
