#include "platform/window/view.h"

#include "platform/gdi/tileregion.h"
#include "platform/window/viewowner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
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

// Presenting costs a fixed amount per rectangle, in Qt and again in the X
// server, and an amount per pixel: measured here, one rectangle costs about
// as much as 2000 pixels. Many small rectangles thus lose to one full update,
// and merging runs across gaps only made the area (and the cost) grow.
constexpr long long kRectCostInPixels = 2000;
constexpr std::size_t kMaxPresentRects = 1024;

bool PresentWholeIsCheaper(std::size_t rects, long long area, long long fullArea)
{
    return rects >= kMaxPresentRects || (long long)rects * kRectCostInPixels + area >= fullArea;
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
    ~Surface() { Release(); }
    void Release()
    {
        image = QImage();
        std::free(buffer);
        buffer = nullptr;
    }

    void* buffer = nullptr;
    QImage image;
    DeviceContextState state;
    std::vector<std::uint16_t> tiles;
    // Made once: presenting a frame allocates nothing here.
    std::vector<TileRect> bands = std::vector<TileRect>(kMaxPresentRects);
    std::vector<QRect> rects = std::vector<QRect>(kMaxPresentRects);
    QRegion lastPresented;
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
}

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::CView() : m_pSurface(std::make_unique<Surface>()) {}

CView::~CView()
{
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
    delete this;
}

void CView::OnWidgetDestroyed()
{
    m_pSurface->widget = nullptr;
}

void CView::ResizeSurface(int width, int height)
{
    Surface& s = *m_pSurface;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!s.image.isNull() && s.image.width() == width && s.image.height() == height)
        return;
    s.Release();
    if (width > 0 && height > 0) {
        // Page-aligned: Qt's image copy is several times slower for some
        // source offsets within a page.
        const std::size_t bytesPerLine = std::size_t(width) * 4;
        std::size_t size = bytesPerLine * std::size_t(height);
        size = (size + 4095) & ~std::size_t(4095);
        s.buffer = std::aligned_alloc(4096, size);
        if (s.buffer) {
            std::memset(s.buffer, 0, size);
            s.image = QImage(static_cast<uchar*>(s.buffer), width, height, int(bytesPerLine),
                             QImage::Format_RGB32);
        }
    }
    if (s.image.isNull()) {
        width = height = 0;
    }
    s.state.bits = s.image.isNull() ? nullptr : reinterpret_cast<std::uint32_t*>(s.buffer);
    s.state.stride = width;
    s.state.width = width;
    s.state.height = height;
    s.state.SetClip(0, 0, 0, 0);
    s.state.tileColumns = (width + 15) >> DeviceContextState::kTileShift;
    const std::ptrdiff_t tileRows = (height + 15) >> DeviceContextState::kTileShift;
    s.tiles.assign(std::size_t(s.state.tileColumns * tileRows), 0);
    s.state.dirtyTiles = s.tiles.empty() ? nullptr : s.tiles.data();
    // A new size is repainted completely, erasing first.
    s.invalid = RECT{0, 0, 0, 0};
    InvalidateRect(nullptr, TRUE);
}

void CView::OnInvalidate(const RECT* rect, BOOL bErase)
{
    Surface& s = *m_pSurface;
    RECT r{0, 0, LONG(s.state.width), LONG(s.state.height)};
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
    return true;
}

bool CView::OnWidgetEvent(QEvent* event)
{
    if (event->type() == PaintRequestEvent()) {
        m_pSurface->paintPosted = false;
        RunPendingPaint();
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange)
        SchedulePaint();
    return CWnd::OnWidgetEvent(event);
}

void CView::RunPendingPaint()
{
    if (!HasPendingPaint() || !CanBeSeen())
        return; // kept until the view can be seen again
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
    dc->Attach(&s.state);
    s.state.SetClip(s.invalid.left, s.invalid.top, s.invalid.right, s.invalid.bottom);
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
    Present();
    SchedulePaint();
}

void CView::Present()
{
    Surface& s = *m_pSurface;
    if (!s.widget || s.tiles.empty())
        return;
    const long long fullArea = (long long)s.state.width * s.state.height;
    // The list is banded as QRegion::setRects requires; a full buffer would
    // have to grow, which no frame may do, so the view is then shown whole.
    const TileRegion built = BuildTileRegion(s.state, s.bands.data(), s.bands.size());
    if (!built.complete || PresentWholeIsCheaper(built.count, built.area, fullArea)) {
        ++m_nWholePresents;
        s.lastPresented = QRegion(0, 0, int(s.state.width), int(s.state.height));
        s.widget->update();
        return;
    }
    if (built.count == 0) {
        s.lastPresented = QRegion();
        return;
    }
    for (std::size_t i = 0; i < built.count; ++i) {
        const TileRect& r = s.bands[i];
        s.rects[i] = QRect(r.x, r.y, r.width, r.height);
    }
    m_nPresentedRects += built.count;
    QRegion region;
    region.setRects(s.rects.data(), int(built.count));
    s.lastPresented = region;
    s.widget->update(region);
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
    if (x < 0 || y < 0 || x >= s.state.width || y >= s.state.height)
        return 0;
    return ColorRefFromPixel(s.state.bits[y * s.state.stride + x]);
}

CPaintDC::CPaintDC(CView* view) : m_pView(view)
{
    view->BeginPaint(this);
}

CPaintDC::~CPaintDC()
{
    m_pView->EndPaint(this);
}
