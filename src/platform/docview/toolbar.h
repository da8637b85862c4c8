#pragma once
// A toolbar: a row of picture buttons that send commands to the frame.
// Built on a QToolBar of the frame's main window.

#include "platform/docview/controlbar.h"

#include <QPointer>
#include <QRect>

#include <memory>
#include <vector>

class CDockContext;
class CMiniDockFrame;
class QAction;
class QToolBar;
class QToolButton;

class CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    // The given style becomes the bar style. FALSE when the parent is not a frame.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    // Buttons from the layout record and the picture strip of this id;
    // FALSE when either is missing or does not fit the other.
    BOOL LoadToolBar(UINT nIDResource);

    void SetBarStyle(DWORD dwStyle) override;
    void EnableDocking(DWORD dwDockStyle) override;
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHandler) override;

    // Buttons and separators in order; command id 0 for a separator.
    int GetCount() const { return int(m_items.size()); }
    UINT GetItemID(int nIndex) const;
    QAction* GetItemAction(int nIndex) const;
    QToolButton* GetItemButton(int nIndex) const;
    QToolBar* GetToolBarCtrl() const;

    // Whether the bar floats in its own small frame.
    BOOL IsFloating() const;
    // Shows or hides the small frame of a floating bar (not the bar itself).
    void ShowFloatingFrame(BOOL bShow);

    // Test support: what hovering the button at nIndex shows, as the
    // pointer entering and leaving it would.
    void SimulateHover(int nIndex, bool bEnter);

    // Where a drag lands: docked on a side with the outline's rectangle
    // (screen coordinates), or floating with its small frame's top left there.
    void DockAt(UINT nDockBarID, const QRect& rect);
    void FloatAt(const QPoint& frameTopLeft);

private:
    friend class ToolButtonWatcher;
    friend class CDockContext;
    void OnButtonHover(UINT nID, bool bEnter);
    bool ToolTipsWanted() const { return (m_dwStyle & CBRS_TOOLTIPS) != 0; }
    void ApplyToolTips();

    struct Item
    {
        UINT id;
        QAction* action; // the button, or the separator's widget action
    };
    std::vector<Item> m_items;
    QObject* m_pWatcher = nullptr;

    // Floating, in toolbarfloating.cpp: a drag by the grip or the floating
    // caption (CDockContext) docks the bar on a side or floats it in a
    // small frame of ours, and a double-click on that frame's caption docks
    // it again where it was before it floated.
    void RememberDockedPlace();
    void DockBack();
    std::unique_ptr<CDockContext> m_pDockContext;
    QPointer<CMiniDockFrame> m_pMiniFrame;
    QRect m_rectDocked;
    UINT m_nDockBarDocked = 0;
};
