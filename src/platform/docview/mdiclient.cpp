/*
 * Keeps each minimised window where it was put, although the base area moves icons during its own
 * layout. A place is stored on the subwindow as a dynamic property in content coordinates, so it
 * survives scrolling. The overrides share one pattern: the base class acts first, then
 * RestoreIconPlaces moves displaced icons back. A state change reported through WatchSubWindow
 * drops the old place, and a newly minimised window gets a fresh one from PlaceNewIcon.
 */
#include "platform/docview/mdiclient.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <vector>

namespace {

constexpr const char* kIconPlaceProperty = "afxIconPlace";

bool HasIconPlace(const QMdiSubWindow* sub)
{
    return sub->property(kIconPlaceProperty).isValid();
}

} // namespace

CMDIClient::CMDIClient(QWidget* parent) : QMdiArea(parent) {}

QPoint CMDIClient::ScrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CMDIClient::WatchSubWindow(QMdiSubWindow* sub)
{
    // Connected after the area's own handler, which lays the icons out first.
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, this,
                     [this, sub](Qt::WindowStates oldState, Qt::WindowStates newState) {
                         OnStateChanged(sub, oldState, newState);
                     });
}

void CMDIClient::OnStateChanged(QMdiSubWindow* sub, Qt::WindowStates oldState,
                                Qt::WindowStates newState)
{
    const bool wasMinimized = oldState & Qt::WindowMinimized;
    const bool minimized = newState & Qt::WindowMinimized;
    // Other changes, such as normal to maximised, leave the stored places alone.
    if (wasMinimized == minimized)
        return;
    // Cleared first, so that the restore skips this window; the other icons must be back in place
    // before PlaceNewIcon reads their geometry.
    sub->setProperty(kIconPlaceProperty, QVariant());
    RestoreIconPlaces();
    if (minimized)
        PlaceNewIcon(sub);
}

void CMDIClient::KeepIconPlace(QMdiSubWindow* sub)
{
    // With the view scrolled down by 100, an icon at y 420 is stored as 520; scrolled to 130, it
    // is restored to 390.
    if (sub && sub->isMinimized())
        sub->setProperty(kIconPlaceProperty, sub->pos() + ScrollOffset());
}

void CMDIClient::RestoreIconPlaces()
{
    // A move that leads back here returns at once instead of nesting.
    if (m_bRestoring)
        return;
    m_bRestoring = true;
    const QPoint offset = ScrollOffset();
    for (QMdiSubWindow* sub : subWindowList()) {
        if (!sub->isMinimized() || !HasIconPlace(sub))
            continue;
        const QPoint place = sub->property(kIconPlaceProperty).toPoint() - offset;
        if (sub->pos() != place)
            sub->move(place);
    }
    m_bRestoring = false;
}

void CMDIClient::PlaceNewIcon(QMdiSubWindow* sub)
{
    // Rows along the bottom of the visible part, left to right, the lowest
    // first: the first place that no other icon covers.
    std::vector<QRect> taken;
    for (QMdiSubWindow* other : subWindowList())
        if (other != sub && !other->isHidden() && other->isMinimized())
            taken.push_back(other->geometry());
    const QRect area = viewport()->rect();
    const QSize size = sub->size();
    // At least 1, since the slot arithmetic below divides by it.
    const int perRow = std::max(1, area.width() / std::max(1, size.width()));
    QPoint place(area.left(), area.bottom() + 1 - size.height());
    for (int slot = 0;; ++slot) {
        // In a 640 by 480 area with 160 by 30 icons, perRow is 4, so slot 5 is the second place of
        // the second row: x 160, y 420.
        place = QPoint(area.left() + slot % perRow * size.width(),
                       area.bottom() + 1 - (slot / perRow + 1) * size.height());
        const QRect candidate(place, size);
        bool free = true;
        for (const QRect& other : taken)
            free = free && !other.intersects(candidate);
        // Past the top of the area every place is as good as the last.
        if (free || place.y() < area.top() - size.height())
            break;
    }
    sub->move(place);
    KeepIconPlace(sub);
}

void CMDIClient::scrollContentsBy(int dx, int dy)
{
    QMdiArea::scrollContentsBy(dx, dy);
    RestoreIconPlaces();
}

void CMDIClient::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    RestoreIconPlaces();
}

void CMDIClient::timerEvent(QTimerEvent* event)
{
    QMdiArea::timerEvent(event);
    RestoreIconPlaces();
}

bool CMDIClient::eventFilter(QObject* watched, QEvent* event)
{
    const bool done = QMdiArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (qobject_cast<QMdiSubWindow*>(watched))
            RestoreIconPlaces();
        break;
    default:
        break;
    }
    return done;
}

bool CMDIClient::viewportEvent(QEvent* event)
{
    // The base class handles the removal first, so its layout is finished when the icons are put
    // back.
    const bool done = QMdiArea::viewportEvent(event);
    if (event->type() == QEvent::ChildRemoved)
        RestoreIconPlaces();
    return done;
}
