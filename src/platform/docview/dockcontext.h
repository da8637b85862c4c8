#pragma once
// Dragging a toolbar, by the grip of a docked bar or the caption of a
// floating one. An outline follows the pointer and shows where the bar will
// land: thin, the size of the docked bar, over a side of the frame it may
// dock on; thick, the size of its small frame, where it will float. Ctrl
// held keeps it floating; Escape leaves it where it was.

#include "platform/core/windefs.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class CToolBar;
class QObject;
class QWidget;

class CDockContext
{
public:
    explicit CDockContext(CToolBar* pBar);
    ~CDockContext();
    CDockContext(const CDockContext&) = delete;
    CDockContext& operator=(const CDockContext&) = delete;

    // The left button went down on the grip or the caption: at pt on the
    // screen, at ptInside in the bar, or in its small frame while it floats.
    // (The pointer's place inside is the display server's own; a window's
    // place that Qt was last told may lag behind a move.)
    void StartDrag(const QPoint& pt, const QPoint& ptInside);
    // The pointer moved with the button held; bNoDock while Ctrl is held.
    void Move(const QPoint& pt, bool bNoDock);
    // The button went up: the bar lands where the outline showed.
    void EndDrag(const QPoint& pt);
    void CancelDrag();
    bool IsPressed() const { return m_bPressed; }

private:
    friend class DragKeyWatcher;
    void Track(const QPoint& pt, bool bNoDock);
    // The side whose dock strip the outlines touch, 0 for none.
    UINT DockBarAt(const QRect& rectHorz, const QRect& rectVert) const;
    void ShowOutline(const QRect& rect, int thickness);
    void HideOutline();
    void StopWatchingKeys();

    CToolBar* m_pBar;
    bool m_bPressed = false;  // the button is down after a press on the grip or caption
    bool m_bTracking = false; // moved far enough: the outline shows
    QPoint m_ptStart;
    QPoint m_ptLast;
    bool m_bNoDock = false;
    // At the press: where the bar would float, and its size docked in a
    // row and in a column, each with the pointer's place in it.
    QRect m_rectFloat;
    QSize m_sizeHorz;
    QSize m_sizeVert;
    QPoint m_ptGripFloat;
    QPoint m_ptGripHorz;
    QPoint m_ptGripVert;
    UINT m_nDockBar = 0;
    QRect m_rectDrop;
    QPointer<QWidget> m_pOutline;
    QObject* m_pKeyWatcher = nullptr;
};
