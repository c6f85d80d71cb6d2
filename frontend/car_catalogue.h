// The car catalogue of a fresh game: one table for the game (a career built without a shipped
// file) and for the data generator (the shipped career.inf), so the two never drift apart.
#pragma once

#include <cstdint>

// The catalogue's constant words, by model; package and reserved are not listed.
struct CatalogueEntry {
    float acceleration, topSpeed, handling;
    int32_t scoop, compressor, spoiler, bodyKit, lights, wheels, decals2, decals1;
    float red, green, blue;
    int32_t neon;
};

inline constexpr int kCatalogueModelCount = 18;

inline constexpr CatalogueEntry kCatalogue[kCatalogueModelCount] = {
    {0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 2, 7, 7, 32, 0.0f, 0.0f, 0.558f, 0},
    {0.5f, 0.55f, 0.6f, 4, 2, 0, 2, 3, 2, 42, 26, 0.558f, 0.0f, 0.0f, 1},
    {0.5f, 0.6f, 0.5f, 5, 0, 1, 2, 3, 3, 3, 6, 0.186f, 0.186f, 0.186f, 2},
    {0.6f, 0.55f, 0.55f, 1, 4, 5, 1, 2, 7, 69, 60, 0.372f, 0.123f, 0.0f, 3},
    {0.55f, 0.6f, 0.65f, 3, 0, 4, 0, 2, 4, 16, 5, 0.496f, 0.744f, 0.0f, 4},
    {0.65f, 0.65f, 0.55f, 4, 0, 3, 0, 0, 6, 36, 41, 0.93f, 0.619f, 0.0f, 5},
    {0.65f, 0.6f, 0.65f, 3, 5, 2, 2, 1, 7, 19, 27, 0.186f, 0.0f, 0.186f, 6},
    {0.58f, 0.68f, 0.68f, 1, 0, 2, 0, 1, 6, 59, 53, 0.62f, 0.186f, 0.0f, 7},
    {0.7f, 0.58f, 0.65f, 5, 0, 1, 1, 2, 7, 56, 66, 0.0f, 0.124f, 0.186f, 8},
    {0.65f, 0.7f, 0.68f, 2, 1, 5, 2, 3, 7, 49, 74, 0.186f, 0.186f, 0.0f, 9},
    {0.72f, 0.68f, 0.6f, 2, 0, 1, 2, 1, 1, 107, 97, 0.0f, 0.496f, 0.744f, 10},
    {0.68f, 0.7f, 0.75f, 1, 2, 4, 2, 3, 2, 109, 108, 0.0f, 0.62f, 0.186f, 11},
    {0.7f, 0.7f, 0.6f, 5, 4, 5, 3, 0, 3, 17, 113, 0.223f, 0.223f, 0.223f, 12},
    {0.72f, 0.68f, 0.65f, 2, 2, 3, 3, 3, 6, 112, 57, 0.0f, 0.372f, 0.123f, 13},
    {0.65f, 0.75f, 0.7f, 2, 2, 2, 3, 2, 0, 111, 50, 0.929f, 0.929f, 0.929f, 14},
    {0.68f, 0.73f, 0.75f, 0, 5, 1, 3, 2, 2, 117, 71, 0.0f, 0.372f, 0.247f, 15},
    {0.75f, 0.7f, 0.73f, 4, 1, 4, 3, 2, 7, 115, 120, 0.37f, 0.37f, 0.37f, 16},
    {0.7f, 0.75f, 0.75f, 4, 2, 1, 3, 3, 4, 116, 115, 0.186f, 0.0f, 0.0f, 17},
};
