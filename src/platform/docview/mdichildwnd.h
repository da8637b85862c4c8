#pragma once
// A document child frame inside the multiple-document frame.

#include "platform/docview/framewnd.h"

#include <QPoint>

class CMDIFrameWnd;
class QMdiSubWindow;

class CMDIChildWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    CMDIChildWnd();

    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW |
                                          FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The window number shown after the document title (":2"); 0 for none.
    int m_nWindow = 0;

    bool OnWidgetEvent(QEvent* event) override;

protected:
    void OnWidgetDestroyed() override;
    // The status-bar prompts of the window's own menu.
    void ConnectSystemMenuPrompts(QMdiSubWindow* sub);
    // Double-clicks on the caption, and dragging an icon; true when taken.
    bool OnCaptionMouse(QEvent* event);
    QPointer<QWidget> m_pMDIFrameWidget;
    bool m_bIconPressed = false;
    bool m_bDraggingIcon = false;
    QPoint m_ptIconPress;
    QPoint m_ptIconStart;
    DECLARE_MESSAGE_MAP()
};
