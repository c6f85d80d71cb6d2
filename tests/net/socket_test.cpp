// The platform layer's UDP sockets on loopback: non-blocking receives with their true length and
// source, idempotent closes, the test variant's bind, own-address, broadcast fan-out and sleep seams.
#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"
#include "tests/net/net_fixtures.h"

namespace {

using nettest::Ip;
using nettest::LoopbackIp;

// Both handles start at -1 and are closed in TearDown, so a test that stops at a failed ASSERT
// still gives up its sockets. Closing a handle that is -1 does nothing, so a test may also close
// its own first.
struct Sockets : ::testing::Test {
    void SetUp() override { SysTestReset(); }
    void TearDown() override
    {
        SysUdpClose(&a);
        SysUdpClose(&b);
        SysTestReset();
    }
    int a = -1, b = -1;
};

TEST_F(Sockets, DatagramsCarryTheirTrueLengthAndSourceAndNothingBlocks)
{
    a = SysUdpOpen();
    b = SysUdpOpen();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(SysUdpBind(a, LoopbackIp(31, 0, 1), 2000));
    ASSERT_TRUE(SysUdpBind(b, LoopbackIp(31, 0, 2), 2000));
    // Deliberately smaller than the 420-byte datagram below, so that one receive has to truncate.
    uint8_t buffer[100];
    uint32_t from = 0;
    uint16_t port = 0;
    // An empty queue and a closed socket both give -1, as the end of this test shows, so the
    // result alone can't tell them apart.
    EXPECT_EQ(SysUdpReceive(b, buffer, sizeof buffer, &from, &port), -1) << "nothing waiting: no wait";

    std::vector<uint8_t> big(420, 0x5a);
    EXPECT_EQ(SysUdpSendTo(a, big.data(), 420, LoopbackIp(31, 0, 2), 2000), 420);
    // The result can exceed the buffer size: 420 is returned though only 100 bytes were stored. A
    // caller must check it against its buffer before using it as a count of valid bytes.
    EXPECT_EQ(SysUdpReceive(b, buffer, sizeof buffer, &from, &port), 420) << "cut short, true length";
    EXPECT_EQ(from, LoopbackIp(31, 0, 1));
    EXPECT_EQ(port, 2000);
    EXPECT_EQ(buffer[99], 0x5a);
    EXPECT_EQ(SysUdpReceive(b, buffer, sizeof buffer, &from, &port), -1) << "the rest is gone";

    int copy = a;
    // Close takes the handle's address so that it can write -1 back, which makes the second close
    // harmless.
    SysUdpClose(&a);
    EXPECT_EQ(a, -1);
    SysUdpClose(&a);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(SysUdpSendTo(a, big.data(), 10, LoopbackIp(31, 0, 2), 2000), -1);
    EXPECT_EQ(SysUdpReceive(a, buffer, sizeof buffer, &from, &port), -1);
    EXPECT_FALSE(SysUdpSetBroadcast(a, true));
    EXPECT_FALSE(SysUdpBind(a, 0, 2000));
    (void)copy;
}

TEST_F(Sockets, TestSeamsRedirectBindsBroadcastsOwnAddressAndSleeps)
{
    SysTestSetSocketBind(LoopbackIp(31, 1, 1), 0);
    a = SysUdpOpen();
    ASSERT_TRUE(SysUdpBind(a, 0, 2000)) << "any:2000 becomes the redirected address";
    // Zero lifts the redirect, so b gets the address it asks for.
    SysTestSetSocketBind(0, 0);
    b = SysUdpOpen();
    ASSERT_TRUE(SysUdpBind(b, LoopbackIp(31, 1, 2), 2000));
    ASSERT_TRUE(SysUdpSetBroadcast(a, true));

    uint8_t hello[4] = {1, 2, 3, 4};
    uint8_t in[8];
    uint32_t from = 0;
    uint16_t port = 0;
    EXPECT_EQ(SysUdpSendTo(a, hello, 4, kSysBroadcastAddress, 2000), 4) << "dropped, counted as sent";
    EXPECT_EQ(SysUdpReceive(b, in, sizeof in, &from, &port), -1);
    const uint32_t to[1] = {LoopbackIp(31, 1, 2)};
    const uint16_t ports[1] = {2000};
    // From here a broadcast goes to the listed address and port pairs, here just b.
    SysTestSetBroadcastFanout(to, ports, 1);
    EXPECT_EQ(SysUdpSendTo(a, hello, 4, kSysBroadcastAddress, 2000), 4);
    EXPECT_EQ(SysUdpReceive(b, in, sizeof in, &from, &port), 4);
    // The source address shows that a's bind to any address really was redirected.
    EXPECT_EQ(from, LoopbackIp(31, 1, 1));

    uint32_t own = 0, mask = 0;
    SysTestSetOwnIpv4(Ip(10, 99, 0, 7), Ip(255, 255, 255, 0));
    ASSERT_TRUE(SysOwnIpv4(&own, &mask));
    EXPECT_EQ(own, Ip(10, 99, 0, 7));
    EXPECT_EQ(mask, Ip(255, 255, 255, 0));

    // Static storage lets the lambda use it without a capture. It is zeroed separately because a
    // static keeps its value if the test is repeated in one process.
    static int hooked = 0;
    hooked = 0;
    SysTestSetSleepHook([](uint32_t ms) { hooked += int(ms); });
    SysTestSetClock(500);
    // With the clock set, each sleep moves it by its own length and calls the hook: 500 + 10 + 10
    // = 520, and the hook adds up 20.
    SysSleepMilliseconds(10);
    SysSleepMilliseconds(10);
    EXPECT_EQ(SysMilliseconds(), 520u) << "an injected clock only advances";
    EXPECT_EQ(hooked, 20);
}

}  // namespace
