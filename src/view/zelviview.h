#pragma once
// The star view: the client window of every star window. It owns its star
// field, the period of its animation timer and its pause flag; the display
// switches are shared by all views.

#include "platform/present/view.h"
#include "starfield/star.h"

#include <memory>

constexpr UINT STAR_TIMER_ID = 1;
constexpr LPARAM HINT_DOC_CLOSING = 100000;
// A new view's stars and timer period (ms).
constexpr UINT NEW_VIEW_STARS = 500;
constexpr int NEW_VIEW_INTERVAL = 200;
// The periods that Smooth sets as it turns the switch on and off.
constexpr int SMOOTH_ON_INTERVAL = 50;
constexpr int SMOOTH_OFF_INTERVAL = 200;

class CZelviView : public CView
{
protected:
    CZelviView();
    DECLARE_DYNCREATE(CZelviView)

public:
    CStar* m_pStars = nullptr;
    UINT m_nStars = 0;
    int m_nInterval = 0;
    bool m_bPaused = false;

    ~CZelviView() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;

    // Replaces every star by a new one, nStars of them, after m_nStars has
    // been set. When the array cannot be had the view is left without stars.
    void ReplaceStars();

    // Test support: the allocation of star arrays, to simulate a failure.
    static CStar* (*s_pfnAllocateStars)(UINT count);

    // Commands of the Stars menu and the second toolbar.
    void OnStarsReverse();
    void OnUpdateStarsReverse(CCmdUI* pCmdUI);
    void OnColorNone();
    void OnUpdateColorNone(CCmdUI* pCmdUI);
    void OnColorRed();
    void OnUpdateColorRed(CCmdUI* pCmdUI);
    void OnColorGreen();
    void OnUpdateColorGreen(CCmdUI* pCmdUI);
    void OnColorBlue();
    void OnUpdateColorBlue(CCmdUI* pCmdUI);
    void OnStarsDensity();
    void OnStarsPause();
    void OnUpdateStarsPause(CCmdUI* pCmdUI);
    void OnStarsVelocity();
    void OnStarsSmooth();
    void OnUpdateStarsSmooth(CCmdUI* pCmdUI);
    void OnStarsVertical();
    void OnUpdateStarsVertical(CCmdUI* pCmdUI);
    void OnRestartHorizontal();
    void OnRestartVertical();

protected:
    void OnTimer(UINT nIDEvent);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDblClk(UINT nFlags, CPoint point);

private:
    struct DrawTiming;

    void Repaint() { InvalidateRect(nullptr, TRUE); }
    void SetOnlyColor(bool red, bool green, bool blue);
    void TimedDraw(CDC* pDC, const CRect& rect);

    // Step times, kept only while the zelvi.view.timing debug messages are on.
    std::unique_ptr<DrawTiming> m_pDrawTiming;

    DECLARE_MESSAGE_MAP()
};
