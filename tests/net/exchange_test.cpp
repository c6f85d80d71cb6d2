// The race exchange on loopback with a headless race on the generated base/: the game as host with a
// client peer, and as client of a host peer (car swap, race end, hostile packets, migration).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "net/lobby.h"
#include "tests/net/peers.h"
#include "tests/race/race_harness.h"

namespace {

using namespace nettest;

// A host's packet for slot 1 of two, the clients at slot0 and slot1.
NetStatePacket StateFor(int addressee, uint32_t slot0, uint32_t slot1)
{
    NetStatePacket p = GoodState();
    p.addresseeSlot = addressee;
    p.slots[0].address = slot0;
    p.slots[1].address = slot1;
    p.slots[0].state = p.slots[1].state = NetStateReady;
    p.props[0].propIndex = -1;            // the headless race has no props
    p.impacts[4] = NetImpactRecord{};
    // Entry 2, for example, gets progress 12 and matrix value 102, the numbers the car swap test
    // looks for in car 0.
    for (int i = 0; i < kNetFilledCars; i++) {
        p.cars[i].progress = 10.0f + i;   // entry i is told apart by its progress
        p.cars[i].matrix[13] = 100.0f + i;
    }
    return p;
}

// Runs the game as host with one client, seated through the real lobby steps before the race is
// loaded. The second peer never gets a slot and stands for an outside sender.
struct HostExchange : LoopbackNet {
    Peer client, stranger;
    void SetUp() override
    {
        if (!racetest::HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
        net = 50;
        Start({&client, &stranger}, {5, 6});
        netRole = NetRoleHost;
        netOwnAddress = Own();
        netOwnNetmask = Ip(255, 255, 255, 0);
        // The slots and states are globals that outlive a test, so they are cleared before the
        // lobby opens.
        for (NetSlot& s : netSlots) s = NetSlot{};
        for (auto& s : netSlotStates) s = NetStateNone;
        netSlotCount = 0;
        netHostState = NetStateNone;
        HostLobbyStep();   // opens the host's socket
        client.SendLobby(Hello(At(5)), Own());
        HostLobbyStep();   // seats the client
        ASSERT_EQ(netSlotCount.load(), 1);
        ASSERT_TRUE(racetest::LoadHeadlessRace(1, RaceKindCircle, 0.75f));
        SysTestSetSocketBind(Own(), 0);
        netHostState = NetStateReady;
        raceCountdown = 0;
        racePhaseTimer = 12.0f;
        // Discards the lobby's packets, so that the tests can count exactly what a race step
        // sends.
        client.Drain();
    }
    void TearDown() override
    {
        // googletest also calls TearDown after a skipped SetUp, so this has to work when no race
        // was loaded.
        racetest::UnloadHeadlessRace();
        LoopbackNet::TearDown();
        netRemoteCarCount = 0;
    }
    void SendControls(float throttle, const Peer& from, uint32_t claimed, int slot)
    {
        // The claimed address goes into the packet, while the peer decides which socket it leaves
        // from, so a test can make the two disagree.
        NetInputPacket in;
        in.senderAddress = claimed;
        in.state = NetStateReady;
        in.slot = slot;
        in.controls.throttle = throttle;
        from.SendInput(in, Own());
    }
};

TEST_F(HostExchange, ClientInputsDriveItsCarAndEveryStepSendsItTheWholeState)
{
    stranger.SendInput(NetInputPacket{}, Own());
    SendControls(1.0f, stranger, At(5), 0);   // claims the client's address from another source
    SendControls(1.0f, client, At(5), 0);
    SysTestAdvanceClock(racetest::kFrameMs);
    SimulateRaceStep();
    EXPECT_EQ(netRemoteCarCount.load(), 1) << "the client count at the race start";
    EXPECT_EQ(netSlots[0].controls.throttle, 1.0f);
    auto sent = client.Drain();
    ASSERT_EQ(sent.size(), 1u);
    NetStatePacket p;
    ASSERT_TRUE(DecodeStatePacket(sent[0].data(), int(sent[0].size()), &p));
    EXPECT_EQ(p.addresseeSlot, 0);
    EXPECT_EQ(p.hostState, NetStateReady);
    EXPECT_EQ(p.slotCount, 1);
    EXPECT_EQ(p.slots[0].socketAddress.address, 0u) << "destinations are not sent";
    EXPECT_TRUE(stranger.Drain().empty());

    // The client sends an input before every step and is drained after it, so each step is held to
    // exactly one packet. The last one stays in sent for the checks below.
    for (int step = 0; step < 120; step++) {
        SendControls(1.0f, client, At(5), 0);
        SysTestAdvanceClock(racetest::kFrameMs);
        SimulateRaceStep();
        sent = client.Drain();
        ASSERT_EQ(sent.size(), 1u) << step;
    }
    EXPECT_EQ(raceCars[1].driverTag, 1);
    EXPECT_GT(raceCars[1].speed, 5.0f);
    ASSERT_TRUE(DecodeStatePacket(sent.back().data(), int(sent.back().size()), &p));
    // Both sides are the squared horizontal speed: one adds x and z, the other takes the vertical
    // part out of the full length. A velocity of (3, 1, 4) gives 9 + 16 = 25 and 26 - 1 = 25.
    EXPECT_NEAR(p.cars[1].velocity[0] * p.cars[1].velocity[0] + p.cars[1].velocity[2] * p.cars[1].velocity[2],
                raceCars[1].velocityStep.LengthSq() - raceCars[1].velocityStep[1] * raceCars[1].velocityStep[1], 1e-2f);
}

// Junk ahead of the client's input is passed over (a flood is cut by the socket buffer and the
// poll bound); the input is still found.
TEST_F(HostExchange, JunkIsPassedOverAndASilentClientIsWaitedForOnce)
{
    // The junk has the exact size of an input packet, so the length alone does not give it away.
    std::vector<uint8_t> junk(40, 0x7f);
    for (int k = 0; k < 40; k++) stranger.Send(junk.data(), int(junk.size()), Own());
    SendControls(0.5f, client, At(5), 0);
    SimulateRaceStep();
    EXPECT_EQ(netSlots[0].controls.throttle, 0.5f);
    EXPECT_EQ(netSlotAlive[0], 1);
    // A silent client is waited for once, then not at all.
    SimulateRaceStep();
    // No input was sent before this second step, and a single missed one is enough to clear the
    // flag.
    EXPECT_EQ(netSlotAlive[0], 0);
}

// Runs the game as client in slot 1 of two, with the other client in slot 0. It joins through the
// real network start, then loads the race.
struct ClientExchange : LoopbackNet {
    Peer host, other, stranger;
    void SetUp() override
    {
        if (!racetest::HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
        net = 51;
        Start({&host, &other, &stranger}, {9, 5, 3});
        // StartNetwork runs on this thread, so the host peer can only answer from inside its
        // waits; the hook sends the lobby packet there. This game's address is listed second,
        // which gives it slot 1. The hook is removed afterwards because it refers to this fixture.
        SleepAction() = [&](uint32_t) { host.SendLobby(Lobby(At(9), {At(5), Own()}, 1), Own()); };
        StartNetwork(kNetPort);
        SleepAction() = nullptr;
        ASSERT_EQ(netRole.load(), NetRoleClient);
        ASSERT_EQ(netClientSlot.load(), 1);
        netClientState = NetStateReady;
        ASSERT_TRUE(racetest::LoadHeadlessRace(1, RaceKindCircle, 0.75f));
        // The clock is set before the host is marked as heard, so the silence tests count from a
        // known moment.
        SysTestSetClock(5000);
        netLastHeard();
        for (Peer* p : {&host, &other, &stranger}) p->Drain();
    }
    void TearDown() override
    {
        racetest::UnloadHeadlessRace();
        LoopbackNet::TearDown();
        // One test ends the race, and the flag is global, so it is cleared for the next.
        raceOver = 0;
    }
    NetStatePacket State() const { return StateFor(1, At(5), Own()); }
    // Marks the host heard now, as an accepted packet does.
    void netLastHeard()
    {
        host.SendState(State(), Own());
        ClientReceiveRaceState(kNetPort);
    }
};

// Entry 0 of a packet is the host's car and entry k + 1 belongs to slot k. A client in slot 1
// therefore swaps entries 0 and 2, while entries 1 and 3 stay where they are.
TEST_F(ClientExchange, OwnCarIsCarZeroAndTheHostsCarIsCarTwo)
{
    host.SendState(State(), Own());
    SimulateRaceStep();
    EXPECT_EQ(raceCars[0].progress, 12.0f) << "entry 2 (slot 1's car) is the own car";
    EXPECT_EQ(raceCars[2].progress, 10.0f) << "the host's car";
    EXPECT_EQ(raceCars[1].progress, 11.0f);
    EXPECT_EQ(raceCarMatrixStep0.m[13], 102.0f);
    EXPECT_EQ(raceCarMatrixStep2.m[13], 100.0f);
    // Car 3 has the highest progress, 13, and so comes first; car 2 holds the host's 10 and comes
    // fourth.
    EXPECT_EQ(raceStatusStep[3].place, 1) << "places from the received progress";
    EXPECT_EQ(raceStatusStep[2].place, 4);
    EXPECT_NEAR(raceStatusStep[0].speed, 3.0f, 1e-5f) << "speed from the received velocity";
    EXPECT_EQ(netHostState.load(), NetStateReady);
    const auto sent = host.Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), size_t(kNetInputBytes));

    NetStatePacket over = State();
    over.hostState = NetStateRaceOver;
    host.SendState(over, Own());
    SimulateRaceStep();
    EXPECT_EQ(raceOver.load(), 1);
    EXPECT_EQ(netClientState.load(), NetStateRaceOver);
}

// Every hostile packet is dropped whole: cars, clock, matrices and network globals stay as they were.
TEST_F(ClientExchange, HostilePacketsChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row { const char* what; const Peer* from; std::function<void(NetStatePacket&)> spoil; };
    const Row rows[] = {
        {"host state 8 from a stranger", &stranger, [](NetStatePacket& p) { p.hostState = NetStateRaceOver; }},
        {"addressed to slot 0", &host, [](NetStatePacket& p) { p.addresseeSlot = 0; p.hostState = 8; }},
        {"slot count 7", &host, [](NetStatePacket& p) { p.slotCount = 7; }},
        {"NaN phase timer", &host, [=](NetStatePacket& p) { p.phaseTimer = nan; }},
        {"NaN body position", &host, [=](NetStatePacket& p) { p.cars[0].bodyPos[1] = nan; }},
        {"next checkpoint past the route", &host, [](NetStatePacket& p) { p.cars[2].nextCheckpoint = 5000; }},
        {"grid index 9", &host, [](NetStatePacket& p) { p.cars[1].gridIndex = 9; }},
        {"prop index 700", &host, [](NetStatePacket& p) { p.props[3].propIndex = 700; }},
        {"impact at a prop that is not there", &host, [](NetStatePacket& p) { p.impacts[0] = {1, 0, 0}; }},
    };
    // Copies the raw bytes of everything a packet could change, so even a small partial write
    // shows up. The atomics are first loaded into plain words, and slot states are read through
    // their accessor.
    auto snapshot = [] {
        std::vector<uint8_t> b;
        auto add = [&](const void* p, size_t n) {
            const uint8_t* c = static_cast<const uint8_t*>(p);
            b.insert(b.end(), c, c + n);
        };
        for (int i = 0; i < MaxRaceCars; i++) add(&raceCars[i], sizeof(RaceCar));
        for (Matrix4* m : raceCarMatrixSteps) add(m, sizeof *m);
        add(netSlots, sizeof netSlots);
        add(netImpactRecords, sizeof netImpactRecords);
        const int32_t words[] = {netHostState.load(), netSlotCount.load(), netRemoteCarCount.load(),
                                 netClientState.load(), raceClockMinutes.load(), raceOver.load(), netRole.load()};
        add(words, sizeof words);
        const float floats[] = {raceClockSeconds.load(), racePhaseTimer.load()};
        add(floats, sizeof floats);
        for (int k = 0; k < kNetSlots; k++) {
            const int32_t s = NetSlotState(k);
            add(&s, sizeof s);
        }
        return b;
    };
    for (const Row& r : rows) {
        const auto before = snapshot();
        NetStatePacket p = State();
        r.spoil(p);
        r.from->SendState(p, Own());
        // Filled with 0xff, this packet starts with the right magic word, so its length is what
        // gives it away.
        std::vector<uint8_t> shortPacket(400, 0xff);
        r.from->Send(shortPacket.data(), int(shortPacket.size()), Own());
        ClientReceiveRaceState(kNetPort);
        EXPECT_EQ(snapshot(), before) << r.what;
    }
    // Clamped, not dropped: in-range values as they came, the rest at their bounds.
    NetStatePacket p = State();
    p.remoteCarCount = 9;
    p.clockSeconds = -3.0f;
    p.cars[2].bodyPos[0] = 4e6f;
    host.SendState(p, Own());
    ClientReceiveRaceState(kNetPort);
    EXPECT_EQ(netRemoteCarCount.load(), 3);
    EXPECT_EQ(raceClockSeconds.load(), 0.0f);
    // Entry 2 of the packet is the own car, so its clamped position must arrive in car 0 and also
    // in that car's physics body.
    EXPECT_NEAR(raceCars[0].bodyPos[0], 1e5f, 1.0f);
    EXPECT_NEAR(raceCars[0].body->GetPos()[0], 1e5f, 1.0f);
}

// Silence is wall-clock time: frames over 0.1 s (dt100 0) still count it. The last slot takes over.
TEST_F(ClientExchange, TheLastSlotBecomesHostAfterOneSecondOfSilence)
{
    int steps = 0;
    // The limit of 20 steps keeps the loop from running forever if the role never changes.
    while (netRole.load() == NetRoleClient && steps < 20) {
        SysTestAdvanceClock(150);
        SimulateRaceStep();
        steps++;
        EXPECT_EQ(dt100, 0.0f);
    }
    // Six steps of 150 ms make 900 ms of silence and the seventh makes 1050.
    EXPECT_EQ(steps, 7) << "1050 ms is the first step past one second";
    EXPECT_EQ(netRole.load(), NetRoleHost);
    EXPECT_EQ(netFormerSlot, 1);
    // Of the two clients, one is now the host, so a single slot remains: the other client keeps
    // slot 0.
    EXPECT_EQ(netSlotCount.load(), 1);
    EXPECT_EQ(netRemoteCarCount.load(), 0);
    EXPECT_EQ(netSlots[0].socketAddress.address, At(5)) << "rebuilt on the own subnet";
    EXPECT_EQ(netSlots[0].socketAddress.port, kNetPort);

    // As host it packs its own car as car 2 and sends slot 0 its packet.
    raceCars[0].progress = 33.0f;
    other.Drain();
    SimulateRaceStep();
    const auto sent = other.Drain();
    ASSERT_EQ(sent.size(), 1u);
    NetStatePacket p;
    ASSERT_TRUE(DecodeStatePacket(sent[0].data(), int(sent[0].size()), &p));
    EXPECT_EQ(p.addresseeSlot, 0);
    // The new host stays in entry 2, its former slot plus one, so the remaining client still finds
    // each car under the entry it knew.
    EXPECT_EQ(p.cars[2].progress, raceCars[0].progress);
}

TEST_F(ClientExchange, SlotZeroOfTwoNeverMigrates)
{
    netClientSlot = 0;
    // Twelve waits of 300 ms make 3.6 seconds, well past the one second after which the last slot
    // takes over. The timer goes on counting, but slot 0 stays a client.
    for (int step = 0; step < 12; step++) {
        SysTestAdvanceClock(300);
        ClientReceiveRaceState(kNetPort);
    }
    EXPECT_EQ(netRole.load(), NetRoleClient);
    EXPECT_GT(netSilenceTimer, 3.0f);
    netClientSlot = 1;
}

}  // namespace
