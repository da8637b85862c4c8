#pragma once
// Shows the surfaces of the views of one top-level window at most once per
// display refresh, when the platform is ready for a frame.
//
// Views step into their surfaces at every tick and ask for a frame; the copy
// to the screen runs when the window's UpdateRequest arrives (on Wayland it
// follows the compositor's frame callbacks) and at least one refresh period
// after the last copy, for everything changed since then. The presenter also
// tells whether anything of the window can be seen: exposed, and on X not
// fully obscured by other windows.

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <vector>

class CView;
class QWidget;
class QWindow;

class CViewPresenter : public QObject
{
public:
    // The presenter of the top-level window of the widget, made on first
    // use; nullptr while the widget has no native window.
    static CViewPresenter* For(QWidget* widget);

    QWindow* GetWindow() const { return m_pWindow; }
    // Asks for a copy of the view's changes at the next frame.
    void RequestFrame(CView* view);
    void Forget(CView* view);
    // False while the window is not exposed or fully obscured.
    bool IsShowing() const;

    // Waits until the display server has done what it was sent, so that a
    // copy's time includes the server's part; false where that cannot be had.
    bool SyncWithServer() const;

    // Whether showing the whole view costs less here than the rectangles,
    // by what the copies so far have cost on this machine.
    static bool PreferWhole(std::size_t rects, long long area, long long fullArea);
    // Whether the copy just chosen is timed: timing waits for the display
    // server, a round trip that only some copies pay once the costs are known.
    static bool MeasureCopy(bool whole);
    static void RecordCopy(bool whole, std::size_t rects, long long area, long long fullArea,
                           qint64 nanoseconds);
    static void ResetCostsForTesting();
    // Test support: rectangles always, for checks of the region they make.
    static void PreferRectanglesForTesting(bool always);

    // Copies now, by the normal path, what every window has waiting for its
    // next frame: for a check that compares the screen with the surfaces.
    static void CopyAllPending();

    // Test support: the native window was seen fully obscured or not.
    void SetObscured(bool obscured);
    unsigned long GetCopyCount() const { return m_nCopies; }

    ~CViewPresenter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    CViewPresenter(QWindow* window, QWidget* top);
    void CopyNow();
    // Before Qt shows any part of its copy of the window.
    void SyncBackingStores();
    void WakeViews();
    void WatchVisibility();
    qint64 RefreshPeriodNs() const;

    QWindow* m_pWindow;
    QPointer<QWidget> m_pTop;
    std::vector<CView*> m_views;
    QBasicTimer m_copyTimer;
    QElapsedTimer m_sinceCopy;
    unsigned long m_nCopies = 0;
    bool m_bRequested = false;
    bool m_bExposed = true;
    bool m_bObscured = false;

    friend class CViewPresenterNativeFilter;
};
