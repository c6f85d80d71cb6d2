// Writes golden network packets as seeds of the network fuzz target: a hello, a host's lobby
// packet, an input packet and a state packet that passes its validator.
#include <cstdio>
#include <string>
#include <vector>

#include "net/codec.h"
#include "tests/net/net_fixtures.h"

// Fills four packets, encodes each with the game's own codec and writes one file per packet into
// the directory named by the first argument. The packets build on one another: the lobby packet
// starts as a copy of the hello, and the input packet takes its sender address from it.
static void Write(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

int main(int argc, char** argv)
{
    // Without a directory nothing is written and the exit code is 2.
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    NetLobbyPacket hello;
    hello.senderAddress = nettest::Ip(10, 99, 0, 7);
    hello.type = NetStateSearching;
    uint8_t lobby[kNetLobbyBytes];
    EncodeLobbyPacket(hello, lobby);
    Write(dir + "/hello", lobby, sizeof lobby);
    // The copy keeps the hello's sender address, which slot 1, the addressee, carries as well.
    NetLobbyPacket host = hello;
    host.type = NetStateLobby;
    host.addresseeSlot = 1;
    host.slotCount = 2;
    host.slots[0].address = nettest::Ip(10, 99, 0, 5);
    host.slots[1].address = nettest::Ip(10, 99, 0, 7);
    host.slots[0].state = host.slots[1].state = NetStateJoined;
    // The buffer can be reused because the hello is already on disk.
    EncodeLobbyPacket(host, lobby);
    Write(dir + "/lobby", lobby, sizeof lobby);
    NetInputPacket in;
    in.senderAddress = hello.senderAddress;
    in.state = NetStateReady;
    in.slot = 1;
    in.controls.throttle = 1.0f;
    uint8_t input[kNetInputBytes];
    EncodeInputPacket(in, input);
    Write(dir + "/input", input, sizeof input);
    std::vector<uint8_t> state(kNetStateBytes);
    EncodeStatePacket(nettest::GoodState(), state.data());
    Write(dir + "/state", state.data(), state.size());
    return 0;
}
