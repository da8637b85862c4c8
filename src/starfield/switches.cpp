#include "starfield/switches.h"

#include "starfield/random.h"

bool g_bReverse = false;
bool g_bVertical = false;
bool g_bRed = false;
bool g_bGreen = false;
bool g_bBlue = true;
bool g_bSmooth = true;

void ResetSwitches()
{
    g_bReverse = false;
    g_bVertical = false;
    g_bRed = false;
    g_bGreen = false;
    g_bBlue = true;
    g_bSmooth = true;
}

void ResetStarfield()
{
    ResetSwitches();
    SetStarRandState(1);
}
