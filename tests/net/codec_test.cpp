// The packet codec: bytes at their offsets, round trips, exact sizes, zeroed reserved bytes, and the
// validators' and clamps' answers to hostile values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "net/codec.h"
#include "tests/net/net_fixtures.h"

namespace {

using nettest::GoodState;
using nettest::Ip;

// Builds the word from its bytes, low byte first, so the expected values hold whatever the
// machine's own byte order. The top byte is widened to unsigned before its shift, because shifting
// it as an int could run into the sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Reads the encoded bytes directly instead of through the decoder, so an encoder and decoder that
// agree on a wrong offset still fail here.
TEST(NetCodec, StateFieldsLandAtTheirOffsets)
{
    // Many of the values go into later array entries, so the rows check the distance between
    // records as well as where each array begins.
    NetStatePacket p;
    p.hostState = 7;
    p.addresseeSlot = 2;
    p.slotCount = 3;
    p.remoteCarCount = 2;
    p.clockSeconds = 1.5f;
    p.timeUp = 1;
    p.slots[3].socketAddress = {Ip(10, 0, 0, 9), 2000};
    p.cars[2].nextCheckpoint = 0x11223344;
    p.cars[1].fxCrashEvent = 2;
    p.cars[3].crashGain = 0.25f;
    p.props[7].propIndex = 0x0a0b0c0d;
    p.props[49].awake = 1;
    p.impacts[15].bodyIndex = 4;
    std::vector<uint8_t> b(kNetStateBytes);
    EncodeStatePacket(p, b.data());

    // Cars start at 0x1b4 and are 444 bytes apart, props at 0xf94 and 408 apart, impacts at 0x5f44
    // and 12 apart. The arrays join without gaps: 0x1b4 + 8 * 444 = 0xf94, and 0xf94 + 50 * 408 =
    // 0x5f44. A change to one record's size therefore moves everything behind it.
    struct Row { int offset; uint32_t value; const char* field; } rows[] = {
        {0x0000, 0xffffffffu, "magic -1"},
        {0x0004, 7, "host state"},
        {0x0008, 2, "addressee"},
        {0x019c, 3, "slot count"},
        {0x01a0, 2, "remote cars"},
        {0x01a8, 0x3fc00000u, "clock seconds 1.5"},
        {0x01b0, 1, "time up with 3 zero bytes"},
        {0x1b4 + 2 * 444 + 0x130, 0x11223344u, "car 2 next checkpoint"},
        {0x1b4 + 1 * 444 + 0x1a4, 2, "car 1 crash event"},
        {0x1b4 + 3 * 444 + 0x1b8, 0x3e800000u, "car 3 crash gain 0.25"},
        {0xf94 + 7 * 408, 0x0a0b0c0du, "prop 7 index"},
        {0xf94 + 49 * 408 + 4, 1, "prop 49 awake"},
        {0x5f44 + 15 * 12 + 8, 4, "impact 15 body"},
    };
    // Each comparison covers four bytes, so a one-byte field such as time up also needs zeros in
    // the three bytes after it. Floats are compared by their bit pattern.
    for (const Row& r : rows) EXPECT_EQ(Le32(&b[r.offset]), r.value) << r.field;
    // A slot's destination: family 2 little-endian, port big-endian, the address's octets in order.
    const uint8_t* sa = &b[0x14 + 3 * 56 + 0x28];
    // Port 2000 is 0x07d0, so its high byte 0x07 comes first, while family 2 has its low byte
    // first.
    const uint8_t expect[8] = {2, 0, 0x07, 0xd0, 10, 0, 0, 9};
    EXPECT_EQ(std::memcmp(sa, expect, 8), 0);
    // Entries 4 to 7 of the cars are not sent.
    for (int k = 0x1b4 + 4 * 444; k < 0xf94; k++) ASSERT_EQ(b[k], 0) << k;
}

// The same direct byte check for the two smaller packets, which both have a state word at offset 4
// and a slot number at offset 8.
TEST(NetCodec, LobbyAndInputFieldsLandAtTheirOffsets)
{
    NetLobbyPacket l;
    l.senderAddress = Ip(192, 168, 0, 5);
    l.type = NetStateLobby;
    l.addresseeSlot = 1;
    l.slots[6].state = NetStateReady;
    l.slotCount = 2;
    l.clockMinutes = 5;
    l.clockSeconds = 59.0f;
    uint8_t b[kNetLobbyBytes];
    EncodeLobbyPacket(l, b);
    // The sender's address goes out in octet order, with the first octet at the lowest offset.
    EXPECT_EQ(b[0], 192);
    EXPECT_EQ(b[3], 5);
    // The state values are written as plain numbers (2 for the lobby, 7 for ready), so renumbering
    // the enum fails here instead of quietly changing what goes over the wire.
    EXPECT_EQ(Le32(b + 0x004), 2u);
    EXPECT_EQ(Le32(b + 0x008), 1u);
    EXPECT_EQ(Le32(b + 0x010 + 6 * 56 + 4), 7u);
    EXPECT_EQ(Le32(b + 0x198), 2u);
    EXPECT_EQ(Le32(b + 0x19c), 5u);
    EXPECT_EQ(Le32(b + 0x1a0), 0x426c0000u);

    NetInputPacket in;
    in.state = NetStateReady;
    in.slot = 2;
    // The two buttons are neighbouring single bytes. One is set and the other clear, so swapping
    // them would show.
    in.controls.nitroButton = 1;
    in.controls.forward = 0;
    in.controls.throttle = 1.0f;
    in.controls.brake = 0.5f;
    uint8_t i[kNetInputBytes];
    EncodeInputPacket(in, i);
    EXPECT_EQ(Le32(i + 0x04), 7u);
    EXPECT_EQ(Le32(i + 0x08), 2u);
    EXPECT_EQ(i[0x10], 1);
    EXPECT_EQ(i[0x11], 0);
    EXPECT_EQ(Le32(i + 0x1c), 0x3f800000u);
    EXPECT_EQ(Le32(i + 0x20), 0x3f000000u);
}

// Decodes random bytes, encodes them, and requires a second decode and encode to give the same
// bytes; then checks the reserved bytes and the refused sizes.
TEST(NetCodec, RandomPacketsRoundTripAndReadOnlyTheirExactSize)
{
    // The fixed seed gives the same packets on every run, so a failing round can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; round++) {
        std::vector<uint8_t> raw(kNetStateBytes);
        for (uint8_t& x : raw) x = uint8_t(rng());
        // The decoder refuses a state packet whose first word is not -1, so the random bytes need
        // this one word set.
        raw[0] = raw[1] = raw[2] = raw[3] = 0xff;
        NetStatePacket s;
        ASSERT_TRUE(DecodeStatePacket(raw.data(), kNetStateBytes, &s));
        std::vector<uint8_t> once(kNetStateBytes), twice(kNetStateBytes);
        EncodeStatePacket(s, once.data());
        NetStatePacket back;
        ASSERT_TRUE(DecodeStatePacket(once.data(), kNetStateBytes, &back));
        EncodeStatePacket(back, twice.data());
        // The first encoding is compared with the second, not with the random input, whose
        // reserved bytes are not zero. Comparing bytes also copes with random floats that happen
        // to be NaN, which never equal themselves.
        ASSERT_EQ(once, twice);

        NetLobbyPacket l, l2;
        // The lobby packet has no magic word, so the start of the same random buffer decodes as it
        // is; its first four bytes are simply read as the sender's address.
        ASSERT_TRUE(DecodeLobbyPacket(raw.data(), kNetLobbyBytes, &l));
        uint8_t lb[kNetLobbyBytes], lb2[kNetLobbyBytes];
        EncodeLobbyPacket(l, lb);
        ASSERT_TRUE(DecodeLobbyPacket(lb, kNetLobbyBytes, &l2));
        EncodeLobbyPacket(l2, lb2);
        ASSERT_EQ(std::memcmp(lb, lb2, sizeof lb), 0);
    }
    // Reserved bytes come out zero whatever the record held (slot 0x08, input 0x12, state 0x0c).
    std::vector<uint8_t> raw(kNetStateBytes, 0xaa);
    raw[0] = raw[1] = raw[2] = raw[3] = 0xff;
    NetStatePacket s;
    ASSERT_TRUE(DecodeStatePacket(raw.data(), kNetStateBytes, &s));
    std::vector<uint8_t> out(kNetStateBytes);
    EncodeStatePacket(s, out.data());
    // The source buffer was filled with 0xaa, so a zero at one of these offsets must come from the
    // encoder and not from the input.
    for (int k : {0x0c, 0x13, 0x14 + 0x08, 0x14 + 0x12, 0x14 + 0x30, 0x1b1, 0x1b4, 0x1b4 + 0x15b, 0x1b4 + 0x16d, 0xf94 + 5})
        EXPECT_EQ(out[k], 0) << k;

    NetStatePacket untouched;
    // A marker value: a refused decode must leave the caller's record as it was.
    untouched.hostState = 3;
    NetInputPacket ni;
    NetLobbyPacket nl;
    // The last size is one more than the buffer holds, so the decoder has to refuse on the size
    // alone before it reads anything.
    for (int size : {0, 1, kNetStateBytes - 1, kNetStateBytes + 1}) {
        EXPECT_FALSE(DecodeStatePacket(raw.data(), size, &untouched)) << size;
        EXPECT_EQ(untouched.hostState, 3);
    }
    // Each list includes the other packet's size (420 here, 40 below), so an input packet cannot
    // be taken for a lobby packet or the other way round.
    for (int size : {0, 39, 41, 420}) EXPECT_FALSE(DecodeInputPacket(raw.data(), size, &ni)) << size;
    for (int size : {0, 40, 419, 421, kNetStateBytes}) EXPECT_FALSE(DecodeLobbyPacket(raw.data(), size, &nl)) << size;
    raw[0] = 0;
    EXPECT_FALSE(DecodeStatePacket(raw.data(), kNetStateBytes, &untouched)) << "word 0 must be -1";
}

TEST(NetCodec, ElectionOrderMakesTheFourthOctetMostSignificant)
{
    EXPECT_TRUE(NetAddressGreater(Ip(192, 168, 0, 5), Ip(192, 168, 1, 2)));
    EXPECT_TRUE(NetAddressGreater(Ip(10, 0, 0, 9), Ip(10, 0, 0, 7)));
    EXPECT_FALSE(NetAddressGreater(Ip(10, 0, 0, 7), Ip(10, 0, 0, 7)));
    EXPECT_TRUE(NetAddressGreater(Ip(1, 0, 0, 2), Ip(255, 255, 255, 1)));
}

// Hostile state packets: each row spoils one field of a good packet and must fail it whole.
TEST(NetCodec, StateValidatorDropsEveryOutOfRangeOrNonFiniteRow)
{
    // NaN makes every ordered comparison false, so a check that only rejects values below or above
    // a range would let it through. That is why NaN has rows of its own beside the out-of-range
    // ones.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const NetStateLimits limits = nettest::Limits();
    struct Row { const char* what; std::function<void(NetStatePacket&)> spoil; } rows[] = {
        {"magic", [](NetStatePacket& p) { p.magic = 0; }},
        {"host state 9", [](NetStatePacket& p) { p.hostState = 9; }},
        {"host state 1", [](NetStatePacket& p) { p.hostState = 1; }},
        {"addressed to another slot", [](NetStatePacket& p) { p.addresseeSlot = 0; }},
        {"slot count 4", [](NetStatePacket& p) { p.slotCount = 4; }},
        {"slot count -1", [](NetStatePacket& p) { p.slotCount = -1; }},
        {"slot state 12", [](NetStatePacket& p) { p.slots[5].state = 12; }},
        {"slot steer NaN", [=](NetStatePacket& p) { p.slots[0].controls.steer = nan; }},
        {"clock NaN", [=](NetStatePacket& p) { p.clockSeconds = nan; }},
        {"phase timer inf", [=](NetStatePacket& p) { p.phaseTimer = inf; }},
        {"matrix NaN", [=](NetStatePacket& p) { p.cars[0].matrix[13] = nan; }},
        {"rotation inf", [=](NetStatePacket& p) { p.cars[3].bodyRotation[2][1] = -inf; }},
        {"progress inf", [=](NetStatePacket& p) { p.cars[1].progress = inf; }},
        {"hundredths NaN", [=](NetStatePacket& p) { p.cars[2].bestLap.hundredths = nan; }},
        {"gain NaN", [=](NetStatePacket& p) { p.cars[0].fxEngineLayerGain[1] = nan; }},
        {"next checkpoint past the route", [=](NetStatePacket& p) { p.cars[2].nextCheckpoint = limits.pathLastIndex + 1; }},
        {"path index -1", [](NetStatePacket& p) { p.cars[1].aiPathIndex = -1; }},
        {"last path point huge", [](NetStatePacket& p) { p.cars[0].lastPathPoint = 1 << 30; }},
        {"lap 6", [](NetStatePacket& p) { p.cars[0].lap = 6; }},
        {"gear 6", [](NetStatePacket& p) { p.cars[3].gear = 6; }},
        {"grid index 4", [](NetStatePacket& p) { p.cars[1].gridIndex = 4; }},
        {"crash event 3", [](NetStatePacket& p) { p.cars[1].fxCrashEvent = 3; }},
        {"prop index past the props", [=](NetStatePacket& p) { p.props[3].propIndex = limits.propCount; }},
        {"prop index -2", [](NetStatePacket& p) { p.props[0].propIndex = -2; }},
        {"prop pose NaN", [=](NetStatePacket& p) { p.props[1].position[4][0] = nan; }},
        {"impact prop past the props", [=](NetStatePacket& p) { p.impacts[2] = {1, limits.propCount, 0}; }},
        {"impact body past the prop's", [](NetStatePacket& p) { p.impacts[2] = {1, 1, 2}; }},
        {"impact playing 2", [](NetStatePacket& p) { p.impacts[0].playing = 2; }},
    };
    // The unspoiled packet has to pass first; otherwise each row below could fail for a reason
    // unrelated to its own change.
    ASSERT_TRUE(ValidStatePacket(GoodState(), limits));
    for (const Row& r : rows) {
        // Each row starts from a fresh good packet, so the changes do not add up.
        NetStatePacket p = GoodState();
        r.spoil(p);
        EXPECT_FALSE(ValidStatePacket(p, limits)) << r.what;
    }
}

TEST(NetCodec, LobbyAndInputValidatorsDropOutOfRangeRows)
{
    NetLobbyPacket good;
    good.type = NetStateLobby;
    good.slotCount = 1;
    ASSERT_TRUE(ValidLobbyPacket(good));
    // Type 7 is a known state (ready) but not an accepted lobby type, so the type check must be
    // narrower than the check on slot states. The last row changes the type as well, because it
    // tests the sender slot of an announcement.
    struct Row { const char* what; std::function<void(NetLobbyPacket&)> spoil; } rows[] = {
        {"type 7", [](NetLobbyPacket& p) { p.type = 7; }},
        {"four clients", [](NetLobbyPacket& p) { p.slotCount = 4; }},
        {"slot count 100", [](NetLobbyPacket& p) { p.slotCount = 100; }},
        {"addressee slot 3", [](NetLobbyPacket& p) { p.addresseeSlot = 3; }},
        {"clock NaN", [](NetLobbyPacket& p) { p.clockSeconds = std::nanf(""); }},
        {"slot state -5", [](NetLobbyPacket& p) { p.slots[2].state = -5; }},
        {"announce from slot 5", [](NetLobbyPacket& p) { p.type = NetStateJoined; p.senderSlot = 5; }},
    };
    for (const Row& r : rows) {
        NetLobbyPacket p = good;
        r.spoil(p);
        EXPECT_FALSE(ValidLobbyPacket(p)) << r.what;
    }

    NetInputPacket in;
    in.state = NetStateReady;
    in.slot = 1;
    // The second argument is the client count and the slot must be below it: slot 1 passes with a
    // count of 2 and fails with 1.
    EXPECT_TRUE(ValidInputPacket(in, 2));
    EXPECT_FALSE(ValidInputPacket(in, 1)) << "slot beyond the count";
    in.slot = -1;
    EXPECT_FALSE(ValidInputPacket(in, 3));
    // The slot is put back in range, so the infinite throttle is the only thing left to refuse.
    in.slot = 0;
    in.controls.throttle = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(ValidInputPacket(in, 3));
}

// The values spoiled here are all finite. Clamping pulls such values to a bound, where the
// validator tests above expect the packet to be refused.
TEST(NetCodec, ClampsHoldInRangeValuesAndBoundTheRest)
{
    NetControls c;
    c.steer = -3.0f;
    c.throttle = 1e30f;
    c.brake = -0.5f;
    ClampControls(c);
    EXPECT_EQ(c.steer, -1.0f);
    EXPECT_EQ(c.throttle, 1.0f);
    EXPECT_EQ(c.brake, 0.0f);

    const NetStateLimits limits = nettest::Limits();
    NetStatePacket good = GoodState();
    NetStatePacket held = good;
    ClampStatePacket(held, limits);
    std::vector<uint8_t> a(kNetStateBytes), b(kNetStateBytes);
    // Comparing the encoded packets covers every field that is sent, without a list of fields here
    // that could fall behind the record.
    EncodeStatePacket(good, a.data());
    EncodeStatePacket(held, b.data());
    EXPECT_EQ(a, b) << "a good packet is left as it is";

    NetStatePacket p = good;
    p.remoteCarCount = 9;
    p.clockMinutes = -4;
    p.clockSeconds = -2.0f;
    p.phaseTimer = 1e9f;
    p.cars[1].bodyPos[0] = 3e6f;
    p.cars[1].velocity[2] = -4e4f;
    p.cars[1].bodyRotation[0][0] = 2.0f;   // no longer orthonormal
    // The three members are minutes, seconds and hundredths. Each is bounded by itself, with no
    // carry from one to the next: the result is 99 minutes, 0 seconds and under 100 hundredths.
    p.cars[2].raceTime = {1 << 30, -7, 1e20f};
    p.cars[2].progress = 1e30f;
    p.cars[0].fxEngineLayerGain[0] = 7.0f;
    p.cars[0].fxEnginePitch = 0.0f;
    p.cars[0].fxEngineLayerPitch = 40.0f;
    ClampStatePacket(p, limits);
    EXPECT_EQ(p.remoteCarCount, 3);
    EXPECT_EQ(p.clockMinutes, 0);
    EXPECT_EQ(p.clockSeconds, 0.0f);
    EXPECT_EQ(p.phaseTimer, 20.0f);
    EXPECT_NEAR(p.cars[1].bodyPos[0], 1e5f, 1.0f);
    EXPECT_NEAR(std::fabs(p.cars[1].velocity[2]), 500.0f, 0.01f);
    const float (&r)[3][4] = p.cars[1].bodyRotation;
    // Checks that the repaired rows have length 1 and stand at right angles to each other, not
    // which rotation comes out, so the way of repairing it may change.
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2], 1.0f, 1e-5f) << i;
        for (int j = i + 1; j < 3; j++) EXPECT_NEAR(r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2], 0.0f, 1e-5f);
    }
    EXPECT_EQ(p.cars[2].raceTime.minutes, 99);
    EXPECT_EQ(p.cars[2].raceTime.seconds, 0);
    EXPECT_LT(p.cars[2].raceTime.hundredths, 100.0f);
    // The bound depends on the route: with 3 laps and a last path index of 99 it would be 5 * 100
    // = 500.
    EXPECT_LE(p.cars[2].progress, float(limits.laps + 2) * float(limits.pathLastIndex + 1));
    EXPECT_EQ(p.cars[0].fxEngineLayerGain[0], 1.0f);
    // Pitches have a floor above zero, unlike the gains: 0 is raised to 0.15, and 40 is cut to 3.
    EXPECT_EQ(p.cars[0].fxEnginePitch, 0.15f);
    EXPECT_EQ(p.cars[0].fxEngineLayerPitch, 3.0f);
}

}  // namespace
