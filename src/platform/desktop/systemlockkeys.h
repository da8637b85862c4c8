#pragma once
// The lock keys' states as the system keeps them: from the X keyboard
// extension on X11 (x11/), off where the build has no such source (portable/).

#include "platform/core/windefs.h"

bool SystemLockKeyState(UINT nIndicatorID);
