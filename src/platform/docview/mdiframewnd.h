#pragma once
// The multiple-document main frame: star windows live in its client area.

#include "platform/docview/framewnd.h"

#include <QMdiArea>
#include <QPointer>

#include <vector>

class CMDIChildWnd;
class QAction;
class QMainWindow;
class QMenu;
class QMdiSubWindow;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();

    // The active child frame, or null; pbMaximized tells whether it is maximised.
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDICascade();
    void MDITile();
    void MDIIconArrange();
    // Ctrl+F6 and Ctrl+Shift+F6: the next star window comes to the front and the
    // active one goes to the back, or the backmost one comes to the front.
    void MDINext(BOOL bPrevious = FALSE);
    // The star windows from the front one to the backmost, icons included.
    std::vector<QMdiSubWindow*> ZOrder();
    std::vector<CMDIChildWnd*> GetChildFrames() const;

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    // The menu shown while a star window is active comes from its document template.
    void SetActiveMenu(UINT nIDMenu);
    QMdiArea* GetMDIArea() const { return m_pMDIArea; }
    // Called when a child frame appears, is activated or goes away: menu,
    // window list and titles follow.
    void OnMDIChildrenChanged();
    // The same, once the event loop comes back (many requests give one update).
    void PostMDIChildrenChanged();
    // A child frame was just minimised: if it was the active one, the next
    // window that is not minimised takes over (later, outside Qt's change).
    void OnChildMinimized(CMDIChildWnd* pChild);

    void OnIdleUpdate() override;

protected:
    struct WindowListEntry;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnUpdateMenuPopup(QMenu* menu) override;
    void UpdateWindowList();
    QMenu* FindWindowMenu();
    void AddWindowListEntry(QMenu* windowMenu, std::size_t slot, const WindowListEntry& entry);
    // "More Windows...": every star window in a list, the chosen one activated.
    void OnWindowMoreWindows();
    // Where Cascade and Tile lay windows out, once the icons are arranged below it.
    QRect PrepareArrange();
    // Minimised windows in rows along the bottom of the area; the top of the highest row.
    int ArrangeIcons(const QRect& area);
    void OnWindowNew();
    void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    BOOL OnMDIWindowCmd(UINT nID);
    // The MDI client's keys for the next and the previous window.
    void InstallMDINextKeys(QMainWindow* mainWindow);

    QPointer<QMdiArea> m_pMDIArea;
    std::vector<QAction*> m_windowListActions;                // the separator, then the entries
    std::vector<QPointer<QMdiSubWindow>> m_windowListTargets; // per entry
    // Activated, or sent back by Ctrl+F6: the order in which the next and
    // the previous window are found, front first. Qt's stacking order
    // leaves icons out of turn.
    void BringToTop(QMdiSubWindow* sub);
    std::vector<QPointer<QMdiSubWindow>> m_zOrder;
    // The active window as the last change left it: when it goes away, the
    // next one takes its state.
    QPointer<QMdiSubWindow> m_pLastActive;
    bool m_bHadActive = false;
    bool m_bLastActiveMaximized = false;
    bool m_bInChildrenChanged = false;
    bool m_bChildrenChangedPosted = false;

    DECLARE_MESSAGE_MAP()
};
