#pragma once
// A window of the framework over a QWidget.
//
// Window messages reach the handlers of the class's message map through
// WindowProc; what no entry handles goes to DefWindowProc. Double clicks
// and closing arrive from Qt through an event filter that every attached
// widget carries; timers from CTimerQueue.

#include "platform/core/cmdtarget.h"
#include "platform/window/timerqueue.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <vector>

#include <QWidget>
class QEvent;
class CDC;
class CMenu;

struct CREATESTRUCT
{
    void* lpCreateParams = nullptr;
    class CWnd* hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;

    QWidget* GetSafeWidget() const { return m_pWidget; }
    bool IsWindow() const { return m_pWidget != nullptr; }
    static CWnd* FromWidget(const QWidget* widget);
    // Binds a widget to this window object; the widget's destruction ends the window.
    void Attach(QWidget* widget);

    UINT GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(UINT id) { m_nID = id; }

    // Messages
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Painting
    void InvalidateRect(LPCRECT rect, BOOL bErase = TRUE);
    void Invalidate(BOOL bErase = TRUE) { InvalidateRect(nullptr, bErase); }
    // Runs a pending paint now instead of at the next turn of the event loop.
    void UpdateWindow();
    virtual void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const; // screen coordinates

    // Timers: one per id; setting an id again replaces its timer. Timers of
    // all windows that fall due together are served in one pass.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void* lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    // Period of the running timer with this id, 0 when there is none.
    UINT GetTimerPeriod(UINT_PTR nIDEvent) const;
    // While merged, the ticks of this window's timers arrive at most once per
    // kMergedTimerPeriod: for a window that nothing of can be seen, whose
    // ticks would only mark what is already marked.
    void MergeTimerTicks(bool bMerge);
    bool AreTimerTicksMerged() const { return m_bTimersMerged; }
    static constexpr UINT kMergedTimerPeriod = 1000;

    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    void SetFocus();
    void SetForegroundWindow();
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    void DragAcceptFiles(BOOL bAccept = TRUE);
    BOOL DestroyWindow();

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called once the window is gone; frames and views delete themselves here.
    virtual void PostNcDestroy();

    // A Qt event for the attached widget; true when it was consumed.
    virtual bool OnWidgetEvent(QEvent* event);
    // Pending paint work of this window, if it paints (views do).
    virtual void RunPendingPaint() {}
    virtual void OnInvalidate(const RECT* rect, BOOL bErase);

    // Test support: called with every message that reaches the default handling.
    static void (*s_pfnDefaultHook)(CWnd* wnd, UINT message, WPARAM wParam);

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnClose();
    void OnTimer(UINT nIDEvent);

    // Called when the widget is going away, before PostNcDestroy.
    virtual void OnWidgetDestroyed() {}

    QPointer<QWidget> m_pWidget;
    UINT m_nID = 0;

private:
    void DetachWidget();
    int StartTimer(UINT_PTR nIDEvent, UINT period);
    void StopAllTimers();
    struct Timer
    {
        UINT_PTR id;
        int handle; // in CTimerQueue
        UINT period;
    };
    std::vector<Timer> m_timers;
    struct TimerSink : CTimerQueue::Target
    {
        explicit TimerSink(CWnd* wnd) : m_pWnd(wnd) {}
        void OnTimerTick(UINT_PTR id) override { m_pWnd->SendMessage(WM_TIMER, id, 0); }
        CWnd* m_pWnd;
    };
    TimerSink m_timerSink{this};
    struct CurrentMessage
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<CurrentMessage> m_messageStack;
    bool m_bDestroying = false;
    bool m_bTimersMerged = false;
    bool m_bPendingNcDestroy = false;
    bool m_bTopLevelDisabled = false;
    int m_nDispatchDepth = 0;
    QMetaObject::Connection m_destroyedConnection;

    friend class WndEventFilter;
    DECLARE_MESSAGE_MAP()
};

// Runs posted messages for a window in the event loop's next turn.
void AfxPostWindowMessage(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
