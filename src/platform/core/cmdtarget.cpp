/*
 * Looks up handlers in the static message maps and runs them for commands and for the state of
 * menu items and buttons. CCmdUI::DoUpdate sends an update request through OnCmdMsg and, when
 * asked to, probes with CN_COMMAND whether the command has a handler at all if nothing settled the
 * enabled state.
 */
#include "platform/core/cmdtarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, int code, UINT id)
{
    // Derived maps come first, so the nearest class's entry wins; the root map's null base ends
    // the walk.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID)
                return e;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, nCode, nID);
    if (!e)
        return FALSE;
    if (nCode == CN_COMMAND && pExtra) {
        // Only asked whether somebody handles it.
        static_cast<AFX_CMDHANDLERINFO*>(pExtra)->pTarget = this;
        return TRUE;
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* cmdUI = static_cast<CCmdUI*>(pExtra);
        // Cleared before the handler runs, so FALSE comes back from here only if it calls
        // ContinueRouting.
        cmdUI->m_bContinueRouting = false;
        e->pfn(this, nID, reinterpret_cast<LPARAM>(cmdUI));
        return !cmdUI->m_bContinueRouting;
    }
    e->pfn(this, nID, 0);
    return TRUE;
}

void CCmdUI::Enable(BOOL)
{
    // An override must set this flag too, or DoUpdate's fallback overwrites its choice.
    m_bEnableChanged = true;
}
void CCmdUI::SetCheck(int) {}
void CCmdUI::SetText(const char*) {}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHandler)
{
    m_bEnableChanged = false;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        const BOOL hasHandler = target->OnCmdMsg(m_nID, CN_COMMAND, &info);
        Enable(hasHandler);
    }
    return handled;
}
