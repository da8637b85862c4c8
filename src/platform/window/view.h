#pragma once
// A view: the client window of a frame that shows a document.
//
// Views paint into a retained surface the size of their client area.
// InvalidateRect only marks; all marks before the next paint merge into one
// paint (erasing if any mark asked), which runs once per turn of the event
// loop. Only the pixels a paint wrote are handed to the screen.

#include "platform/gdi/dc.h"
#include "platform/window/wnd.h"

#include <memory>

class CDocument;
class CDocTemplate;
class CViewOwner;
class CFrameWnd;
class QImage;
class QRegion;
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
class CViewPresenter;

class CView : public CWnd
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

    // The paint cycle.
    void OnInvalidate(const RECT* rect, BOOL bErase) override;
    void RunPendingPaint() override;
    bool OnWidgetEvent(QEvent* event) override;
    void BeginPaint(CPaintDC* dc);
    void EndPaint(CPaintDC* dc);

    // What the view shows, for tests and diagnostics.
    const QImage& GetSurfaceImage() const;
    COLORREF GetSurfacePixel(int x, int y) const;
    unsigned long GetPaintCount() const { return m_nPaints; }
    unsigned long GetEraseCount() const { return m_nErases; }
    // How presentation went: paints shown whole, rectangles handed over otherwise.
    unsigned long GetWholePresentCount() const { return m_nWholePresents; }
    unsigned long GetPresentedRectCount() const { return m_nPresentedRects; }
    // Copies to the screen.
    unsigned long GetPresentCount() const { return m_nPresents; }
    const QRegion& GetLastPresentedRegion() const;
    bool HasPendingPaint() const;
    // Whether anything of the view can be seen: shown, not minimised, its
    // window exposed and not fully obscured, not covered by sibling windows.
    bool CanBeSeen() const;

protected:
    CView();
    void OnPaint();
    void PostNcDestroy() override;
    void OnWidgetDestroyed() override;

    CDocument* m_pDocument = nullptr;

private:
    CViewOwner* m_pOwner = nullptr; // m_pDocument, as far as the view needs it
    friend class CDocument;
    friend class ViewWidget;
    friend class CViewPresenter;
    struct Surface;
    void ResizeSurface(int width, int height);
    void SchedulePaint();
    bool IsCoveredBySiblings() const;
    void RequestCopy();
    void Present();
    // Shows the changed part through shared memory; false where that path is not available.
    bool PresentShared(const QRegion& changed);
    // Brings Qt's copy of the window up to date with what the view has shown
    // through shared memory, before Qt shows any of that copy itself.
    void SyncBackingStore();
    // What of the view is not covered by other widgets of its window.
    QRegion VisibleRegion() const;
    // Something may have come into sight: paint again what is pending.
    void OnMayBeSeen();

    CViewPresenter* m_pPresenter = nullptr;
    bool m_bUnseen = false;

    std::unique_ptr<Surface> m_pSurface;
    unsigned long m_nPaints = 0;
    unsigned long m_nErases = 0;
    unsigned long m_nWholePresents = 0;
    unsigned long m_nPresents = 0;
    unsigned long m_nPresentedRects = 0;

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
