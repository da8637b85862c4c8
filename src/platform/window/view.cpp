#include "platform/window/view.h"

#include "platform/gdi/memorysurface.h"
#include "platform/gdi/tileregion.h"
#include "platform/window/shmpixmap.h"
#include "platform/window/viewowner.h"
#include "platform/window/viewpresenter.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

QEvent::Type PaintRequestEvent()
{
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

// The rectangle list never grows during a frame: past this many, the whole
// view is shown.
constexpr std::size_t kMaxPresentRects = 1024;

// Sibling windows above a view that are looked at one by one.
constexpr std::size_t kMaxCovers = 16;

// Whether the rectangles cover all of r, with no allocation: the cells of
// the grid their edges make are tested one by one.
bool RectsCover(const QRect& r, const QRect* rects, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (rects[i].contains(r))
            return true;
    int xs[2 * kMaxCovers + 2], ys[2 * kMaxCovers + 2];
    std::size_t nx = 0, ny = 0;
    xs[nx++] = r.left();
    xs[nx++] = r.right() + 1;
    ys[ny++] = r.top();
    ys[ny++] = r.bottom() + 1;
    for (std::size_t i = 0; i < n; ++i) {
        const QRect c = rects[i] & r;
        if (c.isEmpty())
            continue;
        xs[nx++] = c.left();
        xs[nx++] = c.right() + 1;
        ys[ny++] = c.top();
        ys[ny++] = c.bottom() + 1;
    }
    std::sort(xs, xs + nx);
    std::sort(ys, ys + ny);
    for (std::size_t iy = 0; iy + 1 < ny; ++iy) {
        if (ys[iy] == ys[iy + 1])
            continue;
        for (std::size_t ix = 0; ix + 1 < nx; ++ix) {
            if (xs[ix] == xs[ix + 1])
                continue;
            const QPoint cell(xs[ix], ys[iy]);
            bool covered = false;
            for (std::size_t i = 0; i < n && !covered; ++i)
                covered = rects[i].contains(cell);
            if (!covered)
                return false;
        }
    }
    return true;
}

// Calls cover(rect) for every rectangle that a widget stacked above child
// in its parent covers, in the parent's coordinates (a window's mask, its
// frame's rounded corners, is what it covers); stops when cover returns
// false. Painting and the copy to the screen both go by this one rule.
template <class Cover> bool ForEachCoverAbove(const QWidget* child, Cover&& cover)
{
    const QWidget* parent = child->parentWidget();
    bool above = false;
    for (const QObject* o : parent->children()) {
        if (o == child) {
            above = true;
            continue;
        }
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!above || !w || w->isWindow() || !w->isVisible())
            continue;
        const QRegion mask = w->mask();
        if (mask.isEmpty()) {
            if (!cover(w->geometry()))
                return false;
            continue;
        }
        for (const QRect& m : mask)
            if (!cover(m.translated(w->pos())))
                return false;
    }
    return true;
}

} // namespace

// The widget behind a view: shows the retained surface and reports size
// changes. Everything else goes through the view's event filter.
class ViewWidget : public QWidget
{
public:
    ViewWidget(CView* view, QWidget* parent) : QWidget(parent), m_pView(view)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::ClickFocus);
    }
    void Forget() { m_pView = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent*) override
    {
        if (m_pView)
            m_pView->ResizeSurface(width(), height());
    }

private:
    CView* m_pView;
};

struct CView::Surface
{
    DeviceContextState& State() { return pixels->State(); }
    const DeviceContextState& State() const { return pixels->State(); }

    // What the view shows, with its dirty-tile map; the image wraps its
    // pixels. Where the display takes it, the memory is shared with the X
    // server (shm), which then copies it to the screen itself; it is
    // declared first so that it outlives the surface over it.
    CShmPixmap shm;
    std::unique_ptr<CMemorySurface> pixels = std::make_unique<CMemorySurface>(0, 0, true);
    QImage image;
    // Made once: presenting a frame allocates nothing here.
    std::vector<TileRect> bands = std::vector<TileRect>(kMaxPresentRects);
    std::vector<QRect> rects = std::vector<QRect>(kMaxPresentRects);
    QRegion lastPresented;
    // Bounds what the shared-memory copies have shown that Qt's copy of the
    // window does not hold yet, in view coordinates. Writing more than that
    // from the surface does no harm, so a rectangle serves, and keeping it
    // costs nothing per frame.
    QRect staleInStore;
    RECT invalid{0, 0, 0, 0};
    bool erase = false;
    bool paintPosted = false;
    ViewWidget* widget = nullptr;
};

void ViewWidget::paintEvent(QPaintEvent* event)
{
    if (!m_pView || !m_pView->m_pSurface)
        return;
    const QImage& image = m_pView->m_pSurface->image;
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawImage(r, image, r);
    // Part of a view that could not be seen has come into sight.
    if (m_pView->m_bUnseen)
        m_pView->OnMayBeSeen();
}

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() : m_pSurface(std::make_unique<Surface>()) {}

CView::~CView()
{
    if (m_pPresenter)
        m_pPresenter->Forget(this);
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
    m_pSurface->widget = widget;
    Attach(widget);
    SetDlgCtrlID(nID);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    ResizeSurface(widget->width(), widget->height());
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
    // The view must live on the heap, and nothing may touch it after this.
    delete this;
}

void CView::OnWidgetDestroyed()
{
    m_pSurface->widget = nullptr;
    if (m_pPresenter)
        m_pPresenter->Forget(this);
    m_pPresenter = nullptr;
}

void CView::ResizeSurface(int width, int height)
{
    Surface& s = *m_pSurface;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (s.pixels->Width() == width && s.pixels->Height() == height)
        return;
    // The image and the surface are let go first: they point into the old
    // pixels. A surface whose memory cannot be had is empty, and the view
    // shows nothing new.
    s.image = QImage();
    s.pixels.reset();
    if (s.shm.IsValid())
        s.shm.Release();
    if (width > 0 && height > 0) {
        const std::size_t bytes =
            (std::size_t(width) * std::size_t(height) * 4 + CMemorySurface::kAlignment - 1) /
            CMemorySurface::kAlignment * CMemorySurface::kAlignment;
        if (s.shm.Create(width, height, bytes))
            s.pixels = std::make_unique<CMemorySurface>(static_cast<std::uint32_t*>(s.shm.Bits()),
                                                        width, height, true);
    }
    if (!s.pixels)
        s.pixels = std::make_unique<CMemorySurface>(width, height, true);
    if (s.pixels->Width() > 0 && s.pixels->Height() > 0)
        s.image = QImage(reinterpret_cast<uchar*>(s.pixels->Bits()), s.pixels->Width(),
                         s.pixels->Height(), int(s.pixels->Stride() * 4), QImage::Format_RGB32);
    // Nothing is painted outside a paint.
    s.State().SetClip(0, 0, 0, 0);
    // A new size is repainted completely, erasing first.
    s.invalid = RECT{0, 0, 0, 0};
    InvalidateRect(nullptr, TRUE);
}

void CView::OnInvalidate(const RECT* rect, BOOL bErase)
{
    Surface& s = *m_pSurface;
    RECT r{0, 0, LONG(s.State().width), LONG(s.State().height)};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    // The invalid area is kept as its bounding rectangle.
    if (s.invalid.left >= s.invalid.right || s.invalid.top >= s.invalid.bottom) {
        s.invalid = r;
    } else {
        s.invalid.left = std::min(s.invalid.left, r.left);
        s.invalid.top = std::min(s.invalid.top, r.top);
        s.invalid.right = std::max(s.invalid.right, r.right);
        s.invalid.bottom = std::max(s.invalid.bottom, r.bottom);
    }
    if (bErase)
        s.erase = true;
    SchedulePaint();
}

bool CView::HasPendingPaint() const
{
    const RECT& r = m_pSurface->invalid;
    return r.left < r.right && r.top < r.bottom;
}

void CView::SchedulePaint()
{
    Surface& s = *m_pSurface;
    if (s.paintPosted || !s.widget || !HasPendingPaint())
        return;
    s.paintPosted = true;
    QCoreApplication::postEvent(s.widget, new QEvent(PaintRequestEvent()), Qt::LowEventPriority);
}

bool CView::CanBeSeen() const
{
    const QWidget* w = m_pSurface->widget;
    if (!w || !w->isVisible())
        return false;
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->isMinimized())
            return false;
    if (m_pPresenter && m_pPresenter->GetWindow() == w->window()->windowHandle() &&
        !m_pPresenter->IsShowing())
        return false;
    return !IsCoveredBySiblings();
}

bool CView::IsCoveredBySiblings() const
{
    // Walks up to the top-level widget: at each level the view's part that
    // its parent can show, against the sibling windows stacked above it.
    const QWidget* child = m_pSurface->widget;
    QRect r(QPoint(0, 0), child->size());
    QRect covers[kMaxCovers];
    while (!child->isWindow()) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        r.translate(child->pos());
        r &= parent->rect();
        if (r.isEmpty())
            return true;
        std::size_t n = 0;
        const bool few = ForEachCoverAbove(child, [&](const QRect& c) {
            if (!c.intersects(r))
                return true;
            if (n == kMaxCovers)
                return false;
            covers[n++] = c;
            return true;
        });
        if (!few)
            return false; // too many to tell cheaply: count it as seen
        if (n && RectsCover(r, covers, n))
            return true;
        child = parent;
    }
    return false;
}

void CView::OnMayBeSeen()
{
    if (!m_bUnseen)
        return;
    m_bUnseen = false;
    MergeTimerTicks(false);
    SchedulePaint();
}

bool CView::OnWidgetEvent(QEvent* event)
{
    if (event->type() == PaintRequestEvent()) {
        m_pSurface->paintPosted = false;
        RunPendingPaint();
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) {
        OnMayBeSeen();
        SchedulePaint();
    }
    return CWnd::OnWidgetEvent(event);
}

void CView::RunPendingPaint()
{
    if (!HasPendingPaint())
        return;
    if (!CanBeSeen()) {
        // Kept until the view can be seen again; until then its ticks would
        // only mark it again.
        m_bUnseen = true;
        MergeTimerTicks(true);
        return;
    }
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
    Surface& s = *m_pSurface;
    ++m_nPaints;
    dc->Attach(&s.State());
    s.State().SetClip(s.invalid.left, s.invalid.top, s.invalid.right, s.invalid.bottom);
    dc->m_rcPaint = s.invalid;
    dc->m_bErase = s.erase;
    // Marks made while painting belong to the next paint.
    const bool erase = s.erase;
    s.invalid = RECT{0, 0, 0, 0};
    s.erase = false;
    if (erase) {
        ++m_nErases;
        SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(dc)));
    }
}

void CView::EndPaint(CPaintDC*)
{
    RequestCopy();
    SchedulePaint();
}

void CView::RequestCopy()
{
    QWidget* w = m_pSurface->widget;
    if (!w)
        return;
    const QWindow* window = w->window()->windowHandle();
    if (!m_pPresenter || m_pPresenter->GetWindow() != window) {
        if (m_pPresenter)
            m_pPresenter->Forget(this);
        m_pPresenter = CViewPresenter::For(w);
    }
    if (m_pPresenter)
        m_pPresenter->RequestFrame(this);
    else
        Present();
}

void CView::Present()
{
    Surface& s = *m_pSurface;
    if (!s.widget || s.image.isNull())
        return;
    const long long fullArea = (long long)s.State().width * s.State().height;
    // The list is banded as QRegion::setRects requires; a full buffer would
    // have to grow, which no frame may do, so the view is then shown whole.
    const TileRegion built = BuildTileRegion(s.State(), s.bands.data(), s.bands.size());
    if (built.complete && built.count == 0) {
        s.lastPresented = QRegion();
        return;
    }
    const bool whole =
        !built.complete || CViewPresenter::PreferWhole(built.count, built.area, fullArea);
    const bool measure = CViewPresenter::MeasureCopy(whole);
    QElapsedTimer copy;
    if (measure)
        copy.start();
    ++m_nPresents;
    if (whole) {
        ++m_nWholePresents;
        s.lastPresented = QRegion(0, 0, int(s.State().width), int(s.State().height));
    } else {
        for (std::size_t i = 0; i < built.count; ++i) {
            const TileRect& r = s.bands[i];
            s.rects[i] = QRect(r.x, r.y, r.width, r.height);
        }
        m_nPresentedRects += built.count;
        QRegion region;
        region.setRects(s.rects.data(), int(built.count));
        s.lastPresented = region;
    }
    if (!PresentShared(s.lastPresented)) {
        if (whole)
            s.widget->repaint();
        else
            s.widget->repaint(s.lastPresented);
    }
    if (!measure)
        return;
    // The copy's cost includes the display server's part where it can be had.
    if (m_pPresenter)
        m_pPresenter->SyncWithServer();
    CViewPresenter::RecordCopy(whole, built.count, built.area, fullArea, copy.nsecsElapsed());
}

QRegion CView::VisibleRegion() const
{
    // The view's rectangle, less what its ancestors cut off and what the
    // widgets stacked above it at every level cover.
    const QWidget* child = m_pSurface->widget;
    QRegion visible(QRect(QPoint(0, 0), child->size()));
    QPoint offset(0, 0); // the child's origin in the view's coordinates
    while (!child->isWindow() && !visible.isEmpty()) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        offset -= child->pos();
        visible &= parent->rect().translated(offset);
        ForEachCoverAbove(child, [&](const QRect& c) {
            visible -= c.translated(offset);
            return true;
        });
        child = parent;
    }
    return visible;
}

bool CView::PresentShared(const QRegion& changed)
{
    Surface& s = *m_pSurface;
    QWidget* w = s.widget;
    if (!s.shm.IsValid() || !w || w->devicePixelRatioF() != 1.0)
        return false;
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    // Until Qt has sized its copy of the window (a first paint, a resize
    // under way) Qt's own path shows the view.
    if (!store || store->size() != top->size() || !top->windowHandle() ||
        !top->windowHandle()->handle() || !top->windowHandle()->isExposed())
        return false;
    const QRegion region = changed & VisibleRegion();
    if (region.isEmpty())
        return true;
    if (!s.shm.CopyTo(w, region))
        return false;
    // Qt's copy of the window is brought up to date only before Qt itself
    // shows part of it (an expose, a move, its own repaints): see
    // SyncBackingStore. Until then the screen alone holds these pixels.
    s.staleInStore |= region.boundingRect();
    return true;
}

void CView::SyncBackingStore()
{
    Surface& s = *m_pSurface;
    QWidget* w = s.widget;
    if (s.staleInStore.isEmpty() || !w || s.image.isNull())
        return;
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    // What another widget covers now holds that widget's pixels; what lies
    // outside the view's window is not Qt's to show.
    const QRegion region = VisibleRegion() & s.staleInStore;
    s.staleInStore = QRect();
    if (region.isEmpty() || !store || store->size() != top->size())
        return;
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    store->beginPaint(region.translated(at));
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        for (const QRect& r : region)
            painter.drawImage(r.translated(at), s.image, r);
    }
    store->endPaint();
}

const QImage& CView::GetSurfaceImage() const
{
    return m_pSurface->image;
}

const QRegion& CView::GetLastPresentedRegion() const
{
    return m_pSurface->lastPresented;
}

COLORREF CView::GetSurfacePixel(int x, int y) const
{
    const Surface& s = *m_pSurface;
    if (x < 0 || y < 0 || x >= s.State().width || y >= s.State().height)
        return 0;
    return ColorRefFromPixel(s.State().bits[y * s.State().stride + x]);
}

CPaintDC::CPaintDC(CView* view) : m_pView(view)
{
    view->BeginPaint(this);
}

CPaintDC::~CPaintDC()
{
    m_pView->EndPaint(this);
}
