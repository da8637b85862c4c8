#pragma once
// Update-UI state of a menu item or toolbar button that is a QAction.

#include "platform/core/cmdtarget.h"

class QAction;

class CActionCmdUI : public CCmdUI
{
public:
    explicit CActionCmdUI(QAction* action, bool bToolButton = false);

    void Enable(BOOL bOn = TRUE) override;
    // Menu items are checkable only while checked, so unchecked items show
    // no box; a toolbar button once given a check state keeps being a
    // toggle, pressed while checked.
    void SetCheck(int nCheck = 1) override;
    void SetText(const char* text) override;

private:
    QAction* m_pAction;
    bool m_bToolButton;
};
