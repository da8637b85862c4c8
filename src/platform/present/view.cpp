#include "platform/present/view.h"

#include "platform/present/frameobserver.h"
#include "platform/present/viewowner.h"
#include "platform/present/viewpresenter.h"
#include "platform/present/viewsurface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// The widget behind a view: shows the retained surface. Everything else
// goes through the view's event filter.
class ViewWidget : public QWidget
{
public:
    ViewWidget(CView* view, QWidget* parent) : QWidget(parent), m_pView(view)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_pView->GetPresentSurface().Draw(painter, event->region());
        // Part of a view that could not be seen may have come into sight.
        CViewPresenter::MayBeSeen(m_pView);
    }

private:
    CView* m_pView;
};

} // namespace

// The views with a paint pending, in the order they asked: one posted
// request paints them all in one pass, after the ticks that marked them and
// behind whatever was posted before, and their presenters are asked once
// for the whole pass.
class CPaintPass : public QObject
{
public:
    static CPaintPass& Get()
    {
        if (!s_pPass) {
            s_pPass = new CPaintPass;
            s_pPass->setParent(QCoreApplication::instance());
        }
        return *s_pPass;
    }
    // Null once the application has gone.
    static CPaintPass* Existing() { return s_pPass; }
    void Add(CView* view)
    {
        m_queued.push_back(view);
        if (m_bPosted)
            return;
        m_bPosted = true;
        QCoreApplication::postEvent(this, new QEvent(CView::PaintRequestEvent()),
                                    Qt::LowEventPriority);
    }
    void Remove(CView* view)
    {
        std::replace(m_queued.begin(), m_queued.end(), view, static_cast<CView*>(nullptr));
        for (std::vector<CView*>* running : m_running)
            std::replace(running->begin(), running->end(), view, static_cast<CView*>(nullptr));
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != CView::PaintRequestEvent())
            return QObject::event(event);
        m_bPosted = false;
        // Paints asked for during the pass belong to the next one. The lists
        // trade their storage, so a pass allocates nothing.
        std::vector<CView*> running = std::move(m_spare);
        running.swap(m_queued);
        m_running.push_back(&running);
        {
            CViewPresenter::Pass frames;
            for (std::size_t i = 0; i < running.size(); ++i)
                if (CView* view = running[i])
                    view->RunQueuedPaint();
        }
        m_running.pop_back();
        running.clear();
        m_spare = std::move(running);
        return true;
    }

private:
    std::vector<CView*> m_queued, m_spare;
    std::vector<std::vector<CView*>*> m_running; // passes under way, innermost last
    bool m_bPosted = false;
    static inline QPointer<CPaintPass> s_pPass;
};

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QEvent::Type CView::PaintRequestEvent()
{
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

CView::CView() : m_pSurface(std::make_unique<CViewSurface>()) {}

CView::~CView()
{
    if (CPaintPass* pass = m_bPaintPosted ? CPaintPass::Existing() : nullptr)
        pass->Remove(this);
    CViewPresenter::Forget(this);
    if (CFrameObserver* observer = CFrameObserver::Get())
        observer->OnGone(this);
    if (m_pOwner)
        m_pOwner->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

BOOL CView::Create(CWnd* parent, UINT nID, CCreateContext* context)
{
    CREATESTRUCT cs;
    cs.hwndParent = parent;
    cs.style = WS_CHILD | WS_VISIBLE;
    cs.lpCreateParams = context;
    if (!PreCreateWindow(cs))
        return FALSE;
    QWidget* parentWidget = parent ? parent->GetSafeWidget() : nullptr;
    auto* widget = new ViewWidget(this, parentWidget);
    m_pViewWidget = widget;
    Attach(widget);
    SetDlgCtrlID(nID);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    ResizeSurface();
    return TRUE;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra))
        return TRUE;
    return m_pOwner && m_pOwner->OnCmdMsg(nID, nCode, pExtra);
}

void CView::PostNcDestroy()
{
    delete this;
}

void CView::OnWidgetDestroyed()
{
    if (CPaintPass* pass = m_bPaintPosted ? CPaintPass::Existing() : nullptr)
        pass->Remove(this);
    m_bPaintPosted = false;
    m_pViewWidget = nullptr;
    CViewPresenter::Forget(this);
}

void CView::ResizeSurface()
{
    if (!m_pViewWidget || !m_pSurface->Resize(m_pViewWidget->width(), m_pViewWidget->height(),
                                              m_pViewWidget->devicePixelRatioF()))
        return;
    // A new size is repainted completely, erasing first.
    m_rcInvalid = RECT{0, 0, 0, 0};
    InvalidateRect(nullptr, TRUE);
}

void CView::OnInvalidate(const RECT* rect, BOOL bErase)
{
    RECT r{0, 0, LONG(m_pSurface->Width()), LONG(m_pSurface->Height())};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // The invalid area is kept as its bounding rectangle.
    RECT& invalid = m_rcInvalid;
    if (invalid.left >= invalid.right || invalid.top >= invalid.bottom) {
        invalid = r;
    } else {
        invalid.left = std::min(invalid.left, r.left);
        invalid.top = std::min(invalid.top, r.top);
        invalid.right = std::max(invalid.right, r.right);
        invalid.bottom = std::max(invalid.bottom, r.bottom);
    }
    if (bErase)
        m_bErase = true;
    SchedulePaint();
}

bool CView::HasPendingPaint() const
{
    return m_rcInvalid.left < m_rcInvalid.right && m_rcInvalid.top < m_rcInvalid.bottom;
}

void CView::SchedulePaint()
{
    if (m_bPaintPosted || !m_pViewWidget || !HasPendingPaint())
        return;
    m_bPaintPosted = true;
    CPaintPass::Get().Add(this);
}

void CView::RunQueuedPaint()
{
    m_bPaintPosted = false;
    RunPendingPaint();
}

void CView::OnSeen(bool seen)
{
    MergeTimerTicks(!seen);
    if (seen)
        SchedulePaint();
}

bool CView::OnWidgetEvent(QEvent* event)
{
    // A new size, or a screen of another scale, takes a new surface.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ScreenChangeInternal)
        ResizeSurface();
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) {
        CViewPresenter::MayBeSeen(this);
        SchedulePaint();
    }
    return CWnd::OnWidgetEvent(event);
}

void CView::RunPendingPaint()
{
    if (!HasPendingPaint() || !CViewPresenter::MayPaint(this))
        return;
    SendMessage(WM_PAINT);
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::BeginPaint(CPaintDC* dc)
{
    // The server may still be reading the pixels of the last copy.
    m_pSurface->WaitUntilWritable();
    DeviceContextState& state = m_pSurface->State();
    dc->Attach(&state);
    state.SetClip(m_rcInvalid.left, m_rcInvalid.top, m_rcInvalid.right, m_rcInvalid.bottom);
    dc->m_rcPaint = m_rcInvalid;
    dc->m_bErase = m_bErase;
    // Marks made while painting belong to the next paint.
    const bool erase = m_bErase;
    m_rcInvalid = RECT{0, 0, 0, 0};
    m_bErase = false;
    if (CFrameObserver* observer = CFrameObserver::Get())
        observer->OnPainted(this, erase);
    if (erase)
        SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(dc)));
}

void CView::EndPaint(CPaintDC*)
{
    CViewPresenter::RequestFrame(this);
    SchedulePaint();
}

void CView::GetClientRect(LPRECT rect) const
{
    // The view paints in the surface's pixels, which on a scaled screen are
    // not the widget's logical pixels.
    *rect = RECT{0, 0, LONG(m_pSurface->Width()), LONG(m_pSurface->Height())};
}

QWidget* CView::GetPresentWidget() const
{
    return m_pViewWidget;
}

CViewSurface& CView::GetPresentSurface()
{
    return *m_pSurface;
}

const QImage& CView::GetSurfaceImage() const
{
    return m_pSurface->Image();
}

COLORREF CView::GetSurfacePixel(int x, int y) const
{
    const DeviceContextState& s = m_pSurface->State();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height)
        return 0;
    return ColorRefFromPixel(s.bits[y * s.stride + x]);
}

CPaintDC::CPaintDC(CView* view) : m_pView(view)
{
    view->BeginPaint(this);
}

CPaintDC::~CPaintDC()
{
    m_pView->EndPaint(this);
}
