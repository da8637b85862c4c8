/*
 * Defines the six shared display switches and puts them back to kStartSwitches; ResetStarfield
 * also sets the random sequence to state 1, so stars made afterwards repeat the same draws.
 */
#include "starfield/switches.h"

#include "starfield/random.h"

bool g_bReverse = kStartSwitches.bReverse;
bool g_bVertical = kStartSwitches.bVertical;
bool g_bRed = kStartSwitches.bRed;
bool g_bGreen = kStartSwitches.bGreen;
bool g_bBlue = kStartSwitches.bBlue;
bool g_bSmooth = kStartSwitches.bSmooth;

void ResetSwitches()
{
    g_bReverse = kStartSwitches.bReverse;
    g_bVertical = kStartSwitches.bVertical;
    g_bRed = kStartSwitches.bRed;
    g_bGreen = kStartSwitches.bGreen;
    g_bBlue = kStartSwitches.bBlue;
    g_bSmooth = kStartSwitches.bSmooth;
}

void ResetStarfield()
{
    ResetSwitches();
    SetStarRandState(1);
}
