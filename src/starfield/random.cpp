/*
 * Steps one shared 32-bit state and draws from its upper bits.
 */
#include "starfield/random.h"

namespace {
std::uint32_t g_nRandState = 1;
}

int StarRand()
{
    // Unsigned arithmetic wraps on overflow; state 1 becomes 2745024, which gives the draw 41.
    g_nRandState = g_nRandState * 214013u + 2531011u;
    return int((g_nRandState >> 16) & 0x7FFFu);
}

std::uint32_t GetStarRandState()
{
    return g_nRandState;
}

void SetStarRandState(std::uint32_t state)
{
    g_nRandState = state;
}
