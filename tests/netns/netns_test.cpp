// Real peers in network namespaces the test makes: a bridge in a namespace of its own, one veth per
// peer into a namespace of the peer's own (10.99.0.x/24, a default route for 255.255.255.255), nothing
// in the root namespace, every name removed at the end. Each peer is the netns_peer program.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/net.h"
#include "tests/race/race_harness.h"

extern char** environ;

namespace {

using Report = std::map<std::string, double>;

int Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The namespaces of one run, removed again when it goes.
class Lan {
public:
    explicit Lan(int peers)
    {
        prefix = "vtn" + std::to_string(getpid()) + "_";
        bridge = prefix + "br";
        ok = Run("ip netns add " + bridge) == 0;
        ok = ok && Run("ip -n " + bridge + " link set lo up") == 0 &&
             Run("ip -n " + bridge + " link add br0 type bridge") == 0 &&
             Run("ip -n " + bridge + " link set br0 up") == 0;
        for (int k = 1; k <= peers && ok; k++) {
            const std::string ns = Peer(k), port = "vb" + std::to_string(k);
            names.push_back(ns);
            ok = Run("ip netns add " + ns) == 0 && Run("ip -n " + ns + " link set lo up") == 0 &&
                 Run("ip -n " + bridge + " link add " + port + " type veth peer name eth0 netns " + ns) == 0 &&
                 Run("ip -n " + bridge + " link set " + port + " master br0") == 0 &&
                 Run("ip -n " + bridge + " link set " + port + " up") == 0;
        }
    }
    ~Lan()
    {
        for (const std::string& ns : names) Run("ip netns del " + ns);
        Run("ip netns del " + bridge);
    }
    std::string Peer(int k) const { return prefix + "p" + std::to_string(k); }
    bool Address(int k, int host)
    {
        const std::string ns = Peer(k);
        return Run("ip -n " + ns + " addr add 10.99.0." + std::to_string(host) + "/24 brd + dev eth0") == 0 &&
               Run("ip -n " + ns + " link set eth0 up") == 0 &&
               Run("ip -n " + ns + " route add default dev eth0") == 0;
    }
    bool ok = false;

private:
    std::string prefix, bridge;
    std::vector<std::string> names;
};

struct Started {
    pid_t pid = -1;
    std::string out;
};

Started StartPeer(const Lan& lan, int k, const std::string& mode, int runMs)
{
    Started s;
    s.out = std::string(VT_BUILD_DIR) + "/netns_peer_" + std::to_string(getpid()) + "_" + std::to_string(k) + ".txt";
    std::vector<std::string> args = {"ip", "netns", "exec", lan.Peer(k), VT_NETNS_PEER, mode, s.out,
                                     std::to_string(runMs)};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&s.pid, "ip", nullptr, nullptr, argv.data(), environ) != 0) s.pid = -1;
    return s;
}

// Waits for a peer (at most the deadline, then it is ended) and reads its report.
Report Finish(Started& s, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    while (s.pid > 0) {
        const pid_t r = waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Report r;
    std::ifstream in(s.out);
    std::string key;
    double value;
    while (in >> key >> value) r[key] = value;
    std::remove(s.out.c_str());
    return r;
}

// Namespaces a run left behind when it was killed (its process is gone) are removed.
void RemoveStaleNamespaces()
{
    FILE* list = popen("ip netns list 2>/dev/null", "r");
    if (!list) return;
    char line[256];
    std::vector<std::string> stale;
    while (std::fgets(line, sizeof line, list)) {
        int pid = 0;
        char rest[200];
        if (std::sscanf(line, "vtn%d_%199s", &pid, rest) == 2 && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            stale.push_back("vtn" + std::to_string(pid) + "_" + rest);
    }
    pclose(list);
    for (const std::string& ns : stale) Run("ip netns del " + ns);
}

bool CanMakeNamespaces(std::string* why)
{
    if (geteuid() != 0) {
        *why = "making network namespaces needs root";
        return false;
    }
    if (Run("ip -V") != 0) {
        *why = "no ip command (iproute2)";
        return false;
    }
    const std::string probe = "vtnprobe" + std::to_string(getpid());
    if (Run("ip netns add " + probe) != 0) {
        *why = "ip netns add is refused here";
        return false;
    }
    Run("ip netns del " + probe);
    RemoveStaleNamespaces();
    return true;
}

class Namespaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!CanMakeNamespaces(&why)) GTEST_SKIP() << why;
        if (!racetest::HaveGeneratedBase()) GTEST_SKIP() << "no generated base/";
    }
};

// Three peers elect the greatest address; the two others join it and race it. Slot 0 holds the
// throttle, slot 1 does not; a fourth namespace sends forged and broken packets all along.
TEST_F(Namespaces, ThreePeersElectTheGreatestAndRaceItDespiteAHostileFourth)
{
    Lan lan(4);
    ASSERT_TRUE(lan.ok);
    ASSERT_TRUE(lan.Address(1, 5) && lan.Address(2, 7) && lan.Address(3, 9) && lan.Address(4, 3));
    const int runMs = 4000;
    Started hostile = StartPeer(lan, 4, "hostile", 16000);
    Started peers[3] = {StartPeer(lan, 1, "race", runMs), StartPeer(lan, 2, "race", runMs),
                        StartPeer(lan, 3, "race", runMs)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Report r[3];
    for (int k = 0; k < 3; k++) r[k] = Finish(peers[k], deadline);
    Report h = Finish(hostile, deadline);

    EXPECT_EQ(r[2]["role"], NetRoleHost) << "10.99.0.9 has the greatest address";
    EXPECT_EQ(r[0]["role"], NetRoleClient);
    EXPECT_EQ(r[1]["role"], NetRoleClient);
    EXPECT_NE(r[0]["slot"], r[1]["slot"]);
    EXPECT_EQ(r[2]["clients"], 2);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(r[k]["exit"], 0) << k;
        EXPECT_EQ(r[k]["final_role"], r[k]["role"]) << "no role changed";
    }
    EXPECT_GT(h["hostile_sent"], 200);
    std::printf("discovery ms: host %.0f, clients %.0f %.0f; lobby ms: %.0f %.0f %.0f\n", r[2]["discovery_ms"],
                r[0]["discovery_ms"], r[1]["discovery_ms"], r[2]["lobby_ms"], r[0]["lobby_ms"], r[1]["lobby_ms"]);

    // The host drove both remote cars from their inputs; each client saw its own car as car 0
    // where the host had it when the race ended, and the race end stopped both.
    const int throttle = r[0]["slot"] == 0 ? 0 : 1;
    const int idle = 1 - throttle;
    const std::string throttleCar = "host_car" + std::to_string(int(r[throttle]["slot"]) + 1);
    const std::string idleCar = "host_car" + std::to_string(int(r[idle]["slot"]) + 1);
    // How far depends on how many lock-step exchanges a loaded machine manages in the time.
    const double moved = r[2][throttleCar + "_moved"], still = r[2][idleCar + "_moved"];
    EXPECT_GT(moved, 1.5) << "slot 0 on the throttle";
    EXPECT_GT(moved, 4.0 * still + 0.5) << "slot 1 idle: " << still;
    std::printf("host saw slot 0's car move %.1f m, slot 1's %.2f m\n", moved, still);
    for (int k : {0, 1}) {
        const std::string car = "host_car" + std::to_string(int(r[k]["slot"]) + 1);
        EXPECT_EQ(r[k]["race_over"], 1) << k;
        EXPECT_NEAR(r[k]["own_x"], r[2][car + "_x"], 3.0) << k;
        EXPECT_NEAR(r[k]["own_z"], r[2][car + "_z"], 3.0) << k;
    }
}

// The host leaves mid-race: the client in the last slot takes over within 1.0 to 1.5 s and races on.
TEST_F(Namespaces, TheLastSlotTakesOverWhenTheHostLeaves)
{
    Lan lan(3);
    ASSERT_TRUE(lan.ok);
    ASSERT_TRUE(lan.Address(1, 5) && lan.Address(2, 7) && lan.Address(3, 9));
    Started peers[3] = {StartPeer(lan, 1, "quit", 3000), StartPeer(lan, 2, "quit", 3000),
                        StartPeer(lan, 3, "quit", 3000)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Report r[3];
    for (int k = 0; k < 3; k++) r[k] = Finish(peers[k], deadline);
    ASSERT_EQ(r[2]["role"], NetRoleHost);
    const int last = r[0]["slot"] == 1 ? 0 : 1;
    const int first = 1 - last;
    EXPECT_EQ(r[last]["final_role"], NetRoleHost);
    EXPECT_GE(r[last]["migrated_after_ms"], 1000.0);
    EXPECT_LE(r[last]["migrated_after_ms"], 1500.0);
    EXPECT_EQ(r[first]["final_role"], NetRoleClient) << "slot 0 never migrates";
    EXPECT_GT(r[last]["moved_after_migration"], 2.0) << "it races on";
    std::printf("migration after %.0f ms of silence\n", r[last]["migrated_after_ms"]);
}

}  // namespace
