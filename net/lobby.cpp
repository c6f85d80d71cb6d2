// The host's side of the lobby. Main thread.
#include "net/lobby.h"

#include "net/net.h"
#include "net/net_local.h"
#include "platform/platform.h"
#include "sim/rules.h"
#include "sim/simstep.h"

namespace {

// Runs the host's lobby one pass at a time: get a bound socket, drain the waiting datagrams
// through a shared buffer, then send seated clients the resulting picture. A client is known by
// the address and port its packets come from. A search packet from a new source takes a free slot,
// and later packets from that source can only move the slot's state forward.
uint8_t hostScratch[kNetStateBytes];

bool SameSource(const NetSlot& slot, uint32_t from, uint16_t port)
{
    return slot.address == from && slot.socketAddress.address == from && slot.socketAddress.port == port;
}

// The slot of a seated client at this source, or -1.
int SeatedSlot(uint32_t from, uint16_t port)
{
    const int count = netSlotCount.load();
    for (int k = 0; k < count && k < kNetMaxClients; k++)
        if (SameSource(netSlots[k], from, port)) return k;
    return -1;
}

// Seats are handed out until the host is ready or its race is over; clients seated earlier keep
// their slots.
bool Seating()
{
    const int32_t state = netHostState.load();
    return state != NetStateReady && state != NetStateRaceOver;
}

void Seat(uint32_t from, uint16_t port)
{
    // A repeated hello from a seated source changes nothing, so clients may resend freely.
    if (SeatedSlot(from, port) >= 0 || !Seating()) return;
    for (int k = 0; k < kNetMaxClients; k++) {
        if (netSlots[k].address != 0xffffffffu) continue;
        netSlots[k] = NetSlot{};
        netSlots[k].address = from;
        netSlots[k].socketAddress = {from, port};
        // Stored directly because SetSlotState would refuse to take a reused slot back from a
        // later state to joined.
        netSlotStates[k].store(NetStateJoined);
        netSlotAlive[k] = 1;
        // The count is the highest seat used plus one: filling slot 1 while the count is 3 leaves
        // it at 3.
        if (netSlotCount.load() < k + 1) netSlotCount.store(k + 1);
        return;
    }
}

void TakeDatagram(int len, uint32_t from, uint16_t port)
{
    // The length alone selects the decoder; datagrams of another size are tried as input packets.
    if (len == kNetLobbyBytes) {
        NetLobbyPacket p;
        if (!DecodeLobbyPacket(hostScratch, len, &p) || !ValidLobbyPacket(p) || p.senderAddress != from) return;
        if (p.type == NetStateSearching && from != netOwnAddress) Seat(from, port);
        if (p.type == NetStateJoined && SeatedSlot(from, port) == p.senderSlot) SetSlotState(p.senderSlot, NetStateJoined);
        return;
    }
    NetInputPacket p;
    if (!DecodeInputPacket(hostScratch, len, &p) || !ValidInputPacket(p, netSlotCount.load()) ||
        p.senderAddress != from || SeatedSlot(from, port) != p.slot)
        return;
    SetSlotState(p.slot, p.state);
}

}  // namespace

void HostLobbyStep(int32_t port)
{
    if (netRole.load() != NetRoleHost || netRaceStepping.load()) return;
    int s = netSocket.load();
    if (s < 0) {
        s = SysUdpOpen();
        if (s < 0) return;
        if (!SysUdpBind(s, 0, static_cast<uint16_t>(port))) {
            SysUdpClose(&s);
            return;
        }
        // Published only once bound; after a failure netSocket stays -1 and the next call tries
        // again.
        netSocket.store(s);
    }
    for (int n = 0; n < kNetPollLimit; n++) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int len = SysUdpReceive(s, hostScratch, sizeof hostScratch, &from, &fromPort);
        if (len < 0) break;
        TakeDatagram(len, from, fromPort);
    }

    NetLobbyPacket p;
    p.senderAddress = netOwnAddress;
    p.type = NetStateLobby;
    const int count = netSlotCount.load();
    p.slotCount = count;
    p.clockMinutes = raceClockMinutes.load();
    p.clockSeconds = raceClockSeconds.load();
    for (int k = 0; k < kNetSlotCount; k++) {
        p.slots[k].address = netSlots[k].address;
        p.slots[k].state = netSlotStates[k].load();
    }
    uint8_t bytes[kNetLobbyBytes];
    // Built after the drain, so a client seated in this pass is already listed.
    for (int k = 0; k < count && k < kNetMaxClients; k++) {
        p.addresseeSlot = k;
        EncodeLobbyPacket(p, bytes);
        const NetSocketAddress to = netSlots[k].socketAddress;
        if (to.address != 0 && to.port != 0) SysUdpSendTo(s, bytes, kNetLobbyBytes, to.address, to.port);
    }
}
