// Discovery, election and both sides of the lobby between the game and loopback peers, on the
// injected clock: each discovery cycle sleeps 10 ms, so the clock counts the cycles.
#include <gtest/gtest.h>

#include "net/lobby.h"
#include "tests/net/peers.h"

namespace {

using namespace nettest;

// Counts the waiting datagrams that decode as searching lobby packets. Draining empties the
// socket, so a second call counts only what came in since.
int Hellos(const Peer& p)
{
    int n = 0;
    for (const auto& d : p.Drain()) {
        NetLobbyPacket l;
        if (DecodeLobbyPacket(d.data(), int(d.size()), &l) && l.type == NetStateSearching) n++;
    }
    return n;
}

struct Discovery : LoopbackNet {};

TEST_F(Discovery, AloneBecomesHostAfterAHundredQuietCyclesWithItsSocketOpen)
{
    // The subnet has to be chosen before Start, because At() and Own() build their addresses from
    // it on each call.
    net = 41;
    Peer ear;
    Start({&ear}, {2});
    StartNetwork(kNetPort);
    EXPECT_EQ(netRole.load(), NetRoleHost);
    // The clock starts at 1000 and each cycle sleeps 10 ms, so 100 cycles end at 2000. The
    // broadcast fan-out brings the ear one hello from each of them.
    EXPECT_EQ(SysMilliseconds(), 1000u + 100 * 10);
    EXPECT_EQ(Hellos(ear), 100);
    EXPECT_GE(netSocket.load(), 0) << "the host reopened its socket";
    EXPECT_EQ(netHostState.load(), NetStateNone);
    EXPECT_EQ(netSlotCount.load(), 0);
}

// Hellos heard during the first 30 cycles: only a greater source starts the count again, and a
// claimed address that differs from the source is dropped.
TEST_F(Discovery, OnlyAGreaterSourceKeepsTheGameSearching)
{
    net = 42;
    Peer lower, greater;
    Start({&lower, &greater}, {7, 9});
    struct Row { const char* what; int from; uint32_t claimed; uint32_t expectMs; } rows[] = {
        {"greater .9 heard in cycles 1 to 30: 31 + 100 cycles", 9, At(9), 1000 + 1310},
        {"lower .7: 100 cycles", 7, At(7), 1000 + 1000},
        {".7 claiming to be 255.255.255.255", 7, 0xffffffffu, 1000 + 1000},
        {".7 claiming to be .9", 7, At(9), 1000 + 1000},
    };
    for (const Row& r : rows) {
        // Every row starts again from 1000, so the expected times are absolute: 131 cycles end at
        // 2310, 100 cycles at 2000.
        SysTestSetClock(1000);
        // Static, so the lambda below shares this counter although it copies its other captures; a
        // captured local would be a read-only copy there.
        static int cycles;
        cycles = 0;
        const Peer* sender = r.from == 9 ? &greater : &lower;
        const uint32_t claimed = r.claimed;
        SleepAction() = [=, this](uint32_t) {
            if (++cycles <= 30) sender->SendLobby(Hello(claimed), Own());
        };
        StartNetwork(kNetPort);
        EXPECT_EQ(netRole.load(), NetRoleHost) << r.what;
        EXPECT_EQ(SysMilliseconds(), r.expectMs) << r.what;
        // The row has left the game a host with an open socket; the next search must begin closed
        // and in the single role.
        ShutdownNetwork();
        netRole = NetRoleSingle;
    }
}

// A greater hello in every sleep keeps restarting the quiet count, so it cannot reach 100 and only
// the time cap ends the search. The upper bound allows one more 10 ms cycle, as the cap may be
// noticed a cycle late.
TEST_F(Discovery, AnEndlessGreaterHelloEndsWithinFiveSeconds)
{
    net = 43;
    Peer greater;
    Start({&greater}, {200});
    SleepAction() = [&](uint32_t) { greater.SendLobby(Hello(At(200)), Own()); };
    StartNetwork(kNetPort);
    EXPECT_EQ(netRole.load(), NetRoleHost);
    EXPECT_LE(SysMilliseconds(), 1000u + kNetDiscoveryCapMs + 10);
    EXPECT_GE(SysMilliseconds(), 1000u + kNetDiscoveryCapMs);
}

// The host peer answers on the 5th cycle; lobby packets that do not seat the game are ignored.
TEST_F(Discovery, ALobbyPacketListingTheGameJoinsItOthersAreIgnored)
{
    net = 44;
    Peer host, stranger;
    Start({&host, &stranger}, {9, 3});
    static int cycles;
    cycles = 0;
    SleepAction() = [&](uint32_t) {
        ++cycles;
        if (cycles == 2) host.SendLobby(Lobby(At(9), {At(5)}, 0), Own());                // not listing us
        if (cycles == 3) stranger.SendLobby(Lobby(At(9), {At(5), Own()}, 1), Own());     // claims .9, is .3
        if (cycles == 4) host.SendLobby(Lobby(At(9), {At(1), At(2), At(3), Own()}, 3), Own());  // slot 3
        if (cycles == 5) host.SendLobby(Lobby(At(9), {At(5), Own()}, 1), Own());
    };
    StartNetwork(kNetPort);
    // Stopping at exactly 5 shows that none of the packets from cycles 2 to 4 ended the search and
    // that the first fitting one did so at once.
    EXPECT_EQ(cycles, 5);
    EXPECT_EQ(netRole.load(), NetRoleClient);
    EXPECT_EQ(netClientState.load(), NetStateJoined);
    EXPECT_EQ(netClientSlot.load(), 1);
    EXPECT_EQ(netSlotCount.load(), 2);
    EXPECT_EQ(netHostAddress.address, At(9));
    EXPECT_EQ(netHostAddress.port, kNetPort);
    EXPECT_EQ(NetSlotState(1), NetStateJoined);
}

// A game already seated in slot 1 of two by the host at .9, with a stranger at .3 that is not its
// host.
struct ClientLobby : LoopbackNet {
    Peer host, stranger;
    void Join(int subnet)
    {
        net = subnet;
        Start({&host, &stranger}, {9, 3});
        SleepAction() = [&](uint32_t) { host.SendLobby(Lobby(At(9), {At(5), Own()}, 1), Own()); };
        StartNetwork(kNetPort);
        // Without this the host would go on sending its seating packet in any later sleep.
        SleepAction() = nullptr;
        ASSERT_EQ(netRole.load(), NetRoleClient);
        // Takes away the discovery hellos, so that what a test drains later was sent by its own
        // steps.
        host.Drain();
        stranger.Drain();
    }
};

TEST_F(ClientLobby, HearsOnlyItsHostAndOnlyPacketsAddressedToItsSlot)
{
    Join(45);
    // Comes from the right host but is addressed to slot 0, while the game sits in slot 1. The
    // third client and the ready state are there to show up in the checks if the packet were
    // taken.
    NetLobbyPacket other = Lobby(At(9), {At(5), Own(), At(6)}, 0);
    other.slots[0].state = NetStateReady;
    host.SendLobby(other, Own());
    // Addressed to the right slot, with a claimed address that matches its source .3, so being
    // from someone other than the joined host is all that rules it out.
    NetLobbyPacket forged = Lobby(At(3), {At(5), Own(), At(6)}, 1);
    stranger.SendLobby(forged, Own());
    ClientLobbyStep(kNetPort);
    EXPECT_EQ(netSlotCount.load(), 2) << "neither packet was taken";
    // Slot 0 still reads NetStateNone although the joining packet listed it as joined; the packet
    // taken below is what sets it.
    EXPECT_EQ(NetSlotState(0), NetStateNone);

    NetLobbyPacket mine = Lobby(At(9), {At(5), Own(), At(6)}, 1);
    mine.slots[0].state = NetStateReady;
    // Differs from the 5:59 that Lobby() fills in, so the check on the minutes proves they came
    // from this packet.
    mine.clockMinutes = 4;
    mine.clockSeconds = 30.0f;
    host.SendLobby(mine, Own());
    ClientLobbyStep(kNetPort);
    EXPECT_EQ(netSlotCount.load(), 3);
    EXPECT_EQ(NetSlotState(0), NetStateReady);
    EXPECT_EQ(netSlots[2].address, At(6));
    EXPECT_EQ(raceClockMinutes.load(), 4);
    // Each step announces the client to its host, and to nobody else.
    int announces = 0;
    for (const auto& d : host.Drain()) {
        NetLobbyPacket a;
        ASSERT_TRUE(DecodeLobbyPacket(d.data(), int(d.size()), &a));
        EXPECT_EQ(a.type, NetStateJoined);
        EXPECT_EQ(a.senderSlot, 1);
        EXPECT_EQ(a.senderAddress, Own());
        announces++;
    }
    // Two steps ran, one announcement each, including the step whose packets were both refused.
    EXPECT_EQ(announces, 2);
    EXPECT_TRUE(stranger.Drain().empty());
}

// Once ready the client takes the host's state packets: only its host's, whole, and sends inputs.
TEST_F(ClientLobby, ReadyClientTakesHostStateSevenOnlyFromItsHost)
{
    Join(46);
    netClientState = NetStateReady;
    NetStatePacket s = GoodState();
    // Race over is the telling value here: if the stranger's packet were taken, both netHostState
    // and raceOver would change.
    s.hostState = NetStateRaceOver;
    stranger.SendState(s, Own());
    s.hostState = NetStateReady;
    s.addresseeSlot = 0;
    host.SendState(s, Own());
    ClientLobbyStep(kNetPort);
    EXPECT_EQ(netHostState.load(), NetStateNone) << "a stranger's or another slot's packet changes nothing";
    EXPECT_EQ(raceOver.load(), 0);

    s.addresseeSlot = 1;
    host.SendState(s, Own());
    ClientLobbyStep(kNetPort);
    EXPECT_EQ(netHostState.load(), NetStateReady);
    const auto sent = host.Drain();
    // One datagram for each of the two steps. The second is decoded because it was sent in the
    // step that took the host's state.
    ASSERT_EQ(sent.size(), 2u);
    NetInputPacket in;
    ASSERT_TRUE(DecodeInputPacket(sent[1].data(), int(sent[1].size()), &in));
    EXPECT_EQ(in.state, NetStateReady);
    EXPECT_EQ(in.slot, 1);
    EXPECT_EQ(in.senderAddress, Own());
    // The fixture's TearDown does not touch raceOver, so the test puts it back itself.
    raceOver = 0;
}

// A game that has won the election among four silent peers; their sockets are open, but they send
// nothing until a test tells them to.
struct HostLobby : LoopbackNet {
    Peer a, b, c, d;
    void BecomeHost(int subnet)
    {
        net = subnet;
        Start({&a, &b, &c, &d}, {5, 6, 7, 2});
        StartNetwork(kNetPort);
        ASSERT_EQ(netRole.load(), NetRoleHost);
        for (Peer* p : {&a, &b, &c, &d}) p->Drain();
    }
    // Empties the peer's socket and keeps the last lobby packet decoded; type stays -1 if nothing
    // was waiting, which matches no expected state.
    NetLobbyPacket LastLobby(const Peer& p)
    {
        NetLobbyPacket l;
        l.type = -1;
        for (const auto& dgram : p.Drain()) DecodeLobbyPacket(dgram.data(), int(dgram.size()), &l);
        return l;
    }
};

TEST_F(HostLobby, SeatsAtMostThreeClientsFromTheirSourcesAndAddressesEach)
{
    BecomeHost(47);
    a.SendLobby(Hello(At(5)), Own());
    b.SendLobby(Hello(At(99)), Own());   // claims another address: not seated
    HostLobbyStep();
    // The false claim left b without a seat, so this honest hello is the one that earns slot 1.
    // Arrival order decides the seats: b and c fill slots 1 and 2 before d's hello is read.
    b.SendLobby(Hello(At(6)), Own());
    c.SendLobby(Hello(At(7)), Own());
    d.SendLobby(Hello(At(2)), Own());
    a.SendLobby(Hello(At(5)), Own());   // a second hello keeps its seat
    HostLobbyStep();
    EXPECT_EQ(netSlotCount.load(), 3);
    EXPECT_EQ(netSlots[0].address, At(5));
    EXPECT_EQ(netSlots[1].address, At(6));
    EXPECT_EQ(netSlots[2].address, At(7));
    EXPECT_EQ(netSlots[2].socketAddress.address, At(7));
    EXPECT_EQ(netSlots[2].socketAddress.port, kNetPort);
    const Peer* seated[3] = {&a, &b, &c};
    for (int k = 0; k < 3; k++) {
        // The host writes a separate copy for each client: the slot list is shared, but
        // addresseeSlot is the receiver's own index, which is what a client checks before taking
        // it.
        const NetLobbyPacket l = LastLobby(*seated[k]);
        EXPECT_EQ(l.type, NetStateLobby) << k;
        EXPECT_EQ(l.addresseeSlot, k);
        EXPECT_EQ(l.slotCount, 3);
        EXPECT_EQ(l.slots[k].address, seated[k]->address);
        EXPECT_EQ(l.senderAddress, Own());
    }
    EXPECT_TRUE(d.Drain().empty()) << "a fourth client gets no seat";
}

TEST_F(HostLobby, SlotStatesComeFromTheirOwnClientAndOnlyMoveForward)
{
    BecomeHost(48);
    a.SendLobby(Hello(At(5)), Own());
    b.SendLobby(Hello(At(6)), Own());
    HostLobbyStep();
    NetInputPacket in;
    in.senderAddress = At(5);
    in.slot = 0;
    in.state = NetStateReady;
    a.SendInput(in, Own());
    // The first input has already been sent, so changing the packet now affects only a's second
    // one. Slot 1 must stay joined even though a ready state was claimed for it.
    in.slot = 1;                      // a claims b's slot
    b.SendInput(NetInputPacket{}, Own());
    a.SendInput(in, Own());
    HostLobbyStep();
    EXPECT_EQ(NetSlotState(0), NetStateReady);
    EXPECT_EQ(NetSlotState(1), NetStateJoined);
    in.slot = 0;
    in.state = NetStateJoined;        // back from ready: refused
    a.SendInput(in, Own());
    HostLobbyStep();
    EXPECT_EQ(NetSlotState(0), NetStateReady);
}

// Uses no loopback fixture, so it resets the platform and closes the socket itself; a socket still
// at -1 then shows that the step opened nothing.
TEST(HostLobbyRole, DoesNothingOutsideTheHostRole)
{
    SysTestReset();
    ShutdownNetwork();
    netRole = NetRoleSingle;
    HostLobbyStep();
    EXPECT_EQ(netSocket.load(), -1);
    EXPECT_FALSE(NetStateMovesForward(NetStateReady, NetStateJoined));
    EXPECT_TRUE(NetStateMovesForward(NetStateJoined, NetStateSyncOne));
    EXPECT_FALSE(NetStateMovesForward(NetStateJoined, NetStateSearching));
}

}  // namespace
