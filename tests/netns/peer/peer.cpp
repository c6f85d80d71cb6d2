// One machine of the namespace tests: the game's network mode with a headless race on the generated
// base/, playing the race loading screen's part. It opens no socket unless it sees only loopback and
// one interface on 10.99.0.0/24. Writes what it saw as "key value" lines to the output file.
//
//   netns_peer race <out> <run ms>      discovery, lobby, race; the host ends the race after <run ms>
//   netns_peer quit <out> <run ms>      as race, but a host leaves mid-race without ending it
//   netns_peer hostile <out> <run ms>   sends forged, out-of-range and broken packets to everyone
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/lobby.h"
#include "net/net.h"
#include "platform/platform.h"
#include "tests/race/race_harness.h"

namespace {

FILE* out = nullptr;

void Say(const char* key, double value)
{
    std::fprintf(out, "%s %.3f\n", key, value);
    std::fflush(out);
}

// Only lo and one interface with an address in 10.99.0.0/24: then nothing can leave the namespace.
bool OnlyTheTestNetwork()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool ok = true;
    int outside = 0;
    std::string other;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        const std::string name = a->ifa_name ? a->ifa_name : "";
        if (name == "lo") continue;
        if (other.empty()) other = name;
        if (name != other) ok = false;
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            const uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
            if ((ip >> 8) != ((10u << 16) | (99u << 8))) ok = false;
            outside++;
        }
    }
    freeifaddrs(list);
    return ok && outside == 1;
}

uint32_t Now() { return SysMilliseconds(); }

float Distance(const neV3& a, const neV3& b) { return std::sqrt((a - b).LengthSq()); }

int Hostile(uint32_t runMs)
{
    int s = SysUdpOpen();
    if (s < 0) return 4;
    SysUdpSetBroadcast(s, true);
    SysUdpBind(s, 0, kNetPort);
    uint32_t own = 0, mask = 0;
    SysOwnIpv4(&own, &mask);
    std::vector<uint32_t> targets = {kSysBroadcastAddress};
    for (int h = 1; h < 255; h++) {
        const uint8_t o[4] = {10, 99, 0, uint8_t(h)};
        uint32_t a;
        std::memcpy(&a, o, 4);
        if (a != own && (h == 5 || h == 7 || h == 9)) targets.push_back(a);
    }
    const uint8_t g[4] = {10, 99, 0, 250};
    uint32_t greater;
    std::memcpy(&greater, g, 4);
    std::vector<uint8_t> b(kNetStateBytes);
    int sent = 0;
    const uint32_t start = Now();
    while (Now() - start < runMs) {
        for (uint32_t to : targets) {
            NetLobbyPacket hello;
            hello.senderAddress = greater;   // claims an address greater than everyone's
            hello.type = NetStateSearching;
            EncodeLobbyPacket(hello, b.data());
            SysUdpSendTo(s, b.data(), kNetLobbyBytes, to, kNetPort);
            NetLobbyPacket lobby;             // a lobby in the host's name, from another source
            lobby.senderAddress = targets.back();
            lobby.type = NetStateLobby;
            lobby.slotCount = 3;
            for (int k = 0; k < 3; k++) lobby.slots[k].address = targets[(k + 1) % targets.size()];
            for (int k = 0; k < 3; k++) {
                lobby.addresseeSlot = k;
                EncodeLobbyPacket(lobby, b.data());
                SysUdpSendTo(s, b.data(), kNetLobbyBytes, to, kNetPort);
            }
            NetStatePacket state;             // ends everyone's race, from the wrong source
            state.hostState = NetStateRaceOver;
            state.slotCount = 3;
            for (int k = 0; k < 3; k++) {
                state.addresseeSlot = k;
                EncodeStatePacket(state, b.data());
                SysUdpSendTo(s, b.data(), kNetStateBytes, to, kNetPort);
            }
            lobby.senderAddress = own;        // its own, with counts out of range
            lobby.slotCount = 7;
            EncodeLobbyPacket(lobby, b.data());
            SysUdpSendTo(s, b.data(), kNetLobbyBytes, to, kNetPort);
            NetInputPacket input;             // someone else's slot, with a non-finite throttle
            input.senderAddress = to;
            input.state = NetStateReady;
            input.controls.throttle = NAN;
            EncodeInputPacket(input, b.data());
            SysUdpSendTo(s, b.data(), kNetInputBytes, to, kNetPort);
            std::memset(b.data(), 0xff, 600);
            SysUdpSendTo(s, b.data(), 600, to, kNetPort);
            sent += 10;
        }
        // Steady rather than a flood: a flood only shows the socket buffers' limit.
        SysSleepMilliseconds(25);
    }
    Say("hostile_sent", sent);
    SysUdpClose(&s);
    return 0;
}

// The loading screen's part: a client is ready once its race has loaded and starts on its host's
// state 7; the host starts when its clients are all ready.
bool Lobby(int wantClients, uint32_t deadline)
{
    if (netRole.load() == NetRoleClient) {
        netClientState = NetStateReady;
        while (Now() < deadline) {
            ClientLobbyStep(kNetPort);
            if (netHostState.load() == NetStateReady) return true;
            SysSleepMilliseconds(10);
        }
        return false;
    }
    while (Now() < deadline) {
        HostLobbyStep(kNetPort);
        const int count = netSlotCount.load();
        bool ready = count >= wantClients;
        for (int k = 0; k < count; k++) ready = ready && NetSlotState(k) == NetStateReady;
        if (ready) {
            netHostState = NetStateReady;
            return true;
        }
        SysSleepMilliseconds(10);
    }
    return false;
}

int Play(bool quit, uint32_t runMs)
{
    const uint32_t t0 = Now();
    StartNetwork(kNetPort);
    const uint32_t t1 = Now();
    Say("role", netRole.load());
    Say("slot", netRole.load() == NetRoleClient ? netClientSlot.load() : -1);
    Say("discovery_ms", t1 - t0);
    if (netRole.load() == NetRoleSingle) return 5;

    if (!racetest::LoadHeadlessRace(1, RaceKindCircle, 0.75f)) return 6;
    SysTestUseRealClock();
    ReadFrameClock();
    const bool host = netRole.load() == NetRoleHost;
    for (int k = 0; k < kKeyBindingCount; k++) keyBindings[k] = 65 + k;
    // Slot 0 holds the throttle, slot 1 stays idle, the host's own car stays idle.
    racetest::SetKey(2, !host && netClientSlot.load() == 0);
    if (!Lobby(2, Now() + 15000)) return 7;
    Say("lobby_ms", Now() - t1);
    Say("clients", netSlotCount.load());
    if (host) {
        raceCountdown = 0;
        racePhaseTimer = 12.0f;
    }
    neV3 start[MaxRaceCars];
    for (int i = 0; i < MaxRaceCars; i++) start[i] = raceCars[i].body->GetPos();

    const uint32_t raceStart = Now();
    bool ended = false;
    uint32_t lastAccepted = Now();
    uint32_t migratedAt = 0;
    int steps = 0;
    while (Now() - raceStart < runMs + 3000) {
        const int role = netRole.load();
        if (role == NetRoleHost && !ended && Now() - raceStart >= runMs && netFormerSlot < 0) {
            if (quit) return 0;   // the host leaves without a word
            EndRace();
            ended = true;
            for (int i = 0; i < MaxRaceCars; i++) {
                const std::string k = "host_car" + std::to_string(i);
                Say((k + "_x").c_str(), raceCars[i].bodyPos[0]);
                Say((k + "_z").c_str(), raceCars[i].bodyPos[2]);
                Say((k + "_moved").c_str(), Distance(raceCars[i].body->GetPos(), start[i]));
            }
        }
        SimulateRaceStep();
        steps++;
        if (role == NetRoleClient && netRole.load() == NetRoleHost) {
            migratedAt = Now();
            Say("migrated_after_ms", migratedAt - lastAccepted);
            start[0] = raceCars[0].body->GetPos();
            racetest::SetKey(2, true);   // races on, on the throttle
        } else if (role == NetRoleClient && netSilenceTimer == 0.0f) {
            lastAccepted = Now();
        }
        // The countdown's part on a client: the start is released by the host's phase timer.
        if (role == NetRoleClient && racePhaseTimer.load() > 11.0f) raceCountdown = 0;
        if (role == NetRoleClient && raceOver.load()) {
            Say("own_x", raceCars[0].bodyPos[0]);
            Say("own_z", raceCars[0].bodyPos[2]);
            Say("race_over", 1);
            break;
        }
        if (ended && Now() - raceStart >= runMs + 500) break;
        if (migratedAt && Now() - migratedAt >= 2000) break;
        if (netRole.load() == NetRoleHost) SysSleepMilliseconds(15);
    }
    if (migratedAt) Say("moved_after_migration", Distance(raceCars[0].body->GetPos(), start[0]));
    Say("steps", steps);
    Say("final_role", netRole.load());
    racetest::UnloadHeadlessRace();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    out = std::fopen(argv[2], "w");
    if (!out) return 2;
    if (!OnlyTheTestNetwork()) {
        Say("refused", 1);
        return 3;
    }
    SysTestAllowRealBroadcast(true);
    const std::string mode = argv[1];
    const uint32_t runMs = uint32_t(std::atoi(argv[3]));
    int rc = 2;
    if (mode == "hostile") rc = Hostile(runMs);
    if (mode == "race") rc = Play(false, runMs);
    if (mode == "quit") rc = Play(true, runMs);
    Say("exit", rc);
    std::fclose(out);
    return rc;
}
