#pragma once
// A view: the client window of a frame that shows a document.
//
// Views paint into a retained surface the size of their client area.
// InvalidateRect only marks; all marks before the next paint merge into one
// paint (erasing if any mark asked), which runs once per turn of the event
// loop. Once painted, the view asks its window's presenter for a frame,
// which copies only the pixels the paints wrote.

#include "platform/gdi/dc.h"
#include "platform/present/presentable.h"
#include "platform/window/wnd.h"

#include <QEvent>

#include <memory>

class CDocument;
class CDocTemplate;
class CViewOwner;
class CFrameWnd;
class QImage;
class CView;

struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CViewOwner* m_pCurrentDoc = nullptr; // the document the new view shows
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CPaintDC;
class CViewSurface;

class CView : public CWnd, public CPresentable
{
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // Creates the view's window inside the parent (a frame) for the
    // document of the context.
    BOOL Create(CWnd* parent, UINT nID, CCreateContext* context);

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnPrepareDC(CDC*) {}
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // The surface's size: the surface pixels the view holds.
    void GetClientRect(LPRECT rect) const override;

    // The paint cycle.
    void OnInvalidate(const RECT* rect, BOOL bErase) override;
    void RunPendingPaint() override;
    bool OnWidgetEvent(QEvent* event) override;
    void BeginPaint(CPaintDC* dc);
    void EndPaint(CPaintDC* dc);
    bool HasPendingPaint() const;

    // What the view shows.
    const QImage& GetSurfaceImage() const;
    COLORREF GetSurfacePixel(int x, int y) const;

    // The event posted to paint what views have pending, all in one pass:
    // it follows the views' own ticks, not the user.
    static QEvent::Type PaintRequestEvent();

    // How the presenter reaches the view.
    QWidget* GetPresentWidget() const override;
    CViewSurface& GetPresentSurface() override;
    void OnSeen(bool seen) override;

protected:
    CView();
    void OnPaint();
    void PostNcDestroy() override;
    void OnWidgetDestroyed() override;

    CDocument* m_pDocument = nullptr;

private:
    CViewOwner* m_pOwner = nullptr; // m_pDocument, as far as the view needs it
    friend class CDocument;
    friend class CPaintPass;
    void ResizeSurface();
    void SchedulePaint();
    void RunQueuedPaint();

    std::unique_ptr<CViewSurface> m_pSurface;
    QWidget* m_pViewWidget = nullptr;
    RECT m_rcInvalid{0, 0, 0, 0};
    bool m_bErase = false;
    bool m_bPaintPosted = false;

    DECLARE_MESSAGE_MAP()
};

// The device context of one paint: clipped to the invalid area, erased
// first when a mark asked for it.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CView* view);
    ~CPaintDC() override;

    BOOL m_bErase = FALSE;
    RECT m_rcPaint{0, 0, 0, 0};

private:
    CView* m_pView;
};
