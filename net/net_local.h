// What only the network room shares between its files: the slot-state setter, the header commit and
// the input send used by both the lobby and the race exchange.
#pragma once

#include <cstdint>

#include "net/codec.h"

extern uint32_t netLastStateMs;   // SysMilliseconds of the client's last accepted host packet

// Sets a slot's state when it moves forward (see NetStateMovesForward).
void SetSlotState(int32_t slot, int32_t state);
// A client takes an accepted state packet's header: host state (race over ends its race), slots,
// counts (the slot count held to the clients' limit).
void CommitStateHeader(const NetStatePacket& p);
// A client's input packet: own address, state, slot and netClientControls, to its host.
void SendInputPacket();
// The destination of a slot as a host rebuilds it: the slot's IPv4 on the game's port, only when
// it lies on this machine's subnet; {0, 0} otherwise.
NetSocketAddress SubnetDestination(uint32_t address);
