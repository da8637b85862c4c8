#pragma once
// Frame windows: a window with a menu, control bars and a client area that
// routes commands to its active view. Implemented in framewnd.cpp (life cycle
// and routing), framewnddocking.cpp (control bars) and framewndmenus.cpp
// (menus and accelerators).

#include "platform/present/view.h"

#include <QStringList>
#include <map>
#include <vector>

class CControlBar;
class QMenu;
class CDocument;
class CDocTemplate;
class QMainWindow;

class CFrameWnd : public CWnd
{
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window from the resource set nIDResource (menu, icon,
    // accelerators, title string). Returns FALSE when it cannot be created;
    // the frame object has then deleted itself.
    virtual BOOL LoadFrame(UINT nIDResource,
                           DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // Sends the initial update to the frame's views and shows the frame.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);

    virtual CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }

    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void SetTitle(const QString& title) { m_strTitle = title; }
    // Shows a new window title (only when it differs from the one shown).
    void SetFrameTitle(const QString& title);
    const QString& GetTitle() const { return m_strTitle; }

    // Control bars and docking.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    CControlBar* GetControlBar(UINT nID);
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);

    int GetControlBarCount() const { return int(m_listControlBars.size()); }
    // A bar just created stands in a row of its own on the side of its alignment.
    void PlaceNewControlBar(CControlBar* pBar);

    // Prompts in the status bar: this frame's, or its main window's.
    void SetMessageText(const QString& text);
    void SetMessageText(UINT nID);
    // The bar that shows prompts: the frame's status bar, else its top frame's.
    CControlBar* GetMessageBar();

    // The window style the frame was created with (after PreCreateWindow).
    DWORD GetStyle() const { return m_dwStyle; }
    UINT GetResourceID() const { return m_nIDResource; }
    // The main window widget of a top-level frame; null for child frames.
    QMainWindow* GetMainWindowWidget() const;
    // The menu bar's popups of menu resource nIDMenu, built on first use.
    const std::vector<QMenu*>& GetMenuPopups(UINT nIDMenu);
    UINT GetShownMenu() const { return m_nMenuShown; }

    // Files dropped on the main window: activates it, then opens each in order.
    virtual void OnDropFiles(const QStringList& paths);
    bool OnWidgetEvent(QEvent* event) override;

    // Runs update-UI for menu bar and toolbars now.
    virtual void OnUpdateCmdUI();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The update-UI the event loop runs when it goes idle after input.
    virtual void OnIdleUpdate();

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnAddControlBar(WPARAM wParam, LPARAM lParam);
    LRESULT OnRemoveControlBar(WPARAM wParam, LPARAM lParam);
    void OnWidgetDestroyed() override;
    // Shows menu nIDMenu in the menu bar (top-level frames).
    void ShowMenu(UINT nIDMenu);
    // Makes the accelerator table nIDResource the program's shortcut keys.
    void LoadAccelerators(UINT nIDResource);
    // Update-UI of one popup's items, before it opens.
    virtual void OnUpdateMenuPopup(QMenu* menu);
    // Creates the window: PreCreateWindow, the widget, WM_CREATE.
    BOOL CreateFrameWidget(QWidget* widget, CREATESTRUCT& cs);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnViewToolbar() { OnBarCheck(ID_VIEW_TOOLBAR); }
    void OnViewStatusBar() { OnBarCheck(ID_VIEW_STATUS_BAR); }
    void PostNcDestroy() override;

    UINT m_nIDResource = 0;
    QString m_strTitle;
    QString m_strShownTitle;
    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_listControlBars;
    DWORD m_dwStyle = 0;
    QPointer<QWidget> m_pViewActiveWidget;
    std::map<UINT, std::vector<QMenu*>> m_menus;
    UINT m_nMenuShown = 0;
    QObject* m_pIdleHook = nullptr;
    // Context of every Qt connection that calls into this object: deleted
    // with the window, so no signal reaches a frame that has gone.
    QObject* ConnectionContext();
    QObject* m_pConnections = nullptr;
    bool m_bInitialUpdateDone = false;

    friend class FrameIdleHook;

    DECLARE_MESSAGE_MAP()
};
