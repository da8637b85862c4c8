#pragma once
// The one random sequence that every star of every window draws from. It
// follows the C run-time rand rule of the original platform, unseeded, so
// each run shows the same stars.

#include <cstdint>

constexpr int STAR_RAND_MAX = 32767;

// Returns the next draw, 0..STAR_RAND_MAX.
int StarRand();

// The generator's state (1 at start), read and set to replay a sequence.
std::uint32_t GetStarRandState();
void SetStarRandState(std::uint32_t state);
