// Fuzz target: the network packets' readers and validators on arbitrary datagrams. Whatever a
// validator accepts must encode back to the same bytes, reserved bytes aside.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/codec.h"

namespace {

NetStateLimits Limits()
{
    static int32_t bodies[1000];
    for (int32_t& b : bodies) b = kNetObjectBodies;
    NetStateLimits l;
    l.addresseeSlot = 1;
    l.pathLastIndex = 999;
    l.laps = 4;
    l.propCount = 1000;
    l.propBodyCounts = bodies;
    return l;
}

// The bytes a packet's encoder writes the same whatever the record holds (reserved, unsent, the
// socket addresses' family): records read from all-ones and from all-zero bytes, encoded, show them.
template <class Packet, int N, class Decode, class Encode>
std::vector<uint8_t> ReservedMask(Decode decode, Encode encode)
{
    std::vector<uint8_t> ones(N, 0xff), zeros(N, 0), a(N), b(N);
    zeros[0] = zeros[1] = zeros[2] = zeros[3] = 0xff;   // a state packet's magic
    static Packet p;
    decode(ones.data(), N, &p);
    encode(p, a.data());
    decode(zeros.data(), N, &p);
    encode(p, b.data());
    std::vector<uint8_t> mask(N);
    for (int k = 0; k < N; k++) mask[k] = a[k] == b[k] ? 0 : 0xff;
    return mask;
}

template <int N, class Packet, class Encode>
void CheckRoundTrip(const uint8_t* data, const Packet& p, Encode encode, const std::vector<uint8_t>& mask)
{
    static std::vector<uint8_t> back(N);
    encode(p, back.data());
    for (int k = 0; k < N; k++)
        if ((data[k] & mask[k]) != (back[k] & mask[k])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> lobbyMask =
        ReservedMask<NetLobbyPacket, kNetLobbyBytes>(DecodeLobbyPacket, EncodeLobbyPacket);
    static const std::vector<uint8_t> inputMask =
        ReservedMask<NetInputPacket, kNetInputBytes>(DecodeInputPacket, EncodeInputPacket);
    static const std::vector<uint8_t> stateMask =
        ReservedMask<NetStatePacket, kNetStateBytes>(DecodeStatePacket, EncodeStatePacket);
    const int n = size > 100000 ? 100000 : int(size);

    NetLobbyPacket lobby;
    if (DecodeLobbyPacket(data, n, &lobby) && ValidLobbyPacket(lobby))
        CheckRoundTrip<kNetLobbyBytes>(data, lobby, EncodeLobbyPacket, lobbyMask);
    NetInputPacket input;
    if (DecodeInputPacket(data, n, &input) && ValidInputPacket(input, 3)) {
        CheckRoundTrip<kNetInputBytes>(data, input, EncodeInputPacket, inputMask);
        ClampControls(input.controls);
    }
    static NetStatePacket state;
    static const NetStateLimits limits = Limits();
    if (DecodeStatePacket(data, n, &state)) {
        if (ValidStatePacket(state, limits)) {
            CheckRoundTrip<kNetStateBytes>(data, state, EncodeStatePacket, stateMask);
            ClampStatePacket(state, limits);
            if (!ValidStatePacket(state, limits)) std::abort();   // clamps keep a packet valid
        }
    }
    return 0;
}
