/*
 * Answers lock-key queries from one process-wide hook while it is set, and otherwise from
 * SystemLockKeyState.
 */
#include "platform/desktop/lockkeys.h"

#include "platform/desktop/systemlockkeys.h"

namespace {

bool (*g_pfnLockKeyHook)(UINT) = nullptr;

} // namespace

bool AfxGetLockKeyState(UINT nIndicatorID)
{
    if (g_pfnLockKeyHook)
        return g_pfnLockKeyHook(nIndicatorID);
    return SystemLockKeyState(nIndicatorID);
}

void AfxSetLockKeyStateHook(bool (*pfn)(UINT))
{
    g_pfnLockKeyHook = pfn;
}
