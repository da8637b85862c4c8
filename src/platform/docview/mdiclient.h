#pragma once
// The MDI client area: Qt's MDI area with the icons kept where they were put.
// Qt lays every icon out anew along the bottom of the visible part whenever
// a window is minimised or restored, the area is scrolled or resized; the
// platform's client keeps each icon in its place, scrolled with the other
// windows, and gives a newly minimised window the first free place of the
// icon rows.

#include <QMdiArea>

class QMdiSubWindow;

class CMDIClient : public QMdiArea
{
public:
    explicit CMDIClient(QWidget* parent = nullptr);

    // Watches a new star window's state; call once it is added to the area.
    void WatchSubWindow(QMdiSubWindow* sub);
    // The icon of sub stays where it is now (after the user moved it, or
    // the icons were arranged).
    void KeepIconPlace(QMdiSubWindow* sub);
    // Every icon back to its own place.
    void RestoreIconPlaces();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Content coordinates: the place in the viewport plus the scroll offset,
    // which scrolling leaves unchanged.
    QPoint ScrollOffset() const;
    void OnStateChanged(QMdiSubWindow* sub, Qt::WindowStates oldState, Qt::WindowStates newState);
    void PlaceNewIcon(QMdiSubWindow* sub);
    bool m_bRestoring = false;
};
