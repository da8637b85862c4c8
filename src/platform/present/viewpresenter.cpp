#include "platform/present/viewpresenter.h"

#include "platform/present/displayserver.h"
#include "platform/present/presentable.h"
#include "platform/present/presentlog.h"
#include "platform/present/sharedpixels.h"
#include "platform/present/surfacecopier.h"
#include "platform/present/viewsurface.h"
#include "platform/present/widgetocclusion.h"

#include <QEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

std::vector<CViewPresenter*>& Presenters()
{
    static std::vector<CViewPresenter*> presenters;
    return presenters;
}

// Views told they are unseen, until they are told they are seen again.
std::vector<CPresentable*>& Unseen()
{
    static std::vector<CPresentable*> unseen;
    return unseen;
}

bool IsUnseen(const CPresentable* view)
{
    const auto& unseen = Unseen();
    return std::find(unseen.begin(), unseen.end(), view) != unseen.end();
}

CViewPresenter::Clock g_clock = nullptr;

// Presenters asked for a frame during the pass under way, and how deep the
// passes are nested.
int g_nPassDepth = 0;
// Counts the outermost passes: what a window takes in once a pass.
unsigned long g_nPassSerial = 0;
std::vector<CViewPresenter*>& AskedInPass()
{
    static std::vector<CViewPresenter*> asked;
    return asked;
}

std::int64_t Now()
{
    if (g_clock)
        return g_clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void CViewPresenter::SetClock(Clock clock)
{
    g_clock = clock;
}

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
    CDisplayServer::Get().WatchObscured(window, [this](bool obscured) { SetObscured(obscured); });
}

CViewPresenter::~CViewPresenter()
{
    CDisplayServer::Get().Unwatch(m_pWindow);
    auto& all = Presenters();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    auto& asked = AskedInPass();
    asked.erase(std::remove(asked.begin(), asked.end(), this), asked.end());
}

// No widget moves during a pass: what covers the views is read once.
CViewPresenter::Pass::Pass()
{
    if (g_nPassDepth++ == 0)
        ++g_nPassSerial;
}

CViewPresenter::Pass::~Pass()
{
    if (--g_nPassDepth > 0)
        return;
    // A copy may let a view be told something; walk by index.
    auto& asked = AskedInPass();
    for (std::size_t i = 0; i < asked.size(); ++i) {
        asked[i]->m_bAskedInPass = false;
        asked[i]->Ask();
    }
    asked.clear();
}

void CViewPresenter::RequestFrame(CPresentable* view)
{
    QWidget* w = view->GetPresentWidget();
    if (!w)
        return;
    if (CViewPresenter* p = For(w)) {
        p->Request(view);
        return;
    }
    CSurfaceCopier& copier = CSurfaceCopier::Get();
    copier.NewFrame();
    copier.Copy(view, nullptr);
    CDisplayServer::Get().CopiesMade();
}

void CViewPresenter::Request(CPresentable* view)
{
    Join(view);
    if (g_nPassDepth > 0) {
        if (!m_bAskedInPass) {
            m_bAskedInPass = true;
            AskedInPass().push_back(this);
        }
        return;
    }
    Ask();
}

void CViewPresenter::Join(CPresentable* view)
{
    if (Has(view))
        return;
    // A view that moved to another window leaves the one it was in.
    for (CViewPresenter* p : Presenters())
        p->Remove(view);
    m_views.push_back({view, QRect()});
}

void CViewPresenter::Ask()
{
    if (m_bRequested || m_copyTimer.isActive())
        return;
    // Where an update request is only a short timer, a frame that is due
    // (a refresh period since the last copy) is copied now.
    if (CDisplayServer::Get().CopiesWhenDue() &&
        (!m_sinceCopy.isValid() || m_sinceCopy.nsecsElapsed() >= RefreshPeriodNs())) {
        CopyNow();
        return;
    }
    m_bRequested = true;
    m_frames.StartWaiting(Now());
    m_pWindow->requestUpdate();
}

bool CViewPresenter::Has(const CPresentable* view) const
{
    return std::any_of(m_views.begin(), m_views.end(),
                       [&](const Entry& e) { return e.view == view; });
}

void CViewPresenter::Remove(const CPresentable* view)
{
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                 [&](const Entry& e) { return e.view == view; }),
                  m_views.end());
}

void CViewPresenter::Forget(CPresentable* view)
{
    for (CViewPresenter* p : Presenters())
        p->Remove(view);
    auto& unseen = Unseen();
    unseen.erase(std::remove(unseen.begin(), unseen.end(), view), unseen.end());
}

bool CViewPresenter::MayPaint(CPresentable* view)
{
    if (const QWidget* w = view->GetPresentWidget()) {
        const QWindow* window = w->window()->windowHandle();
        for (CViewPresenter* p : Presenters())
            if (p->m_pWindow == window)
                p->FollowSharedFrames();
    }
    if (CanBeSeen(view))
        return true;
    // Kept until the view may be seen again; told once.
    if (!IsUnseen(view)) {
        Unseen().push_back(view);
        view->OnSeen(false);
    }
    if (CViewPresenter* p = For(view->GetPresentWidget()))
        p->Nudge();
    return false;
}

void CViewPresenter::Nudge()
{
    // The frame asked for has not come while the window is shown (a process
    // stopped and let go, a compositor starved of time): Qt's Wayland window
    // hands out no other frame until its own surface is committed again, and
    // its views stand still meanwhile. A repaint of one pixel commits it.
    if (!m_bRequested || !m_bExposed || m_bObscured || !m_pTop ||
        !CDisplayServer::Get().FramesShowSight() || !m_frames.IsOverdue(Now(), RefreshPeriodNs()))
        return;
    if (m_sinceNudge.isValid() && m_sinceNudge.elapsed() < kNudgeMs)
        return;
    m_sinceNudge.start();
    qCDebug(lcPresent) << "the frame asked for did not come while the window is shown: "
                          "its surface is committed again";
    m_pTop->repaint(QRect(0, 0, 1, 1));
}

void CViewPresenter::MayBeSeen(CPresentable* view)
{
    auto& unseen = Unseen();
    const auto it = std::find(unseen.begin(), unseen.end(), view);
    if (it == unseen.end())
        return;
    unseen.erase(it);
    view->OnSeen(true);
}

bool CViewPresenter::CanBeSeen(const CPresentable* view)
{
    const QWidget* w = view->GetPresentWidget();
    if (!w || IsHiddenOrMinimised(w))
        return false;
    const QWindow* window = w->window()->windowHandle();
    for (const CViewPresenter* p : Presenters())
        if (p->m_pWindow == window && !p->IsShowing())
            return false;
    return !IsHiddenByWidgetsAbove(w);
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
        p->FrameCame();
    }
}

bool CViewPresenter::IsShowing() const
{
    return m_bExposed && !m_bObscured && !MissesFrames();
}

bool CViewPresenter::MissesFrames() const
{
    if (!CDisplayServer::Get().FramesShowSight())
        return false;
    const std::int64_t now = Now(), period = RefreshPeriodNs();
    return m_frames.IsOverdue(now, period) || m_sharedFrames.IsOverdue(now, period);
}

void CViewPresenter::FollowSharedFrames()
{
    if (!CDisplayServer::Get().FramesShowSight())
        return;
    // Once a pass is enough: every view of the window asks before it paints.
    if (g_nPassDepth > 0) {
        if (m_nSharedFramesPass == g_nPassSerial)
            return;
        m_nSharedFramesPass = g_nPassSerial;
    }
    const std::int64_t now = Now(), period = RefreshPeriodNs();
    bool waiting = false;
    unsigned long come = 0;
    for (const Entry& e : m_views)
        if (CSharedPixels* shared = e.view->GetPresentSurface().Shared()) {
            waiting = shared->FrameWaiting() || waiting;
            come += shared->FramesCome();
        }
    bool starved = false;
    if (come != m_nSharedFramesCome) {
        m_nSharedFramesCome = come;
        starved = m_sharedFrames.StopWaiting(now, period);
    }
    if (waiting)
        m_sharedFrames.StartWaiting(now);
    else
        starved = m_sharedFrames.StopWaiting(now, period) || starved;
    if (!starved)
        return;
    // Found before a view's question is answered: the views hear it after.
    QMetaObject::invokeMethod(
        this, [this] { WakeViews(); }, Qt::QueuedConnection);
}

void CViewPresenter::FrameCame()
{
    // Views told they are unseen for want of frames paint what is pending.
    if (m_frames.StopWaiting(Now(), RefreshPeriodNs()) && CDisplayServer::Get().FramesShowSight())
        WakeViews();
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
    // A view may leave while another is told; walk by index.
    for (std::size_t i = 0; i < m_views.size(); ++i)
        MayBeSeen(m_views[i].view);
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
    return OnWindowEvent(event);
}

bool CViewPresenter::OnWindowEvent(QEvent* event)
{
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
        FrameCame();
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
    for (Entry& e : m_views)
        CSurfaceCopier::SyncBackingStore(e.view, e.staleInStore);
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
    // Nothing moves while the views are copied: what covers them is read once.
    CWidgetSnapshot snapshot;
    m_sinceCopy.start();
    CSurfaceCopier& copier = CSurfaceCopier::Get();
    copier.NewFrame();
    // A view may leave while another is shown; walk by index.
    for (std::size_t i = 0; i < m_views.size(); ++i)
        copier.Copy(m_views[i].view, &m_views[i].staleInStore);
    CDisplayServer::Get().CopiesMade();
}
