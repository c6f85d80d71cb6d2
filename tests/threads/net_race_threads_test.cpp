// Network races on the game's two threads against a loopback peer that this thread plays between
// frames: the worker loads, steps (with the exchange) and unloads the race; this thread is the race
// frame and calls the host's lobby step every frame, as the frame hook does, while the race owns the
// socket. Once as host with one client, once as the client in slot 1 of a host.
#include <thread>
#include <vector>

#include "net/lobby.h"
#include "net/net.h"
#include "races/races_test.h"
#include "tests/net/net_fixtures.h"

using namespace races;
using nettest::LoopbackIp;

namespace {

struct LoopbackPeer {
    int socket = -1;
    uint32_t address = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kNetStateBytes);
    void Open(uint32_t at)
    {
        address = at;
        socket = SysUdpOpen();
        SysUdpBind(socket, at, kNetPort);
    }
    // The state packets waiting; the last one decoded into *last.
    int Drain(NetStatePacket* last)
    {
        int n = 0;
        for (;;) {
            const int len = SysUdpReceive(socket, buffer.data(), int(buffer.size()), nullptr, nullptr);
            if (len < 0) break;
            if (DecodeStatePacket(buffer.data(), len, last)) n++;
        }
        return n;
    }
};

// Loads a race on the worker, runs frames (peerTurn plays the peer before each hand-back), unloads.
template <class PeerTurn>
int RunNetworkRace(int frames, PeerTurn peerTurn, bool* unloaded)
{
    RaceSetup setup;
    setup.race = 1;
    setup.car = 6;
    setup.traffic = 1;
    SetUpFrontEnd(setup);
    StartWorkerThread();
    const bool loaded = LoadRaceOnTheWorker();
    EnterLoadedRace();
    FrameCopies copies;
    int done = 0;
    // The worker steps at once (equal toggles); each frame takes the step, then plays the peer for
    // the next one and hands the turn back.
    for (; loaded && done < frames; done++) {
        while (!TogglesDiffer()) std::this_thread::yield();
        CopyStepForFrame(copies);
        HostLobbyStep();   // the frame hook: does nothing while the race owns the socket
        SysTestAdvanceClock(frameMs);
        peerTurn(done);
        HandTurnBack();
    }
    while (loaded && !TogglesDiffer()) std::this_thread::yield();
    *unloaded = UnloadRaceOnTheWorker();
    StopWorkerThread();
    return done;
}

TEST(NetRaceThreads, HostRaceOnTwoThreadsWithALoopbackClient)
{
    RACES_REQUIRE_GAME();
    LoopbackPeer client;
    client.Open(LoopbackIp(52, 1, 5));   // before the game's binds are redirected
    SysTestSetSocketBind(LoopbackIp(52, 1, 9), 0);
    netOwnAddress = LoopbackIp(52, 1, 9);
    netRole = NetRoleHost;
    HostLobbyStep();   // opens the host's socket
    NetLobbyPacket hello;
    hello.senderAddress = client.address;
    hello.type = NetStateSearching;
    uint8_t b[kNetLobbyBytes];
    EncodeLobbyPacket(hello, b);
    SysUdpSendTo(client.socket, b, kNetLobbyBytes, netOwnAddress, kNetPort);
    for (int k = 0; k < 500 && netSlotCount.load() == 0; k++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        HostLobbyStep();
    }
    ASSERT_EQ(netSlotCount.load(), 1);
    netHostState = NetStateReady;

    int received = 0;
    NetStatePacket last;
    bool unloaded = false;
    const int frames = RunNetworkRace(40, [&](int) {
        received += client.Drain(&last);
        NetInputPacket in;
        in.senderAddress = client.address;
        in.state = NetStateReady;
        in.controls.throttle = 1.0f;
        uint8_t i[kNetInputBytes];
        EncodeInputPacket(in, i);
        SysUdpSendTo(client.socket, i, kNetInputBytes, netOwnAddress, kNetPort);
    }, &unloaded);
    received += client.Drain(&last);
    EXPECT_EQ(frames, 40);
    EXPECT_TRUE(unloaded);
    EXPECT_GE(received, 30) << "a state packet every step (a few may overflow the socket buffer)";
    EXPECT_EQ(last.cars[1].driverTag, 1) << "car 1 is the client's";
    EXPECT_EQ(netRole.load(), NetRoleSingle) << "the unload ends the network game";
    EXPECT_EQ(netSocket.load(), -1);
    SysUdpClose(&client.socket);
    SysTestReset();
}

TEST(NetRaceThreads, ClientRaceOnTwoThreadsWithALoopbackHost)
{
    RACES_REQUIRE_GAME();
    LoopbackPeer host;
    host.Open(LoopbackIp(52, 2, 9));
    SysTestSetSocketBind(LoopbackIp(52, 2, 7), 0);
    int s = SysUdpOpen();
    ASSERT_TRUE(SysUdpBind(s, 0, kNetPort));
    netSocket = s;
    netOwnAddress = LoopbackIp(52, 2, 7);
    netHostAddress = {host.address, kNetPort};
    netClientSlot = 1;
    netSlotCount = 2;
    netClientState = NetStateReady;
    netRole = NetRoleClient;

    NetStatePacket p = nettest::GoodState();
    p.props[0].propIndex = -1;
    p.impacts[4] = NetImpactRecord{};
    p.slots[0].address = LoopbackIp(52, 2, 5);
    p.slots[1].address = netOwnAddress;
    std::vector<uint8_t> bytes(kNetStateBytes);
    int inputs = 0;
    bool unloaded = false;
    const int frames = RunNetworkRace(40, [&](int frame) {
        p.cars[2].matrix[12] = 100.0f + frame;   // the client's own car moves along x
        p.cars[2].bodyPos[0] = 100.0f + frame;
        EncodeStatePacket(p, bytes.data());
        SysUdpSendTo(host.socket, bytes.data(), kNetStateBytes, netOwnAddress, kNetPort);
        std::vector<uint8_t> in(64);
        while (SysUdpReceive(host.socket, in.data(), int(in.size()), nullptr, nullptr) == kNetInputBytes) inputs++;
    }, &unloaded);
    EXPECT_EQ(frames, 40);
    EXPECT_TRUE(unloaded);
    EXPECT_GE(inputs, 35);
    EXPECT_EQ(netRole.load(), NetRoleSingle);
    EXPECT_EQ(netSocket.load(), -1);
    SysUdpClose(&host.socket);
    SysTestReset();
}

}  // namespace
