#include "platform/docview/dockcontext.h"

#include "platform/docview/framewnd.h"
#include "platform/docview/minidockframe.h"
#include "platform/docview/toolbar.h"
#include "platform/present/displayserver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kThin = 1;  // over a dock
constexpr int kThick = 4; // where the bar will float: as thick as a sizing frame
constexpr int kStrip = 4; // how deep a side without bars takes a drop

// The outline: a frame of halftone, as the classic drag rectangle was, in a
// window of its own that takes no input and no focus.
class DragOutline : public QWidget
{
public:
    explicit DragOutline(QWidget* owner)
        : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                             Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("dragoutline"));
        setWindowTitle(QStringLiteral("Drag outline"));
    }
    void Place(const QRect& rect, int thickness)
    {
        if (geometry() != rect)
            setGeometry(rect);
        if (thickness != m_nThickness || rect.size() != m_size) {
            m_nThickness = thickness;
            m_size = rect.size();
            const QRect all(QPoint(0, 0), rect.size());
            setMask(QRegion(all).subtracted(
                QRegion(all.adjusted(thickness, thickness, -thickness, -thickness))));
        }
        if (isHidden())
            show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }

private:
    int m_nThickness = 0;
    QSize m_size;
};

// The size of a bar docked in a row (or a column): its buttons one after
// the other with the grip and margins the style gives a docked bar.
QSize DockedSize(const QToolBar* bar, Qt::Orientation orientation)
{
    const bool horizontal = orientation == Qt::Horizontal;
    int along = 0;
    int cross = 0;
    int items = 0;
    for (QAction* action : bar->actions()) {
        const QWidget* item = bar->widgetForAction(action);
        if (!item || item->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        const QSize size = item->size().expandedTo(item->minimumSize());
        along += horizontal ? size.width() : size.height();
        cross = std::max(cross, horizontal ? size.height() : size.width());
        ++items;
    }
    const QStyle* style = bar->style();
    const int spacing = style->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, bar);
    const int margin = style->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, bar) +
                       style->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar);
    const int grip =
        bar->isMovable()
            ? style->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar) + spacing
            : 0;
    along += grip + std::max(0, items - 1) * spacing + 2 * margin;
    cross += 2 * margin;
    return horizontal ? QSize(along, cross) : QSize(cross, along);
}

QPoint Clamped(const QPoint& pt, const QSize& size)
{
    return QPoint(std::clamp(pt.x(), 0, std::max(0, size.width() - 1)),
                  std::clamp(pt.y(), 0, std::max(0, size.height() - 1)));
}

} // namespace

// While a drag lasts: Escape cancels it, Ctrl keeps the bar floating.
class DragKeyWatcher : public QObject
{
public:
    explicit DragKeyWatcher(CDockContext* context) : m_pContext(context)
    {
        qApp->installEventFilter(this);
    }
    ~DragKeyWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && event->type() == QEvent::KeyPress) {
            m_pContext->CancelDrag();
            return true;
        }
        if (key->key() == Qt::Key_Control && m_pContext->m_bTracking) {
            m_pContext->Track(m_pContext->m_ptLast, event->type() == QEvent::KeyPress);
            return true;
        }
        return false;
    }

private:
    CDockContext* m_pContext;
};

CDockContext::CDockContext(CToolBar* pBar) : m_pBar(pBar) {}

CDockContext::~CDockContext()
{
    StopWatchingKeys();
    delete m_pOutline;
}

void CDockContext::StartDrag(const QPoint& pt, const QPoint& ptInside)
{
    QToolBar* bar = m_pBar->GetToolBarCtrl();
    if (!bar || !m_pBar->GetDockingStyle())
        return;
    m_bPressed = true;
    m_bTracking = false;
    m_ptStart = m_ptLast = pt;
    m_nDockBar = 0;

    // Where the bar stands now, and the sizes it would have elsewhere.
    const QPoint topLeft = pt - ptInside;
    QPoint barTopLeft = topLeft;
    if (m_pBar->IsFloating()) {
        m_rectFloat = QRect(topLeft, m_pBar->m_pMiniFrame->size());
        barTopLeft += CMiniDockFrame::ClientOffset();
    } else {
        m_rectFloat = QRect(topLeft - CMiniDockFrame::ClientOffset(),
                            CMiniDockFrame::FrameSizeForOneRow(bar));
    }
    m_sizeHorz = DockedSize(bar, Qt::Horizontal);
    m_sizeVert = DockedSize(bar, Qt::Vertical);
    m_ptGripFloat = Clamped(pt - m_rectFloat.topLeft(), m_rectFloat.size());
    m_ptGripHorz = Clamped(pt - barTopLeft, m_sizeHorz);
    m_ptGripVert = Clamped(pt - barTopLeft, m_sizeVert);
}

void CDockContext::Move(const QPoint& pt, bool bNoDock)
{
    if (!m_bPressed)
        return;
    m_ptLast = pt;
    if (!m_bTracking) {
        if ((pt - m_ptStart).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bTracking = true;
        if (!m_pKeyWatcher)
            m_pKeyWatcher = new DragKeyWatcher(this);
    }
    Track(pt, bNoDock);
}

void CDockContext::Track(const QPoint& pt, bool bNoDock)
{
    m_bNoDock = bNoDock;
    // Each outline keeps the pointer where it took hold of the bar.
    const QRect horz(pt - m_ptGripHorz, m_sizeHorz);
    const QRect vert(pt - m_ptGripVert, m_sizeVert);
    m_nDockBar = bNoDock ? 0 : DockBarAt(horz, vert);
    switch (m_nDockBar) {
    case AFX_IDW_DOCKBAR_TOP:
    case AFX_IDW_DOCKBAR_BOTTOM:
        m_rectDrop = horz;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
    case AFX_IDW_DOCKBAR_RIGHT:
        m_rectDrop = vert;
        break;
    default:
        m_rectDrop = QRect(pt - m_ptGripFloat, m_rectFloat.size());
        break;
    }
    ShowOutline(m_rectDrop, m_nDockBar ? kThin : kThick);
}

UINT CDockContext::DockBarAt(const QRect& rectHorz, const QRect& rectVert) const
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pBar->GetDockingFrame());
    QMainWindow* mw = frame ? frame->GetMainWindowWidget() : nullptr;
    if (!mw || !mw->isVisible())
        return 0;
    // The band between the menu bar and the status bar, and the client
    // area inside it: the rows of each side lie between the two.
    QRect inner = mw->rect();
    if (QWidget* menu = mw->menuWidget(); menu && menu->isVisible())
        inner.setTop(menu->geometry().bottom() + 1);
    if (auto* status = mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && status->isVisible())
        inner.setBottom(status->geometry().top() - 1);
    const QRect client = mw->centralWidget() ? mw->centralWidget()->geometry() : inner;
    const QPoint origin = mw->mapToGlobal(QPoint(0, 0));
    struct Side
    {
        UINT dockBar;
        DWORD align;
        QRect strip;
        bool horizontal;
    };
    // A side without bars still takes a drop a few pixels deep.
    const Side sides[] = {
        {AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP,
         QRect(inner.topLeft(),
               QPoint(inner.right(), std::max(client.top() - 1, inner.top() + kStrip - 1))),
         true},
        {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM,
         QRect(QPoint(inner.left(), std::min(client.bottom() + 1, inner.bottom() - kStrip + 1)),
               inner.bottomRight()),
         true},
        {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT,
         QRect(QPoint(inner.left(), client.top()),
               QPoint(std::max(client.left() - 1, inner.left() + kStrip - 1), client.bottom())),
         false},
        {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT,
         QRect(QPoint(std::min(client.right() + 1, inner.right() - kStrip + 1), client.top()),
               QPoint(inner.right(), client.bottom())),
         false},
    };
    for (const Side& side : sides) {
        if (!(m_pBar->GetDockingStyle() & side.align))
            continue;
        if (side.strip.translated(origin).intersects(side.horizontal ? rectHorz : rectVert))
            return side.dockBar;
    }
    return 0;
}

void CDockContext::EndDrag(const QPoint& pt)
{
    if (!m_bPressed)
        return;
    const bool tracking = m_bTracking;
    if (tracking)
        Track(pt, m_bNoDock);
    const UINT dockBar = m_nDockBar;
    const QRect drop = m_rectDrop;
    CancelDrag();
    if (!tracking)
        return;
    // Once the release has been handled: the bar may move to another window.
    // (The watcher goes with the bar object; its widget only later.)
    CToolBar* owner = m_pBar;
    QTimer::singleShot(0, owner->m_pWatcher, [owner, dockBar, drop] {
        if (dockBar)
            owner->DockAt(dockBar, drop);
        else
            owner->FloatAt(drop.topLeft());
    });
}

void CDockContext::CancelDrag()
{
    m_bPressed = false;
    m_bTracking = false;
    m_nDockBar = 0;
    HideOutline();
    StopWatchingKeys();
}

void CDockContext::StopWatchingKeys()
{
    delete m_pKeyWatcher;
    m_pKeyWatcher = nullptr;
}

void CDockContext::ShowOutline(const QRect& rect, int thickness)
{
    // Where the compositor places windows itself an outline would stand
    // anywhere: the bar still lands where it is dropped.
    if (!CDisplayServer::Get().PlacesWindows())
        return;
    if (!m_pOutline) {
        auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, m_pBar->GetDockingFrame());
        m_pOutline = new DragOutline(frame ? frame->GetMainWindowWidget() : nullptr);
    }
    static_cast<DragOutline*>(m_pOutline.data())->Place(rect, thickness);
}

void CDockContext::HideOutline()
{
    if (m_pOutline)
        m_pOutline->hide();
}
