#!/usr/bin/env bash
# Builds the fuzz targets of the TGA, BMP and MilkShape 3D readers and of the network packets with clang (libFuzzer, ASan and
# UBSan) and runs each for a bounded time from a seed corpus of valid files.
# VT_FUZZ_SECONDS (default 60) sets the time per target; the build goes to build-fuzz/.
set -euo pipefail
VT_FUZZ_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$VT_FUZZ_ROOT/scripts/setup.sh"
vt_install_packages clang libclang-rt-14-dev

out=${VT_FUZZ_BUILD:-$VT_FUZZ_ROOT/build-fuzz}
seconds=${VT_FUZZ_SECONDS:-60}
mkdir -p "$out"
cd "$VT_FUZZ_ROOT"

flags=(-std=c++20 -g -O1 -I"$VT_FUZZ_ROOT" -ffp-contract=off -fno-fast-math)
gl=($(pkg-config --cflags --libs epoxy) -lGLU)
sanitize=-fsanitize=fuzzer,address,undefined

clang++ "${flags[@]}" fuzz/make_seeds.cpp -o "$out/make_seeds"
clang++ "${flags[@]}" fuzz/make_net_seeds.cpp net/codec.cpp -o "$out/make_net_seeds"
clang++ "${flags[@]}" $sanitize fuzz/fuzz_net.cpp net/codec.cpp -o "$out/fuzz_net"
clang++ "${flags[@]}" $sanitize fuzz/fuzz_tga.cpp assets/texture.cpp fuzz/fuzz_support.cpp "${gl[@]}" -o "$out/fuzz_tga"
clang++ "${flags[@]}" $sanitize fuzz/fuzz_bmp.cpp assets/texture.cpp fuzz/fuzz_support.cpp "${gl[@]}" -o "$out/fuzz_bmp"
clang++ "${flags[@]}" $sanitize fuzz/fuzz_ms3d.cpp assets/model.cpp assets/model_draw.cpp assets/texture.cpp shell/vecmath.cpp \
    fuzz/fuzz_support.cpp "${gl[@]}" -o "$out/fuzz_ms3d"

rm -rf "$out/seeds" "$out/corpus"
mkdir -p "$out/seeds/tga" "$out/seeds/bmp" "$out/seeds/ms3d" "$out/seeds/net"
"$out/make_seeds" "$out/seeds"
"$out/make_net_seeds" "$out/seeds/net"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in tga bmp ms3d net; do
    mkdir -p "$out/corpus/$target"
    echo "fuzz_$target: ${seconds} s"
    "$out/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$out/seeds/$target"
done
