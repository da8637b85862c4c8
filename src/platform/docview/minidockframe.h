#pragma once
// The small frame of a floating toolbar: a short caption with the bar's
// name and a close box, a frame whose edges reflow the buttons into rows,
// and a system menu (right-click on the caption) whose only item is Hide.
// It never takes the keyboard focus: the main window stays active while
// the user clicks, drags or sizes it. A double-click on the caption docks
// the bar back where it was.

#include <QPointer>
#include <QWidget>

#include <functional>

class CDockContext;
class QMenu;
class QToolBar;

class CMiniDockFrame : public QWidget
{
public:
    // A frame for bar, a tool window of mainWindow; not yet shown.
    CMiniDockFrame(QWidget* mainWindow, QToolBar* bar);

    // The bar moves in; the frame appears with its client at topLeft
    // (global) in one row of buttons, unless the bar is hidden.
    void Float(const QPoint& topLeft);
    // The bar moves out again (its owner docks it); the frame hides.
    void Release();
    bool IsHolding() const { return m_bHolding; }

    std::function<void()> m_onDockBack;
    // Drags by the caption go to the bar's drag; without one the frame moves.
    CDockContext* m_pDockContext = nullptr;

    // Where the bar's client lies in the frame, and the frame of a bar in
    // one row of buttons.
    static QPoint ClientOffset();
    static QSize FrameSizeForOneRow(const QToolBar* bar);

    // The height of the frame for a width: caption, border and the rows
    // that the buttons need at that width.
    int HeightForWidthOfFrame(int width) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // What a screen reader finds in the frame: its caption, its close box
    // and its open system menu beside the bar (in minidockframe.cpp).
    friend class MiniFrameAccessible;
    friend class MiniFramePart;
    enum Edge { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };
    QRect CaptionRect() const;
    QRect CloseBoxRect() const;
    int EdgesAt(const QPoint& pos) const;
    // Lays the bar's items out in rows of at most this client width; the
    // size they take.
    QSize Reflow(int clientWidth, bool apply) const;
    static QSize Reflow(const QToolBar* bar, int clientWidth, bool apply);
    int OneRowWidth() const;
    void ApplyLayout();
    void ShowSystemMenu(const QPoint& globalPos);
    void Hide();
    void SizeFromEdges(const QPoint& globalPos);
    // Where the compositor places every window, the frame is a popup of
    // the main window that keeps the place it opened at: moved, it opens
    // again at its new place once no button is held.
    void ReopenWhereMoved();

    QPointer<QToolBar> m_pBar;
    QPointer<QMenu> m_pSystemMenu; // while it is open
    bool m_bHolding = false;
    // What a press on the frame started: a move, a sizing by some edges,
    // the close box, or nothing.
    int m_nSizingEdges = None;
    bool m_bMoving = false;
    bool m_bClosePressed = false;
    bool m_bReopen = false;
    QPoint m_ptPress;
    QRect m_rectPress;
    // The client width the buttons were laid out for. At a fractional scale
    // the window's size comes back rounded, up to a pixel short of it.
    int m_nClientWidth = 0;
};
