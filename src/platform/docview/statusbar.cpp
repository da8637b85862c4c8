/*
 * Runs the frame's status bar as a row of labels, one for each entry of m_panes. Create makes the
 * Qt status bar, and SetIndicators then builds the panes from an array of string IDs. After that,
 * OnUpdateCmdUI asks the command target about each indicator and shows or blanks its string, while
 * prompts reach pane 0 as WM_SETTEXT. All text goes through SetPaneText.
 */
#include "platform/docview/statusbar.h"

#include "platform/docview/framewnd.h"
#include "platform/resources/resources.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// Shows a pane's string while enabled and nothing otherwise, like the
// platform's indicator panes.
class PaneCmdUI : public CCmdUI
{
public:
    PaneCmdUI(CStatusBar* bar, int index) : m_pBar(bar), m_nPane(index) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_bOn = bOn;
    }
    void SetText(const char* text) override
    {
        CCmdUI::SetText(text);
        m_pBar->SetPaneText(m_nPane, QString::fromUtf8(text ? text : ""));
    }
    // Starts true, so a pane that no handler enables or disables counts as on.
    bool m_bOn = true;

private:
    CStatusBar* m_pBar;
    int m_nPane;
};

} // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

QStatusBar* CStatusBar::GetStatusBarCtrl() const
{
    return qobject_cast<QStatusBar*>(GetSafeWidget());
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    QMainWindow* mainWindow = frame ? frame->GetMainWindowWidget() : nullptr;
    // A second Create fails here, as does a parent that is no CFrameWnd or has no main window.
    if (!mainWindow || IsWindow())
        return FALSE;
    auto* statusBar = new QStatusBar(mainWindow);
    statusBar->setSizeGripEnabled((frame->GetStyle() & WS_THICKFRAME) != 0);
    // Qt's own temporary messages would cover the panes; prompts go to pane 0.
    mainWindow->setStatusBar(statusBar);
    AttachToFrame(pParentWnd, statusBar, dwStyle, nID);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* statusBar = GetStatusBarCtrl();
    if (!statusBar || (nIDCount > 0 && !lpIDArray) || nIDCount < 0)
        return FALSE;
    // All strings are loaded before anything is changed, so an unknown ID returns FALSE with the
    // old panes intact. A count of 0 is valid and removes them all.
    std::vector<Pane> panes;
    for (int i = 0; i < nIDCount; ++i) {
        const UINT id = lpIDArray[i];
        QString text;
        if (id != ID_SEPARATOR && !AfxLoadString(id, text))
            return FALSE;
        panes.push_back({id, text, nullptr});
    }
    for (const Pane& pane : m_panes)
        delete pane.label;
    // It pointed to one of the labels just deleted, and the new array may have no message pane.
    m_pMessage = nullptr;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        Pane& pane = panes[i];
        auto* label = new QLabel(statusBar);
        pane.label = label;
        if (i == 0 && pane.id == ID_SEPARATOR) {
            // The message pane: no border, takes the free width.
            label->setFrameShape(QFrame::NoFrame);
            // Without this a long prompt would set the label's minimum width, and with it that of
            // the main window.
            label->setMinimumWidth(1);
            statusBar->addWidget(label, 1);
            m_pMessage = label;
            continue;
        }
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Fixed at the width of the full string, so that neighbours stay in place when the pane is
        // blanked. A text of 30 pixels with a frame of 1 gives 30 + 2 + 6 = 38.
        const int width =
            label->fontMetrics().horizontalAdvance(pane.text) + 2 * label->frameWidth() + 2 * 3;
        label->setFixedWidth(width);
        label->setText(pane.text);
        statusBar->addPermanentWidget(label);
    }
    m_panes = std::move(panes);
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[std::size_t(nIndex)].id : 0;
}

QString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return QString();
    return m_panes[std::size_t(nIndex)].label->text();
}

BOOL CStatusBar::SetPaneText(int nIndex, const QString& text)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    QLabel* label = m_panes[std::size_t(nIndex)].label;
    // Every update pass comes through here, mostly with the text already shown, so the label is
    // left alone then.
    if (label->text() != text)
        label->setText(text);
    return TRUE;
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // lParam must point to a QString, not to characters as in the platform's own message; null
    // gives 0.
    const auto* text = reinterpret_cast<const QString*>(lParam);
    return text && SetPaneText(0, *text);
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL)
{
    if (!pTarget)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& pane = m_panes[std::size_t(i)];
        // The message pane has no command behind it, and an update would wipe the prompt.
        if (pane.id == ID_SEPARATOR)
            continue;
        PaneCmdUI state(this, i);
        state.m_nID = pane.id;
        state.m_nIndex = UINT(i);
        // Panes nobody answers for keep their text.
        state.DoUpdate(pTarget, FALSE);
        // The string comes from m_panes, not from the label, which may be blank from an earlier
        // pass.
        SetPaneText(i, state.m_bOn ? pane.text : QString());
    }
}
