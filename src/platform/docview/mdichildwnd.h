#pragma once
// A document child frame inside the multiple-document frame.

#include "platform/docview/framewnd.h"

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
    QPointer<QWidget> m_pMDIFrameWidget;
    DECLARE_MESSAGE_MAP()
};
