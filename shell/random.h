// Random numbers: one sequence per thread, seeded from the time when the thread first draws.
#pragma once

constexpr int kGameRandMax = 32767;

// The next number of this thread's sequence, 0 to kGameRandMax.
int GameRand();

// Restarts this thread's sequence from a fixed seed (tests only need this to repeat a run).
void SeedGameRand(unsigned seed);
