#pragma once
// The lock keys' lights, for the status bar's indicator panes.

#include "platform/core/windefs.h"

// Toggle state of Caps Lock, Num Lock and Scroll Lock for the indicator
// ids (ID_INDICATOR_CAPS, _NUM, _SCRL): read from the X keyboard extension
// where there is one, off elsewhere.
bool AfxGetLockKeyState(UINT nIndicatorID);
// Test support: replaces the system's lock states; null restores them.
void AfxSetLockKeyStateHook(bool (*pfn)(UINT nIndicatorID));
