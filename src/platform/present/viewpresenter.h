#pragma once
// Shows the surfaces of the views of one top-level window at most once per
// display refresh, when the platform is ready for a frame, and tells views
// whether anything of them can be seen.
//
// Views paint into their surfaces at every tick and ask for a frame; the
// copy to the screen runs when the window's UpdateRequest arrives (on
// Wayland it follows the compositor's frame callbacks) and at least one
// refresh period after the last copy, for everything changed since then.
// The presenter reaches views only through CPresentable.

#include "platform/present/framewatch.h"
#include "platform/present/widgetocclusion.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <vector>

class CPresentable;
class QWidget;
class QWindow;

class CViewPresenter : public QObject
{
public:
    // The view has something to show: its changes are copied at the next
    // frame of its window (at once while it has no native window).
    static void RequestFrame(CPresentable* view);
    // While one lives, frames asked for are gathered and each window's
    // presenter is asked once, when the outermost one ends: a pass of
    // paints asks for one frame a window, however many views it painted.
    class Pass
    {
    public:
        Pass();
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        CWidgetSnapshot m_snapshot;
    };
    // The view is going away.
    static void Forget(CPresentable* view);
    // Whether the view may paint now; when not, the view is told it is
    // unseen, and told again once it may have come into sight.
    static bool MayPaint(CPresentable* view);
    // Something of the view may have come into sight (shown, restored, an
    // expose of its widget): a view told it is unseen is told it is seen.
    static void MayBeSeen(CPresentable* view);
    // Whether anything of the view can be seen: shown, not minimised, its
    // window exposed and not fully obscured, not hidden by widgets above it.
    static bool CanBeSeen(const CPresentable* view);

    // Copies now, by the normal path, what every window has waiting for its
    // next frame: for a check that compares the screen with the surfaces.
    static void CopyAllPending();

    // The steady clock in nanoseconds that frames are timed by; null
    // restores the system's.
    using Clock = std::int64_t (*)();
    static void SetClock(Clock clock);

    ~CViewPresenter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry
    {
        CPresentable* view;
        // What shared-memory copies showed that Qt's copy of the window lacks.
        QRect staleInStore;
    };

    // The presenter of the widget's top-level window, made on first use;
    // nullptr while it has no native window.
    static CViewPresenter* For(QWidget* widget);
    CViewPresenter(QWindow* window, QWidget* top);
    void Request(CPresentable* view);
    // The view's changes go with this window's frames.
    void Join(CPresentable* view);
    // A frame is wanted: copied now if due, else at the window's next frame.
    void Ask();
    // Has Qt commit the window again where the frame asked for stopped
    // coming while it is shown; at most once in kNudgeMs.
    void Nudge();
    static constexpr int kNudgeMs = 500;
    bool Has(const CPresentable* view) const;
    void Remove(const CPresentable* view);
    bool IsShowing() const;
    bool MissesFrames() const;
    // Takes in what came of the frames of the views' own pixels on the
    // screen since last time: before each view asks whether it may paint.
    void FollowSharedFrames();
    // The frame asked for came or is no longer waited for.
    void FrameCame();
    void SetObscured(bool obscured);
    bool OnWindowEvent(QEvent* event);
    void CopyNow();
    // Before Qt shows any part of its copy of the window.
    void SyncBackingStores();
    void WakeViews();
    qint64 RefreshPeriodNs() const;

    QWindow* m_pWindow;
    QPointer<QWidget> m_pTop;
    QElapsedTimer m_sinceNudge;
    std::vector<Entry> m_views;
    QBasicTimer m_copyTimer;
    QElapsedTimer m_sinceCopy;
    CFrameWatch m_frames;
    // The frames of views the server shows from their own pixels, beside
    // the window's (see FollowSharedFrames).
    CFrameWatch m_sharedFrames;
    unsigned long m_nSharedFramesCome = 0;
    // The pass that last took them in.
    unsigned long m_nSharedFramesPass = 0;
    bool m_bRequested = false;
    bool m_bAskedInPass = false;
    bool m_bExposed = true;
    bool m_bObscured = false;
};
