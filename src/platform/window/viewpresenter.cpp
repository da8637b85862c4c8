#include "platform/window/viewpresenter.h"

#include "platform/window/view.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#if defined(ZELVI_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

std::vector<CViewPresenter*>& Presenters()
{
    static std::vector<CViewPresenter*> presenters;
    return presenters;
}

// What copies have cost here: nanoseconds per pixel from copies of whole
// views, per rectangle (beyond its pixels) from copies of rectangles. Both
// are running averages, so they follow the machine and its load.
struct CopyCosts
{
    double pixelNs = 0, rectNs = 0;
    unsigned wholeSamples = 0, rectSamples = 0;
    unsigned decisions = 0;
    bool rectanglesAlways = false;
};

// Copies timed once both costs are known: one in this many.
constexpr unsigned kMeasureEvery = 16;
// Samples of each kind taken one after another at first.
constexpr unsigned kFirstSamples = 8;

CopyCosts& Costs()
{
    static CopyCosts costs;
    return costs;
}

double Average(double old, double sample, unsigned samples)
{
    // The first samples count fully, later ones an eighth.
    const double weight =
        samples < kFirstSamples ? 1.0 / double(samples + 1) : 1.0 / double(kFirstSamples);
    return old + (sample - old) * weight;
}

#if defined(ZELVI_HAVE_XCB)
xcb_connection_t* XcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
#endif

} // namespace

// The X server tells whether a window is fully obscured only to clients that
// ask; Qt does not, so the presenters do.
class CViewPresenterNativeFilter : public QAbstractNativeEventFilter
{
public:
    static void Install()
    {
        static CViewPresenterNativeFilter* filter = nullptr;
        if (!filter && qGuiApp) {
            filter = new CViewPresenterNativeFilter;
            qGuiApp->installNativeEventFilter(filter);
        }
    }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#if defined(ZELVI_HAVE_XCB)
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        for (CViewPresenter* p : Presenters())
            if (p->m_pWindow->handle() && xcb_window_t(p->m_pWindow->winId()) == visibility->window)
                p->SetObscured(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
#else
        (void)eventType;
        (void)message;
#endif
        return false;
    }
};

CViewPresenter* CViewPresenter::For(QWidget* widget)
{
    if (!widget)
        return nullptr;
    QWidget* top = widget->window();
    QWindow* window = top ? top->windowHandle() : nullptr;
    if (!window)
        return nullptr;
    for (CViewPresenter* p : Presenters())
        if (p->m_pWindow == window)
            return p;
    return new CViewPresenter(window, top);
}

CViewPresenter::CViewPresenter(QWindow* window, QWidget* top)
    : QObject(window), m_pWindow(window), m_pTop(top)
{
    m_views.reserve(8);
    Presenters().push_back(this);
    // Until the platform says otherwise the window counts as showing: a new
    // window paints before its first expose, which then shows the surface.
    window->installEventFilter(this);
    // Qt shows its copy of the window after an UpdateRequest to the top-level
    // widget (its own repaints, moves of child windows) and on an expose.
    top->installEventFilter(this);
    WatchVisibility();
}

CViewPresenter::~CViewPresenter()
{
    auto& all = Presenters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    for (CView* view : m_views)
        view->m_pPresenter = nullptr;
}

void CViewPresenter::WatchVisibility()
{
#if defined(ZELVI_HAVE_XCB)
    xcb_connection_t* c = XcbConnection();
    if (!c)
        return;
    CViewPresenterNativeFilter::Install();
    const auto id = xcb_window_t(m_pWindow->winId());
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
#endif
}

bool CViewPresenter::SyncWithServer() const
{
#if defined(ZELVI_HAVE_XCB)
    if (xcb_connection_t* c = XcbConnection()) {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return true;
    }
#endif
    return false;
}

void CViewPresenter::RequestFrame(CView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
    if (m_bRequested || m_copyTimer.isActive())
        return;
#if defined(ZELVI_HAVE_XCB)
    // On X an update request is only a short timer: when a refresh period has
    // passed since the last copy, the frame is due now.
    if (XcbConnection() &&
        (!m_sinceCopy.isValid() || m_sinceCopy.nsecsElapsed() >= RefreshPeriodNs())) {
        CopyNow();
        return;
    }
#endif
    m_bRequested = true;
    m_pWindow->requestUpdate();
}

void CViewPresenter::CopyAllPending()
{
    for (CViewPresenter* p : Presenters()) {
        if (!p->m_bRequested && !p->m_copyTimer.isActive())
            continue;
        // The window's UpdateRequest may still come; it then finds nothing asked.
        p->m_bRequested = false;
        p->m_copyTimer.stop();
        p->CopyNow();
    }
}

void CViewPresenter::Forget(CView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

bool CViewPresenter::IsShowing() const
{
    return m_bExposed && !m_bObscured;
}

void CViewPresenter::SetObscured(bool obscured)
{
    if (m_bObscured == obscured)
        return;
    m_bObscured = obscured;
    if (!obscured)
        WakeViews();
}

void CViewPresenter::WakeViews()
{
    for (CView* view : m_views)
        view->OnMayBeSeen();
}

qint64 CViewPresenter::RefreshPeriodNs() const
{
    const QScreen* screen = m_pWindow->screen();
    const double rate = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    return qint64(1e9 / rate);
}

bool CViewPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pTop) {
        if (event->type() == QEvent::UpdateRequest)
            SyncBackingStores();
        return false;
    }
    if (watched != m_pWindow)
        return false;
    if (event->type() == QEvent::UpdateRequest && m_bRequested) {
        // Ours: the window's own handling would repaint all of it.
        m_bRequested = false;
        const qint64 left =
            m_sinceCopy.isValid() ? RefreshPeriodNs() - m_sinceCopy.nsecsElapsed() : 0;
        // Within a millisecond of the refresh counts as due: frame callbacks
        // come in step with it, not exactly after it.
        if (left <= 1000000)
            CopyNow();
        else
            m_copyTimer.start(int(left / 1000000), Qt::PreciseTimer, this);
        return true;
    }
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)
        SyncBackingStores();
    if (event->type() == QEvent::Show) {
        // Shown again: it counts as showing until the platform says otherwise.
        m_bExposed = true;
        m_bObscured = false;
    }
    if (event->type() == QEvent::Expose) {
        const bool exposed = m_pWindow->isExposed();
        const bool was = m_bExposed;
        m_bExposed = exposed;
        if (exposed && !was)
            WakeViews();
    }
    return false;
}

void CViewPresenter::SyncBackingStores()
{
    for (CView* view : m_views)
        view->SyncBackingStore();
}

void CViewPresenter::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_copyTimer.timerId())
        return QObject::timerEvent(event);
    m_copyTimer.stop();
    CopyNow();
}

void CViewPresenter::CopyNow()
{
    m_sinceCopy.start();
    ++m_nCopies;
    // A view may leave while another is shown; walk by index.
    for (std::size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->Present();
}

bool CViewPresenter::PreferWhole(std::size_t rects, long long area, long long fullArea)
{
    CopyCosts& c = Costs();
    if (c.rectanglesAlways)
        return false;
    ++c.decisions;
    if (c.wholeSamples == 0)
        return true;
    if (c.rectSamples == 0)
        return false;
    const bool whole = c.pixelNs * double(fullArea) + c.rectNs <=
                       c.pixelNs * double(area) + c.rectNs * double(rects);
    // Now and then the other way, so that its cost stays known.
    if (c.decisions % (2 * kMeasureEvery) == 0)
        return !whole;
    return whole;
}

bool CViewPresenter::MeasureCopy(bool whole)
{
    const CopyCosts& c = Costs();
    return (whole ? c.wholeSamples : c.rectSamples) < kFirstSamples ||
           c.decisions % kMeasureEvery == 0;
}

void CViewPresenter::RecordCopy(bool whole, std::size_t rects, long long area, long long fullArea,
                                qint64 nanoseconds)
{
    CopyCosts& c = Costs();
    if (whole) {
        if (fullArea > 0)
            c.pixelNs =
                Average(c.pixelNs, double(nanoseconds) / double(fullArea), c.wholeSamples++);
    } else if (rects > 0) {
        const double beyond = std::max(0.0, double(nanoseconds) - c.pixelNs * double(area));
        c.rectNs = Average(c.rectNs, beyond / double(rects), c.rectSamples++);
    }
}

void CViewPresenter::ResetCostsForTesting()
{
    Costs() = CopyCosts();
}

void CViewPresenter::PreferRectanglesForTesting(bool always)
{
    Costs().rectanglesAlways = always;
}
