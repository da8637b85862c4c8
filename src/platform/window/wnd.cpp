/*
 * Ties a window object to a QWidget and routes window messages through it. Attach enters the pair
 * in a map and installs one shared event filter, which looks up the window for each event of the
 * widget. Sent messages, posted messages and timer ticks meet in WindowProc, which tries the
 * message map first and DefWindowProc second. A window ends through DestroyWindow, through the
 * death of its widget or through its destructor; the first two call OnWidgetDestroyed and then
 * PostNcDestroy, where the object may delete itself.
 */
#include "platform/window/wnd.h"

#include "platform/gdi/dc.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Holds plain pointers on both sides, so an entry has to go before its widget or window does:
// DetachWidget and the destroyed handler in Attach see to that.
QHash<const QWidget*, CWnd*>& WidgetMap()
{
    static QHash<const QWidget*, CWnd*> map;
    return map;
}

// A message posted to a window, run when the event loop gets to it.
class WndMessageEvent : public QEvent
{
public:
    // Registered once, at the first call, so that the number clashes with no other custom event of
    // the process.
    static QEvent::Type EventType()
    {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }
    WndMessageEvent(UINT m, WPARAM w, LPARAM l)
        : QEvent(EventType()), message(m), wParam(w), lParam(l)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

} // namespace

// Hands the Qt events of attached widgets to their window objects.
class WndEventFilter : public QObject
{
public:
    static WndEventFilter* Instance()
    {
        // Created at first use and never deleted, so it outlives the widgets that carry it.
        static WndEventFilter* filter = new WndEventFilter;
        return filter;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        CWnd* wnd = WidgetMap().value(static_cast<QWidget*>(watched));
        if (!wnd)
            return false;
        if (event->type() == WndMessageEvent::EventType()) {
            auto* m = static_cast<WndMessageEvent*>(event);
            // The handler may end and delete the window, so wnd is not touched afterwards. The
            // message's result is dropped, as a poster does not wait for one.
            wnd->WindowProc(m->message, m->wParam, m->lParam);
            return true;
        }
        return wnd->OnWidgetEvent(event);
    }
};

void (*CWnd::s_pfnDefaultHook)(CWnd*, UINT, WPARAM) = nullptr;

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (m_pWidget) {
        QWidget* widget = m_pWidget;
        // Detaching comes first, so that the events hide() causes no longer reach this
        // half-destroyed object. The widget is deleted later because this may run inside one of
        // its own events. No WM_DESTROY is sent here.
        DetachWidget();
        widget->hide();
        widget->deleteLater();
    }
}

CWnd* CWnd::FromWidget(const QWidget* widget)
{
    return WidgetMap().value(widget);
}

// Expects a widget that is not null and a window that has none yet: only one destroyed connection
// is kept for DetachWidget to cut.
void CWnd::Attach(QWidget* widget)
{
    m_pWidget = widget;
    WidgetMap().insert(widget, this);
    widget->installEventFilter(WndEventFilter::Instance());
    // The lambda captures this with no context object, so only the disconnect in DetachWidget
    // keeps it from running on a deleted window.
    m_destroyedConnection = QObject::connect(widget, &QObject::destroyed, [this](QObject* obj) {
        // The widget went with its Qt parent: the window ends here.
        if (WidgetMap().value(static_cast<QWidget*>(obj)) != this)
            return;
        // The key comes from obj because m_pWidget, a QPointer, may already be null by now.
        // PostNcDestroy stays last, since it may delete this object.
        WidgetMap().remove(static_cast<QWidget*>(obj));
        m_pWidget = nullptr;
        StopAllTimers();
        OnWidgetDestroyed();
        PostNcDestroy();
    });
}

// Undoes Attach without touching the widget's life; a caller that still needs the widget must copy
// the pointer beforehand, as DestroyWindow does. Does nothing when no widget is attached.
void CWnd::DetachWidget()
{
    if (!m_pWidget)
        return;
    QObject::disconnect(m_destroyedConnection);
    StopAllTimers();
    m_pWidget->removeEventFilter(WndEventFilter::Instance());
    WidgetMap().remove(m_pWidget);
    m_pWidget = nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pWidget)
        return FALSE;
    // Qt owns the event from here on, and discards it if the widget is deleted before delivery.
    QCoreApplication::postEvent(m_pWidget, new WndMessageEvent(message, wParam, lParam));
    return TRUE;
}

void AfxPostWindowMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wnd)
        wnd->PostMessage(message, wParam, lParam);
}

// Messages nest, so each call pushes its own entry for Default() to read. Say a timer handler
// sends WM_CLOSE: depth goes 1, 2, and DestroyWindow at depth 2 only sets m_bPendingNcDestroy. The
// calls unwind to depth 0, and then PostNcDestroy runs.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    ++m_nDispatchDepth;
    m_messageStack.push_back({message, wParam, lParam});
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        if (s_pfnDefaultHook)
            s_pfnDefaultHook(this, message, wParam);
        result = DefWindowProc(message, wParam, lParam);
    }
    m_messageStack.pop_back();
    if (--m_nDispatchDepth == 0 && m_bPendingNcDestroy) {
        // The window was destroyed by its own handler: finish now that no
        // handler of this object is running any more.
        m_bPendingNcDestroy = false;
        // The object may be gone after this call, so only the local result is used below.
        PostNcDestroy();
    }
    return result;
}

// A message with an entry counts as handled whatever its handler returns, 0 included. WM_COMMAND
// skips the table here and is looked up by command id in OnCommand; FALSE sends it on to the
// default handling.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
    if (!e)
        return FALSE;
    *pResult = e->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // Only the low word is the command id: a wParam of 0x00018003 gives 0x8003, which is 32771.
    return OnCmdMsg(LOWORD(DWORD(wParam)), CN_COMMAND, nullptr);
}

LRESULT CWnd::Default()
{
    if (m_messageStack.empty())
        return 0;
    // A copy, not a reference: the default handling may send further messages, and their push_back
    // can move the stack's storage.
    const CurrentMessage m = m_messageStack.back();
    if (s_pfnDefaultHook)
        s_pfnDefaultHook(this, m.message, m.wParam);
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_ERASEBKGND:
        // The wParam carries the CDC to paint on; without one nothing is erased and FALSE says so.
        if (auto* dc = reinterpret_cast<CDC*>(wParam)) {
            // The class background of ordinary windows.
            CBrush brush(RGB(255, 255, 255));
            CBrush* old = dc->SelectObject(&brush);
            RECT r;
            dc->GetClipBox(&r);
            dc->PatBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
            // The old brush must go back before the local one is destroyed at the end of this
            // block.
            dc->SelectObject(old);
            return TRUE;
        }
        return FALSE;
    default:
        return 0;
    }
}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return int(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnTimer(UINT)
{
    Default();
}

// The rectangle is ignored here, so the whole widget is repainted; an override can be more exact.
void CWnd::OnInvalidate(const RECT*, BOOL)
{
    if (m_pWidget)
        m_pWidget->update();
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL bErase)
{
    OnInvalidate(rect, bErase);
}

void CWnd::UpdateWindow()
{
    RunPendingPaint();
}

void CWnd::GetClientRect(LPRECT rect) const
{
    *rect = RECT{0, 0, 0, 0};
    if (m_pWidget) {
        rect->right = m_pWidget->width();
        rect->bottom = m_pWidget->height();
    }
}

// Gives all zeros without a widget. A child's geometry is relative to its parent, hence the
// mapping through the parent. Right and bottom lie one past the last pixel: x 100 and width 50
// give 150, where QRect::right() would give 149.
void CWnd::GetWindowRect(LPRECT rect) const
{
    *rect = RECT{0, 0, 0, 0};
    if (!m_pWidget)
        return;
    const QRect frame = m_pWidget->isWindow() ? m_pWidget->frameGeometry() : m_pWidget->geometry();
    const QPoint topLeft = m_pWidget->isWindow()
                               ? frame.topLeft()
                               : m_pWidget->parentWidget()->mapToGlobal(frame.topLeft());
    *rect =
        RECT{topLeft.x(), topLeft.y(), topLeft.x() + frame.width(), topLeft.y() + frame.height()};
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*)
{
    if (!m_pWidget)
        return 0;
    // Drops an earlier timer of the same id, which keeps ids unique in m_timers. The list stores
    // the period asked for, not the merged one, so that MergeTimerTicks can go back to it.
    KillTimer(nIDEvent);
    m_timers.push_back({nIDEvent, StartTimer(nIDEvent, nElapse), nElapse});
    return nIDEvent;
}

int CWnd::StartTimer(UINT_PTR nIDEvent, UINT period)
{
    // While merged, a period of 20 becomes 1000, and one of 5000 stays as it is.
    const UINT effective = m_bTimersMerged ? std::max<UINT>(period, kMergedTimerPeriod) : period;
    return CTimerQueue::Get().Add(&m_timerSink, nIDEvent, effective);
}

void CWnd::StopAllTimers()
{
    if (CTimerQueue* queue = CTimerQueue::Existing())
        for (const Timer& t : m_timers)
            queue->Remove(t.handle);
    m_timers.clear();
}

void CWnd::MergeTimerTicks(bool bMerge)
{
    if (m_bTimersMerged == bMerge)
        return;
    m_bTimersMerged = bMerge;
    if (!m_pWidget)
        return;
    // Only the queue handles change; ids and asked periods stay. Without a widget the list is
    // empty and the flag alone is kept for later timers.
    for (Timer& t : m_timers) {
        CTimerQueue::Get().Remove(t.handle);
        t.handle = StartTimer(t.id, t.period);
    }
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->id == nIDEvent) {
            if (CTimerQueue* queue = CTimerQueue::Existing())
                queue->Remove(it->handle);
            // Erasing invalidates the iterator, so the loop has to be left at once.
            m_timers.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

UINT CWnd::GetTimerPeriod(UINT_PTR nIDEvent) const
{
    for (const Timer& t : m_timers)
        if (t.id == nIDEvent)
            return t.period;
    return 0;
}

// Turns left and right double clicks into messages, consumed whether or not a handler exists.
// Other events return false and go on to the widget.
bool CWnd::OnWidgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint p = me->position().toPoint();
        const UINT msg = me->button() == Qt::LeftButton    ? WM_LBUTTONDBLCLK
                         : me->button() == Qt::RightButton ? WM_RBUTTONDBLCLK
                                                           : 0;
        if (!msg)
            return false;
        SendMessage(msg, 0, MAKELPARAM_POINT(p.x(), p.y()));
        return true;
    }
    default:
        return false;
    }
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    const BOOL wasVisible = m_pWidget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        m_pWidget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        m_pWidget->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        m_pWidget->showNormal();
        break;
    default:
        m_pWidget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_pWidget && m_pWidget->isVisible();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    // Read before the change, as the result tells the former state: TRUE when the window was
    // disabled.
    const BOOL wasDisabled = !IsWindowEnabled();
    if (m_pWidget->isWindow()) {
        // Top-level windows are blocked by Qt's modality; keep their
        // children looking as they are and only remember the state.
        m_bTopLevelDisabled = !bEnable;
    } else {
        m_pWidget->setEnabled(bEnable);
    }
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    if (!m_pWidget)
        return FALSE;
    if (m_pWidget->isWindow())
        return !m_bTopLevelDisabled;
    return m_pWidget->isEnabled();
}

BOOL CWnd::IsIconic() const
{
    return m_pWidget && m_pWidget->isMinimized();
}
BOOL CWnd::IsZoomed() const
{
    return m_pWidget && m_pWidget->isMaximized();
}

void CWnd::SetWindowText(const QString& text)
{
    if (m_pWidget)
        m_pWidget->setWindowTitle(text);
}

QString CWnd::GetWindowText() const
{
    return m_pWidget ? m_pWidget->windowTitle() : QString();
}

void CWnd::SetFocus()
{
    if (m_pWidget)
        m_pWidget->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetForegroundWindow()
{
    if (!m_pWidget)
        return;
    QWidget* top = m_pWidget->window();
    top->raise();
    top->activateWindow();
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    if (!m_pWidget)
        return nullptr;
    // Searches all descendants, not just direct children, and returns the first match.
    const auto children = m_pWidget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        CWnd* wnd = FromWidget(child);
        if (wnd && int(wnd->m_nID) == nID)
            return wnd;
    }
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    if (!m_pWidget)
        return nullptr;
    // Widgets without a window object are skipped on the way up, unlike in GetTopLevelParent,
    // which gives null when the topmost widget has none.
    for (QWidget* p = m_pWidget->parentWidget(); p; p = p->parentWidget())
        if (CWnd* wnd = FromWidget(p))
            return wnd;
    return nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_pWidget)
        return nullptr;
    return FromWidget(m_pWidget->window());
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (m_pWidget)
        m_pWidget->setAcceptDrops(bAccept);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::DestroyWindow()
{
    if (!m_pWidget || m_bDestroying)
        return FALSE;
    // Stops a WM_DESTROY handler that calls DestroyWindow from starting a second round.
    m_bDestroying = true;
    // Child windows end first, as their parent still exists for them.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : m_pWidget->findChildren<QWidget*>())
        if (FromWidget(child))
            children.append(child);
    // The list includes nested descendants. Ending one may delete or detach others, so each is
    // checked again: the QPointer for deletion, the map for detachment.
    for (const QPointer<QWidget>& child : children)
        if (child)
            if (CWnd* wnd = FromWidget(child))
                wnd->DestroyWindow();

    // Sent while the widget is still attached, so that handlers can use it.
    SendMessage(WM_DESTROY);
    QWidget* widget = m_pWidget;
    DetachWidget();
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
    OnWidgetDestroyed();
    m_bDestroying = false;
    // With a handler of this object still on the call stack, WindowProc finishes the job at depth
    // 0. Otherwise PostNcDestroy may delete the object right here, and no member is read after it.
    if (m_nDispatchDepth > 0)
        m_bPendingNcDestroy = true;
    else
        PostNcDestroy();
    return TRUE;
}
