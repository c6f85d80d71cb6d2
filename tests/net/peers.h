// Loopback peers for the network tests: the game runs in this process, the test plays every other
// machine through sockets bound to addresses of 127.0.0.0/8 (each test its own subnet), with the
// game's broadcasts fanned out to them and its sleeps advancing the injected clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "net/codec.h"
#include "net/net.h"
#include "platform/platform.h"
#include "sim/rules.h"
#include "sim/simstep.h"
#include "tests/net/net_fixtures.h"

namespace nettest {

struct Peer {
    int socket = -1;
    uint32_t address = 0;
    uint16_t port = kNetPort;

    bool Open(uint32_t at, uint16_t p = kNetPort)
    {
        address = at;
        port = p;
        socket = SysUdpOpen();
        return socket >= 0 && SysUdpBind(socket, at, p);
    }
    void Close() { SysUdpClose(&socket); }
    void Send(const void* bytes, int size, uint32_t to, uint16_t toPort = kNetPort) const
    {
        SysUdpSendTo(socket, bytes, size, to, toPort);
    }
    void SendLobby(const NetLobbyPacket& p, uint32_t to) const
    {
        uint8_t b[kNetLobbyBytes];
        EncodeLobbyPacket(p, b);
        Send(b, kNetLobbyBytes, to);
    }
    void SendInput(const NetInputPacket& p, uint32_t to) const
    {
        uint8_t b[kNetInputBytes];
        EncodeInputPacket(p, b);
        Send(b, kNetInputBytes, to);
    }
    void SendState(const NetStatePacket& p, uint32_t to) const
    {
        std::vector<uint8_t> b(kNetStateBytes);
        EncodeStatePacket(p, b.data());
        Send(b.data(), kNetStateBytes, to);
    }
    // Every datagram waiting, with its true length.
    std::vector<std::vector<uint8_t>> Drain() const
    {
        std::vector<std::vector<uint8_t>> out;
        std::vector<uint8_t> b(kNetStateBytes + 16);
        for (;;) {
            uint32_t from = 0;
            uint16_t fp = 0;
            const int n = SysUdpReceive(socket, b.data(), int(b.size()), &from, &fp);
            if (n < 0) break;
            out.emplace_back(b.begin(), b.begin() + std::min<int>(n, int(b.size())));
        }
        return out;
    }
};

inline NetLobbyPacket Hello(uint32_t from)
{
    NetLobbyPacket p;
    p.senderAddress = from;
    p.type = NetStateSearching;
    return p;
}

// A host's lobby packet listing these addresses in slots 0.., addressed to one of them.
inline NetLobbyPacket Lobby(uint32_t host, std::vector<uint32_t> clients, int addressee)
{
    NetLobbyPacket p;
    p.senderAddress = host;
    p.type = NetStateLobby;
    p.addresseeSlot = addressee;
    p.slotCount = int(clients.size());
    for (size_t k = 0; k < clients.size(); k++) {
        p.slots[k].address = clients[k];
        p.slots[k].state = NetStateJoined;
    }
    p.clockMinutes = 5;
    p.clockSeconds = 59.0f;
    return p;
}

// What the test does while the game sleeps (discovery cycles); reset by every fixture.
inline std::function<void(uint32_t)>& SleepAction()
{
    static std::function<void(uint32_t)> action;
    return action;
}

// A network test: its own loopback subnet 127.<net>.<line>.0/24 (tests of one fixture run in
// parallel processes, so the test's line tells them apart), the game at .<own> of it.
struct LoopbackNet : ::testing::Test {
    int net = 40;
    int own = 8;
    int line = ::testing::UnitTest::GetInstance()->current_test_info()->line() % 250 + 1;
    std::vector<Peer*> fanout;

    uint32_t At(int host) const { return LoopbackIp(net, line, host); }
    uint32_t Own() const { return At(own); }

    // Opens peers first (binds are redirected only afterwards), then points the game at its address.
    void Start(std::vector<Peer*> peers, std::vector<int> hosts)
    {
        SysTestReset();
        SysTestSetClock(1000);
        for (size_t k = 0; k < peers.size(); k++) ASSERT_TRUE(peers[k]->Open(At(hosts[k])));
        fanout = peers;
        std::vector<uint32_t> a;
        std::vector<uint16_t> p;
        for (Peer* peer : peers) {
            a.push_back(peer->address);
            p.push_back(peer->port);
        }
        SysTestSetBroadcastFanout(a.data(), p.data(), int(a.size()));
        SysTestSetSocketBind(Own(), 0);
        SysTestSetOwnIpv4(Own(), Ip(255, 255, 255, 0));
        SleepAction() = nullptr;
        SysTestSetSleepHook([](uint32_t ms) {
            if (SleepAction()) SleepAction()(ms);
        });
        netRole = NetRoleSingle;
    }
    void TearDown() override
    {
        ShutdownNetwork();
        netRole = NetRoleSingle;
        for (Peer* peer : fanout) peer->Close();
        SleepAction() = nullptr;
        SysTestReset();
    }
};

}  // namespace nettest
