// The network mode's state, its start-up with discovery and election, its shutdown and the
// client's lobby step. Main thread.
#include "net/net.h"

#include <algorithm>
#include <cmath>

#include "net/lobby.h"
#include "net/net_local.h"
#include "platform/platform.h"
#include "sim/rules.h"
#include "sim/simstep.h"

// Holds the network mode's shared state and decides which role this machine takes. StartNetwork
// resets that state and broadcasts search packets until a lobby packet lists this machine's
// address, which makes it a client, or until the wait runs out, which makes it the host.
// ClientLobbyStep then serves the client: lobby packets while it is joined, state packets
// afterwards, with a packet back to the host at the end of the pass. Received slot states pass
// through SetSlotState, which refuses backward moves.
std::atomic<int32_t> netRole{NetRoleSingle};
std::atomic<int32_t> netClientState{NetStateNone};
std::atomic<int32_t> netClientSlot{0};
std::atomic<int32_t> netSlotCount{0};
std::atomic<int32_t> netRemoteCarCount{0};
uint8_t netStartRequested = 0;

std::atomic<int> netSocket{-1};
uint32_t netOwnAddress = 0;
uint32_t netOwnNetmask = 0;
NetSocketAddress netHostAddress;
NetSlot netSlots[kNetSlotCount];
std::atomic<int32_t> netSlotStates[kNetSlotCount] = {-1, -1, -1, -1, -1, -1, -1};
uint8_t netSlotAlive[kNetSlotCount] = {1, 1, 1, 1, 1, 1, 1};
float netSilenceTimer = 0.0f;
int32_t netFormerSlot = -1;
NetControls netClientControls;
NetImpactRecord netImpactRecords[kNetImpactRecords];
std::atomic<bool> netRaceStepping{false};

uint32_t netLastStateMs = 0;

namespace {

// 100 cycles with a 10 ms sleep give roughly one second of quiet before this machine elects itself
// host.
constexpr int kDiscoveryCycles = 100;
constexpr uint32_t kDiscoveryWaitMs = 10;

uint8_t lobbyScratch[kNetStateBytes];   // main thread's receive buffer

// Rank of a state along the lobby's order; -1 for states a slot never moves to.
int Rank(int32_t state)
{
    switch (state) {
    case NetStateJoined: return 0;
    case NetStateSyncOne: return 1;
    case NetStateSyncTwo: return 2;
    case NetStateReady: return 3;
    case NetStateRaceOver: return 4;
    default: return -1;
    }
}

// Writes the states directly, since SetSlotState never accepts a move to none.
void ResetSlots()
{
    for (int k = 0; k < kNetSlotCount; k++) {
        netSlots[k] = NetSlot{};
        netSlotStates[k].store(NetStateNone);
        netSlotAlive[k] = 1;
    }
    netSlotCount.store(0);
}

void SendLobbyPacket(const NetLobbyPacket& p, NetSocketAddress to)
{
    uint8_t bytes[kNetLobbyBytes];
    EncodeLobbyPacket(p, bytes);
    SysUdpSendTo(netSocket.load(), bytes, kNetLobbyBytes, to.address, to.port);
}

NetLobbyPacket Announce(int32_t type, int32_t slot)
{
    NetLobbyPacket p;
    p.senderAddress = netOwnAddress;
    p.type = type;
    p.senderSlot = slot;
    return p;
}

}  // namespace

// Equal ranks pass, so repeated states are harmless. From sync two (2) a late sync one (1) is
// refused and race over (4) is accepted. A slot at none ranks -1 and takes any ranked state.
bool NetStateMovesForward(int32_t current, int32_t next)
{
    const int n = Rank(next);
    return n >= 0 && n >= Rank(current);
}

// The check and the store are separate steps, so slot states need one writing thread at a time.
void SetSlotState(int32_t slot, int32_t state)
{
    if (slot < 0 || slot >= kNetSlotCount) return;
    if (NetStateMovesForward(netSlotStates[slot].load(), state)) netSlotStates[slot].store(state);
}

int32_t NetSlotState(int32_t slot)
{
    if (slot < 0 || slot >= kNetSlotCount) return NetStateNone;
    return netSlotStates[slot].load();
}

void EnableBroadcast() { SysUdpSetBroadcast(netSocket.load(), true); }
void DisableBroadcast() { SysUdpSetBroadcast(netSocket.load(), false); }

void ShutdownNetwork()
{
    // Takes the handle and marks the socket closed in one step, so later readers of netSocket see
    // -1 and not a handle about to be closed.
    int s = netSocket.exchange(-1);
    SysUdpClose(&s);
    netClientState.store(NetStateNone);
    netHostState.store(NetStateNone);
    netRaceStepping.store(false);
}

void StartNetwork(int32_t port)
{
    // The steps that can fail work on a local handle before ShutdownNetwork runs, so an early
    // return leaves the old socket, role and slots untouched.
    int s = SysUdpOpen();
    if (s < 0) return;
    uint32_t own = 0, mask = 0;
    if (!SysUdpSetBroadcast(s, true) || !SysUdpBind(s, 0, static_cast<uint16_t>(port)) ||
        !SysOwnIpv4(&own, &mask)) {
        SysUdpClose(&s);
        return;
    }
    ShutdownNetwork();
    // Must follow ShutdownNetwork, which would otherwise close the new socket.
    netSocket.store(s);
    netOwnAddress = own;
    netOwnNetmask = mask;

    netFormerSlot = -1;
    netHostState.store(NetStateNone);
    ResetSlots();
    netRemoteCarCount.store(0);
    netClientState.store(NetStateSearching);
    netClientSlot.store(0);
    netHostAddress = NetSocketAddress{};
    netSilenceTimer = 0.0f;
    netClientControls = NetControls{};
    for (NetImpactRecord& r : netImpactRecords) r = NetImpactRecord{};

    // Discovery: hello every cycle; a greater searching machine heard starts the count again, a lobby
    // packet that lists this machine joins it. Only datagram sources count.
    const NetLobbyPacket hello = Announce(NetStateSearching, 0);
    const uint32_t started = SysMilliseconds();
    bool joined = false;
    for (int quiet = 0; quiet < kDiscoveryCycles && !joined; quiet++) {
        // Unsigned subtraction stays right when the millisecond counter wraps: from 0xfffffff0 to
        // 0x10 is 32 ms. The cap also ends a search whose quiet count keeps being restarted.
        if (SysMilliseconds() - started >= kNetDiscoveryCapMs) break;
        SendLobbyPacket(hello, {kSysBroadcastAddress, static_cast<uint16_t>(port)});
        for (int n = 0; n < kNetPollLimit && !joined; n++) {
            uint32_t from = 0;
            uint16_t fromPort = 0;
            const int len = SysUdpReceive(s, lobbyScratch, sizeof lobbyScratch, &from, &fromPort);
            if (len < 0) break;
            NetLobbyPacket p;
            if (!DecodeLobbyPacket(lobbyScratch, len, &p) || !ValidLobbyPacket(p) || p.senderAddress != from)
                continue;
            // The loop's increment turns -1 into 0, so the machine with the greater address gets
            // another full count in which to become host first.
            if (p.type == NetStateSearching && NetAddressGreater(from, own)) quiet = -1;
            if (p.type != NetStateLobby) continue;
            for (int k = 0; k < kNetMaxClients; k++) {
                if (p.slots[k].address != own) continue;
                netClientState.store(NetStateJoined);
                netClientSlot.store(k);
                netSlots[k].address = p.slots[k].address;
                SetSlotState(k, p.slots[k].state);
                // Counts at least this machine's own slot: in slot 2 with a packet count of 1, the
                // result is 3.
                netSlotCount.store(std::max(p.slotCount, k + 1));
                netHostAddress = {from, fromPort};
                netLastStateMs = SysMilliseconds();
                joined = true;
                break;
            }
        }
        if (!joined) SysSleepMilliseconds(kDiscoveryWaitMs);
    }

    if (joined) {
        DisableBroadcast();
        netRole.store(NetRoleClient);
        return;
    }
    // Nobody listed this machine, so it hosts. The discovery socket is closed and HostLobbyStep
    // opens its own, without broadcast. The role has to be set first, because HostLobbyStep
    // returns at once for any other role.
    ShutdownNetwork();
    netRole.store(NetRoleHost);
    HostLobbyStep(port);
}

void ClientLobbyStep(int32_t)
{
    const int s = netSocket.load();
    if (s < 0 || netHostAddress.address == 0) return;
    const int32_t slot = netClientSlot.load();
    if (netClientState.load() == NetStateJoined) {
        for (int n = 0; n < kNetPollLimit; n++) {
            uint32_t from = 0;
            uint16_t fromPort = 0;
            const int len = SysUdpReceive(s, lobbyScratch, sizeof lobbyScratch, &from, &fromPort);
            if (len < 0) break;
            NetLobbyPacket p;
            // Other sources are dropped before decoding; only the address and port recorded at the
            // join count as the host.
            if (from != netHostAddress.address || fromPort != netHostAddress.port) continue;
            if (!DecodeLobbyPacket(lobbyScratch, len, &p) || !ValidLobbyPacket(p) || p.senderAddress != from ||
                p.type != NetStateLobby || p.addresseeSlot != slot)
                continue;
            for (int k = 0; k < kNetSlotCount; k++) {
                netSlots[k].address = p.slots[k].address;
                SetSlotState(k, p.slots[k].state);
            }
            netSlotCount.store(p.slotCount);
            // Keeps the clock in displayable bounds: 120 minutes becomes 99 and 72.5 seconds
            // becomes 59.
            raceClockMinutes.store(std::clamp(p.clockMinutes, 0, 99));
            raceClockSeconds.store(std::clamp(p.clockSeconds, 0.0f, 59.0f));
            netLastStateMs = SysMilliseconds();
        }
        // Sent every joined pass, whether or not anything arrived, so a lost datagram is made good
        // by the next one.
        SendLobbyPacket(Announce(NetStateJoined, slot), netHostAddress);
        return;
    }

    // Past the join the host speaks in state packets: their header is taken whole once accepted.
    bool accepted = false;
    NetStatePacket p;
    for (int n = 0; n < kNetPollLimit; n++) {
        uint32_t from = 0;
        uint16_t fromPort = 0;
        const int len = SysUdpReceive(s, lobbyScratch, sizeof lobbyScratch, &from, &fromPort);
        if (len < 0) break;
        if (from != netHostAddress.address || fromPort != netHostAddress.port) continue;
        NetStatePacket candidate;
        if (!DecodeStatePacket(lobbyScratch, len, &candidate) || !ValidStateHeader(candidate, slot)) continue;
        // Only the newest accepted packet survives the drain; decoding into a separate candidate
        // keeps a rejected datagram from disturbing it.
        p = candidate;
        accepted = true;
    }
    if (accepted) {
        NetStateLimits limits;
        limits.addresseeSlot = slot;
        // Clamping comes before the commit so that the shared state and the clock below take only
        // limited values.
        ClampStatePacket(p, limits);
        CommitStateHeader(p);
        const int32_t mine = netClientState.load();
        // The host's clock is taken only while both sides are in the same sync stage; in other
        // states the local clock is left alone.
        if ((p.hostState == NetStateSyncOne && mine == NetStateSyncOne) ||
            (p.hostState == NetStateSyncTwo && mine == NetStateSyncTwo)) {
            raceClockMinutes.store(p.clockMinutes);
            raceClockSeconds.store(p.clockSeconds);
        }
        netLastStateMs = SysMilliseconds();
    }
    // Goes out even when no state packet was accepted, so the host keeps hearing this client's
    // state.
    SendInputPacket();
}
