/*
 * Reports every lock key as off, whichever indicator is asked for.
 */
#include "platform/desktop/systemlockkeys.h"

bool SystemLockKeyState(UINT)
{
    return false;
}
