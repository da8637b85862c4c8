#pragma once
// The status bar: a stretching message pane followed by fixed panes whose
// texts come from the string table (the key indicators).

#include "platform/docview/controlbar.h"

#include <vector>

class QLabel;
class QStatusBar;

class CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    // A sizing grip is shown when the parent frame has WS_THICKFRAME.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // Pane 0 (ID_SEPARATOR) stretches; every other pane shows the string of
    // its id and is as wide as it. FALSE when a string is missing.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return int(m_panes.size()); }
    UINT GetItemID(int nIndex) const;
    QString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, const QString& text);
    QStatusBar* GetStatusBarCtrl() const;

    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) override;

protected:
    // WM_SETTEXT from the frame: the text of the message pane.
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Pane
    {
        UINT id;
        QString text; // the string shown while the pane is enabled
        QLabel* label;
    };
    std::vector<Pane> m_panes;
    QLabel* m_pMessage = nullptr; // pane 0 when it is a separator
};
