// The state packet's codec: encoding one packet, and validating and decoding one as a client does
// (decode, validator, clamps). The median of each should stay far below a race step.
#include <benchmark/benchmark.h>

#include <vector>

#include "net/codec.h"
#include "tests/net/net_fixtures.h"

namespace {

void BM_EncodeStatePacket(benchmark::State& state)
{
    const NetStatePacket p = nettest::GoodState();
    std::vector<uint8_t> bytes(kNetStateBytes);
    for (auto _ : state) {
        EncodeStatePacket(p, bytes.data());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_EncodeStatePacket)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ValidateAndDecodeStatePacket(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kNetStateBytes);
    EncodeStatePacket(nettest::GoodState(), bytes.data());
    const NetStateLimits limits = nettest::Limits();
    static NetStatePacket p;
    for (auto _ : state) {
        bool ok = DecodeStatePacket(bytes.data(), kNetStateBytes, &p) && ValidStatePacket(p, limits);
        if (ok) ClampStatePacket(p, limits);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ValidateAndDecodeStatePacket)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
