// A host step's exchange with three clients on loopback: taking their three input packets and
// sending each of them the whole 24,580-byte state packet. The clients' inputs are queued and their
// state packets drained outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "net/lobby.h"
#include "net/net.h"
#include "sim/rules.h"
#include "platform/platform.h"
#include "tests/net/net_fixtures.h"

namespace {

using nettest::Ip;

void BM_HostExchangeThreeClients(benchmark::State& state)
{
    SysTestReset();
    int clients[3];
    for (int k = 0; k < 3; k++) {
        clients[k] = SysUdpOpen();
        if (!SysUdpBind(clients[k], Ip(127, 60, 0, 5 + k), kNetPort)) {
            state.SkipWithError("loopback bind failed");
            return;
        }
    }
    SysTestSetSocketBind(Ip(127, 60, 0, 9), 0);
    netOwnAddress = Ip(127, 60, 0, 9);
    netRole = NetRoleHost;
    netHostState = NetStateReady;
    HostLobbyStep();   // opens the host's socket
    netSlotCount = 3;
    for (int k = 0; k < 3; k++) {
        netSlots[k] = NetSlot{};
        netSlots[k].address = Ip(127, 60, 0, 5 + k);
        netSlots[k].socketAddress = {netSlots[k].address, kNetPort};
        netSlotStates[k] = NetStateReady;
    }
    uint8_t input[kNetInputBytes];
    std::vector<uint8_t> sink(kNetStateBytes);
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < 3; k++) {
            NetInputPacket in;
            in.senderAddress = netSlots[k].address;
            in.state = NetStateReady;
            in.slot = k;
            in.controls.throttle = 1.0f;
            EncodeInputPacket(in, input);
            SysUdpSendTo(clients[k], input, kNetInputBytes, netOwnAddress, kNetPort);
        }
        state.ResumeTiming();
        HostReceiveInputs(kNetPort);
        HostSendRaceState(kNetPort);
        state.PauseTiming();
        for (int k = 0; k < 3; k++)
            while (SysUdpReceive(clients[k], sink.data(), int(sink.size()), nullptr, nullptr) >= 0) {
            }
        state.ResumeTiming();
    }
    ShutdownNetwork();
    netRole = NetRoleSingle;
    for (int& c : clients) SysUdpClose(&c);
    SysTestReset();
}
BENCHMARK(BM_HostExchangeThreeClients)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
