// Per-thread random sequences.
#include "shell/random.h"

#include <chrono>
#include <random>

namespace {

// Gives each thread its own generator, seeded from the system clock on first use; GameRand reduces
// its output modulo 32768, SeedGameRand restarts it.
std::minstd_rand& ThreadGenerator()
{
    thread_local std::minstd_rand generator(static_cast<unsigned>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return generator;
}

}  // namespace

int GameRand()
{
    return static_cast<int>(ThreadGenerator()() % (kGameRandMax + 1u));
}

void SeedGameRand(unsigned seed)
{
    ThreadGenerator().seed(seed);
}
