#include "platform/present/surfacecopier.h"

#include "platform/present/copycosts.h"
#include "platform/present/displayserver.h"
#include "platform/present/frameobserver.h"
#include "platform/present/presentable.h"
#include "platform/present/presentlog.h"
#include "platform/present/sharedpixels.h"
#include "platform/present/viewsurface.h"
#include "platform/present/widgetocclusion.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace {

// The rectangle list never grows during a frame. Past this many rectangles
// a coarser list is taken; only past it at the coarsest cells is the whole
// view shown.
constexpr std::size_t kMaxPresentRects = 4096;
// Cells of up to 16 x 16 tiles: at 4K some 140 of them.
constexpr int kCoarsestCells = 4;

CCopyCosts& MeasuredCosts()
{
    static CCopyCosts costs;
    return costs;
}

// Scaled screens. A logical edge at e of the top-level window lies at the
// device pixel qRound(e * ratio), as Qt places widgets; a surface pixel of the
// surface is block x block device pixels from the view's device origin.

bool IsWholeRatio(double ratio)
{
    return ratio == double(int(ratio));
}

// A banded region scaled by a whole number is banded still: scaled into
// scratch, with no merging to do.
QRegion Scaled(const QRegion& region, int factor, std::vector<QRect>& scratch)
{
    if (factor == 1)
        return region;
    std::size_t n = 0;
    for (const QRect& r : region) {
        if (n == scratch.size())
            return QRegion(QRect(region.boundingRect().topLeft() * factor,
                                 region.boundingRect().size() * factor));
        scratch[n++] = QRect(r.topLeft() * factor, r.size() * factor);
    }
    QRegion scaled;
    scaled.setRects(scratch.data(), int(n));
    return scaled;
}

// The device pixels of the view (from its device origin) that show the
// logical region of it.
QRegion ToDevice(const QWidget* w, const QRegion& logical, double ratio,
                 std::vector<QRect>& scratch)
{
    if (IsWholeRatio(ratio))
        return Scaled(logical, int(ratio), scratch);
    const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
    const QPoint origin = CViewSurface::DeviceOrigin(w);
    auto x = [&](int e) { return qRound((at.x() + e) * ratio) - origin.x(); };
    auto y = [&](int e) { return qRound((at.y() + e) * ratio) - origin.y(); };
    QRegion device;
    for (const QRect& r : logical)
        device |= QRect(QPoint(x(r.left()), y(r.top())),
                        QPoint(x(r.right() + 1) - 1, y(r.bottom() + 1) - 1));
    return device;
}

// The surface pixels of which the device rectangle shows some.
QRect StarPixelsOf(const QRect& device, int block)
{
    if (block == 1 || device.isEmpty())
        return device;
    return QRect(QPoint(device.left() / block, device.top() / block),
                 QPoint(device.right() / block, device.bottom() / block));
}

// The logical region of the view that shows surface pixels of region.
QRegion LogicalRegionOf(const CViewSurface& s, const QRegion& region)
{
    if (s.DevicePixelRatio() == s.Block())
        return region;
    QRegion logical;
    for (const QRect& r : region)
        logical |= s.ToLogical(r);
    return logical;
}

} // namespace

CSurfaceCopier::CSurfaceCopier()
    : m_pCosts(&MeasuredCosts()), m_bands(kMaxPresentRects), m_rects(kMaxPresentRects)
{
}

CSurfaceCopier& CSurfaceCopier::Get()
{
    static CSurfaceCopier copier;
    return copier;
}

void CSurfaceCopier::SetCosts(CCopyCosts* costs)
{
    m_pCosts = costs ? costs : &MeasuredCosts();
}

void CSurfaceCopier::Copy(CPresentable* view, QRect* staleInStore)
{
    QWidget* w = view->GetPresentWidget();
    CViewSurface& s = view->GetPresentSurface();
    if (!w || s.Image().isNull())
        return;
    const long long fullArea = (long long)s.Width() * s.Height();
    // The list is banded as QRegion::setRects requires; a full buffer would
    // have to grow, which no frame may do, so the view is then shown whole.
    // A surface that compares its surface pixels before a copy copies only
    // what differs, whatever cells are listed: coarser ones would only
    // widen the comparison.
    const TileRegion built = BuildCheapest(s.State(), s.CopiesOnlyChanges());
    CFrameObserver* observer = CFrameObserver::Get();
    if (built.complete && built.count == 0) {
        if (observer)
            observer->OnPresented(view, QRegion(), false);
        return;
    }
    // Nor is it shown whole while its list is complete: that would compare
    // every surface pixel to copy the same squares. The costs still hear of
    // the decision, which paces their timing.
    const bool whole =
        !built.complete ||
        (m_pCosts->PreferWhole(built.count, built.area, fullArea) && !s.CopiesOnlyChanges());
    const bool measure = m_pCosts->MeasureCopy(whole) && !m_bTimedInFrame;
    m_bTimedInFrame = m_bTimedInFrame || measure;
    QElapsedTimer copy;
    if (measure) {
        // What the server still has to do of earlier copies is not this one's cost.
        CDisplayServer::Get().WaitForServer();
        copy.start();
    }
    const QRegion region = Choose(view, built, whole);
    if (!CopyShared(view, region, staleInStore)) {
        if (whole)
            w->repaint();
        else
            w->repaint(LogicalRegionOf(s, region));
    }
    if (observer)
        observer->OnPresented(view, region, whole);
    if (!measure)
        return;
    // The copy's cost includes the display server's part where it can be had.
    CDisplayServer::Get().WaitForServer();
    m_pCosts->Record(whole, built.count, built.area, fullArea, copy.nsecsElapsed());
}

TileRegion CSurfaceCopier::BuildCheapest(DeviceContextState& state, bool finestFirst)
{
    TileRegion best;
    best.complete = false;
    int bestCoarse = -1, lastBuilt = -1;
    double bestCost = 0;
    const bool finest = finestFirst || m_pCosts->WantsFinest();
    for (int coarse = 0; coarse <= kCoarsestCells; ++coarse) {
        const TileRegion built =
            BuildCoarseTileRegion(state, coarse, m_bands.data(), m_bands.size());
        lastBuilt = coarse;
        if (!built.complete)
            continue;
        const double cost = m_pCosts->RectsCost(built.count, built.area);
        if (bestCoarse < 0 || cost < bestCost) {
            best = built;
            bestCoarse = coarse;
            bestCost = cost;
        }
        // Coarser cells cover at least these pixels: none can cost less.
        if (finest || bestCost <= m_pCosts->RectsCost(1, built.area))
            break;
    }
    if (bestCoarse < 0)
        qCInfo(lcPresent) << "no cell size lists the changes of a" << state.width << "x"
                          << state.height << "view: it is copied whole";
    else if (bestCoarse != lastBuilt)
        BuildCoarseTileRegion(state, bestCoarse, m_bands.data(), m_bands.size());
    ClearDirtyTiles(state);
    return best;
}

QRegion CSurfaceCopier::Choose(CPresentable* view, const TileRegion& built, bool whole)
{
    const CViewSurface& s = view->GetPresentSurface();
    if (whole)
        return QRegion(0, 0, s.Width(), s.Height());
    for (std::size_t i = 0; i < built.count; ++i) {
        const TileRect& r = m_bands[i];
        m_rects[i] = QRect(r.x, r.y, r.width, r.height);
    }
    QRegion region;
    region.setRects(m_rects.data(), int(built.count));
    return region;
}

bool CSurfaceCopier::CopyShared(CPresentable* view, const QRegion& changed, QRect* staleInStore)
{
    CViewSurface& s = view->GetPresentSurface();
    CSharedPixels* shared = s.Shared();
    QWidget* w = view->GetPresentWidget();
    const double ratio = w->devicePixelRatioF();
    if (!shared)
        return false;
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    // A surface made for another scale waits for its new size. Until Qt has
    // sized its copy of the window (a first paint, a resize under way) Qt's
    // own path shows the view.
    if (!staleInStore || ratio != s.DevicePixelRatio() || !store || store->size() != top->size() ||
        !top->windowHandle() || !top->windowHandle()->handle() ||
        !top->windowHandle()->isExposed()) {
        shared->ShownByQt(w);
        return false;
    }
    // At a whole ratio surface pixels are logical pixels: the region is clipped
    // as at 1 and scaled in the request. Otherwise it is clipped in device
    // pixels, where Qt's rounding of the widgets above is exact.
    const bool whole = ratio == s.Block();
    const int unit = whole ? s.Block() : 1;
    const QRegion region = whole ? changed & VisibleRegionOf(w)
                                 : Scaled(changed, s.Block(), m_rects) &
                                       ToDevice(w, VisibleRegionOf(w), ratio, m_rects);
    if (region.isEmpty()) {
        shared->ShownByQt(w);
        return true;
    }
    // Where the server's pixels are a copy, only what differs from it.
    const QRegion copied = s.WriteShared(region, unit);
    if (copied.isEmpty())
        return true;
    if (!shared->CopyTo(w, copied, unit, CViewSurface::DeviceOrigin(w)))
        return false;
    // Qt's copy of the window is brought up to date only before Qt itself
    // shows part of it (an expose, a move, its own repaints): see
    // SyncBackingStore. Until then the screen alone holds these pixels.
    *staleInStore |= StarPixelsOf(copied.boundingRect(), s.Block() / unit);
    return true;
}

void CSurfaceCopier::SyncBackingStore(CPresentable* view, QRect& staleInStore)
{
    QWidget* w = view->GetPresentWidget();
    CViewSurface& s = view->GetPresentSurface();
    if (w && s.Shared())
        s.Shared()->WindowChanging(w);
    if (staleInStore.isEmpty() || !w || s.Image().isNull())
        return;
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    // What another widget covers now holds that widget's pixels; what lies
    // outside the view's window is not Qt's to show.
    const QRegion region = VisibleRegionOf(w) & LogicalRegionOf(s, staleInStore);
    staleInStore = QRect();
    if (region.isEmpty() || !store || store->size() != top->size())
        return;
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    store->beginPaint(region.translated(at));
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.translate(at);
        s.Draw(painter, region);
    }
    store->endPaint();
}
