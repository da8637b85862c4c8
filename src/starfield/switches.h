#pragma once
// Display switches shared by every star window: a change reaches all views
// at their next paint.

extern bool g_bReverse;  // move toward the left or top edge
extern bool g_bVertical; // move along the vertical axis
extern bool g_bRed;      // red channel of every star pixel at full
extern bool g_bGreen;    // green channel at full
extern bool g_bBlue;     // blue channel at full
extern bool g_bSmooth;   // steps of 0 or 1 pixel instead of the speed

static_assert(sizeof(bool) == 1, "the switches are one byte each");

// The six switches as a run starts: blue stars in smooth steps, moving right.
struct StarSwitches
{
    bool bReverse;
    bool bVertical;
    bool bRed;
    bool bGreen;
    bool bBlue;
    bool bSmooth;
};
inline constexpr StarSwitches kStartSwitches{false, false, false, false, true, true};

// Puts the six switches back to their start values.
void ResetSwitches();
// Start values for the switches and the random sequence: the field as a
// fresh run begins it.
void ResetStarfield();
