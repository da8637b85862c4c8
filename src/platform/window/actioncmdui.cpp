#include "platform/window/actioncmdui.h"

#include <QAction>

CActionCmdUI::CActionCmdUI(QAction* action, bool bToolButton)
    : m_pAction(action), m_bToolButton(bToolButton)
{
}

void CActionCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    if (m_pAction->isEnabled() != bool(bOn))
        m_pAction->setEnabled(bOn);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    const bool on = nCheck != 0;
    if (on) {
        if (!m_pAction->isCheckable())
            m_pAction->setCheckable(true);
        if (!m_pAction->isChecked())
            m_pAction->setChecked(true);
    } else if (m_bToolButton) {
        // A button that can be checked stays a toggle, checked or not, so a
        // screen reader meets one kind of control.
        if (!m_pAction->isCheckable())
            m_pAction->setCheckable(true);
        if (m_pAction->isChecked())
            m_pAction->setChecked(false);
    } else if (m_pAction->isCheckable()) {
        m_pAction->setChecked(false);
        m_pAction->setCheckable(false);
    }
}

void CActionCmdUI::SetText(const char* text)
{
    CCmdUI::SetText(text);
    // Toolbar buttons show pictures only; their text is the tool tip's business.
    if (!m_bToolButton && text)
        m_pAction->setText(QString::fromUtf8(text));
}
