#include "platform/docview/minidockframe.h"
#include "platform/present/displayserver.h"

#include "platform/core/windefs.h"
#include "platform/docview/dockcontext.h"
#include "platform/resources/resources.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <qdrawutil.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kBorder = 3;   // the sizing frame around the caption and the buttons
constexpr int kCaption = 15; // a small caption, as tool windows have
constexpr int kGrip = 5;     // how far into the frame an edge can be taken

// Decided by type alone: whatever is not a QToolButton counts as a gap, a separator above all, and
// may be dropped at a row's end.
bool IsGap(const QWidget* item)
{
    return !qobject_cast<const QToolButton*>(item);
}

QRect ToGlobal(const QWidget* widget, const QRect& rect)
{
    return QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

} // namespace

// The caption (a title bar named after the bar) or the close box (a button
// that hides the bar) of a floating frame.
class MiniFramePart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MiniFramePart(CMiniDockFrame* frame, QAccessible::Role role) : m_pFrame(frame), m_role(role) {}
    bool isValid() const override { return m_pFrame; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_pFrame ? m_pFrame->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_pFrame.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_pFrame)
            return QString();
        // The close box is named as Qt names the close buttons of its own frames.
        return m_role == QAccessible::TitleBar
                   ? m_pFrame->windowTitle()
                   : QCoreApplication::translate("QMdiSubWindow", "Close");
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_pFrame)
            return QRect();
        return ToGlobal(m_pFrame, m_role == QAccessible::TitleBar ? m_pFrame->CaptionRect()
                                                                  : m_pFrame->CloseBoxRect());
    }
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_pFrame || !m_pFrame->isVisible())
            state.invisible = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface && m_role == QAccessible::Button)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && m_pFrame)
            m_pFrame->Hide();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CMiniDockFrame> m_pFrame;
    QAccessible::Role m_role;
};

// The frame: a window whose children are its caption, its close box, the
// bar, and while it is open the system menu (whose parent it is).
class MiniFrameAccessible : public QAccessibleWidget
{
public:
    explicit MiniFrameAccessible(CMiniDockFrame* frame)
        : QAccessibleWidget(frame, QAccessible::Window)
    {
        m_parts[0] = QAccessible::registerAccessibleInterface(
            new MiniFramePart(frame, QAccessible::TitleBar));
        m_parts[1] =
            QAccessible::registerAccessibleInterface(new MiniFramePart(frame, QAccessible::Button));
    }
    ~MiniFrameAccessible() override
    {
        for (QAccessible::Id id : m_parts)
            QAccessible::deleteAccessibleInterface(id);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? Frame()->windowTitle() : QAccessibleWidget::text(t);
    }
    int childCount() const override
    {
        return 2 + QAccessibleWidget::childCount() + (Menu() ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0 || index == 1)
            return QAccessible::accessibleInterface(m_parts[std::size_t(index)]);
        const int widgets = QAccessibleWidget::childCount();
        if (index >= 2 && index < 2 + widgets)
            return QAccessibleWidget::child(index - 2);
        if (index == 2 + widgets && Menu())
            return QAccessible::queryAccessibleInterface(Menu());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        for (std::size_t i = 0; i < 2; ++i)
            if (QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child)) == m_parts[i])
                return int(i);
        if (Menu() && child->object() == Menu())
            return 2 + QAccessibleWidget::childCount();
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + 2;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint pos = Frame()->mapFromGlobal(QPoint(x, y));
        if (Frame()->CloseBoxRect().contains(pos))
            return child(1);
        if (Frame()->CaptionRect().contains(pos))
            return child(0);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    CMiniDockFrame* Frame() const { return static_cast<CMiniDockFrame*>(widget()); }
    QMenu* Menu() const
    {
        QMenu* menu = Frame()->m_pSystemMenu;
        return menu && menu->isVisible() ? menu : nullptr;
    }
    std::array<QAccessible::Id, 2> m_parts{};
};

namespace {

QAccessibleInterface* MiniFrameAccessibleFactory(const QString&, QObject* object)
{
    if (auto* frame = dynamic_cast<CMiniDockFrame*>(object))
        return new MiniFrameAccessible(frame);
    return nullptr;
}

} // namespace

CMiniDockFrame::CMiniDockFrame(QWidget* mainWindow, QToolBar* bar)
    : QWidget(mainWindow, (CDisplayServer::Get().PlacesWindows() ? Qt::Tool : Qt::ToolTip) |
                              Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_pBar(bar)
{
    // A tool window of the main window that the window manager keeps above
    // it and never activates: the main window keeps the focus and its
    // active title while the user works with the bar. Where the compositor
    // places every window (Wayland) a tool window is a top-level of its own
    // that the compositor puts where it likes and gives the keyboard to
    // (sway then draws no menu of the main window); a popup of the main
    // window that takes no keyboard opens where the bar was dropped and
    // leaves the keyboard where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setObjectName(QStringLiteral("minidockframe"));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(MiniFrameAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void CMiniDockFrame::Float(const QPoint& topLeft)
{
    if (!m_pBar)
        return;
    const bool shown = !m_pBar->isHidden();
    m_bHolding = true;
    m_pBar->setParent(this);
    m_pBar->setOrientation(Qt::Horizontal);
    m_pBar->installEventFilter(this);
    // The bar's own layout keeps one line and hides what does not fit;
    // here the frame lays the buttons out in rows instead.
    if (QLayout* layout = m_pBar->layout())
        layout->setEnabled(false);
    if (auto* extension = m_pBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        extension->hide();
    setWindowTitle(m_pBar->windowTitle());
    m_nClientWidth = OneRowWidth();
    const int width = m_nClientWidth + 2 * kBorder;
    setGeometry(topLeft.x() - kBorder, topLeft.y() - kBorder - kCaption, width,
                HeightForWidthOfFrame(width));
    m_pBar->setVisible(shown);
    ApplyLayout();
    setVisible(shown);
}

void CMiniDockFrame::Release()
{
    // Cleared first, so that nothing that follows lays the bar out again. The bar stays a child of
    // the frame until its owner takes it, and m_pBar is kept for the next Float.
    m_bHolding = false;
    if (m_pBar) {
        m_pBar->removeEventFilter(this);
        if (QLayout* layout = m_pBar->layout())
            layout->setEnabled(true);
    }
    hide();
}

QRect CMiniDockFrame::CaptionRect() const
{
    return QRect(kBorder, kBorder, width() - 2 * kBorder, kCaption);
}

QRect CMiniDockFrame::CloseBoxRect() const
{
    const QRect caption = CaptionRect();
    const int side = kCaption - 4;
    // The box is 11 pixels square and leaves 2 free above, below and to the right; QRect::right()
    // is the last column inside, hence the extra 1.
    return QRect(caption.right() - side - 1, caption.top() + 2, side, side);
}

int CMiniDockFrame::EdgesAt(const QPoint& pos) const
{
    // The sides and the bottom can be taken 5 pixels deep, the top only 3, because the caption
    // starts right below it and is for moving. A corner gives two bits, Left | Top being 5; None
    // is 0, which callers test as false.
    int edges = None;
    if (pos.x() < kGrip)
        edges |= Left;
    else if (pos.x() >= width() - kGrip)
        edges |= Right;
    if (pos.y() < kBorder)
        edges |= Top;
    else if (pos.y() >= height() - kGrip)
        edges |= Bottom;
    return edges;
}

QSize CMiniDockFrame::Reflow(int clientWidth, bool apply) const
{
    return m_pBar ? Reflow(m_pBar, clientWidth, apply) : QSize();
}

QSize CMiniDockFrame::Reflow(const QToolBar* bar, int clientWidth, bool apply)
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (QAction* action : bar->actions()) {
        QWidget* item = bar->widgetForAction(action);
        if (!item)
            continue;
        const QSize size = item->size().expandedTo(item->minimumSize());
        const bool gap = IsGap(item);
        if (!gap && x > 0 && x + size.width() > clientWidth) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        // A gap at either end of a row is left out.
        if (gap && (x == 0 || x + size.width() > clientWidth)) {
            if (apply)
                item->hide();
            continue;
        }
        if (apply) {
            item->move(x, y);
            item->show();
        }
        x += size.width();
        rowHeight = std::max(rowHeight, gap ? 0 : size.height());
        widest = std::max(widest, x);
    }
    return QSize(widest, y + rowHeight);
}

int CMiniDockFrame::OneRowWidth() const
{
    // A width of over a million pixels, so that no button wraps, yet far from overflowing when
    // item widths are added.
    return Reflow(1 << 20, false).width();
}

QPoint CMiniDockFrame::ClientOffset()
{
    return QPoint(kBorder, kBorder + kCaption);
}

QSize CMiniDockFrame::FrameSizeForOneRow(const QToolBar* bar)
{
    const QSize content = Reflow(bar, 1 << 20, false);
    return QSize(content.width() + 2 * kBorder, content.height() + 2 * kBorder + kCaption);
}

int CMiniDockFrame::HeightForWidthOfFrame(int width) const
{
    // For example, a width of 106 leaves 100 for the buttons; two rows of 24 then give 48 + 6 + 15
    // = 69.
    return Reflow(width - 2 * kBorder, false).height() + 2 * kBorder + kCaption;
}

void CMiniDockFrame::ApplyLayout()
{
    if (!m_pBar || !m_bHolding)
        return;
    int clientWidth = width() - 2 * kBorder;
    if (clientWidth < m_nClientWidth && clientWidth >= m_nClientWidth - 1)
        clientWidth = m_nClientWidth;
    const QRect client(kBorder, kBorder + kCaption, clientWidth, height() - 2 * kBorder - kCaption);
    m_pBar->setGeometry(client);
    Reflow(client.width(), true);
    update();
}

void CMiniDockFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyLayout();
}

void CMiniDockFrame::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (windowType() != Qt::ToolTip || !isVisible() || m_bReopen)
        return;
    m_bReopen = true;
    QTimer::singleShot(0, this, [this] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            ReopenWhereMoved();
    });
}

void CMiniDockFrame::ReopenWhereMoved()
{
    if (!m_bReopen)
        return;
    m_bReopen = false;
    if (!isVisible())
        return;
    const QRect place = geometry();
    hide();
    setGeometry(place);
    show();
    m_bReopen = false;
}

bool CMiniDockFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pBar && m_bHolding) {
        switch (event->type()) {
        // ShowToParent rather than Show, as it arrives even while the frame, the bar's parent, is
        // hidden.
        case QEvent::ShowToParent:
            // Shown again after the close box hid it: the frame comes back too.
            if (isHidden())
                show();
            ApplyLayout();
            break;
        case QEvent::LayoutRequest:
            ApplyLayout();
            // Eaten here, since the rows have just been laid out and the bar has nothing to add.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CMiniDockFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    qDrawWinPanel(&painter, rect(), palette(), false);
    const QRect caption = CaptionRect();
    painter.fillRect(caption, palette().highlight());
    QFont font = painter.font();
    font.setPixelSize(kCaption - 4);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(palette().highlightedText().color());
    // The right side stops short of the close box, so a long title is cut there.
    painter.drawText(caption.adjusted(3, 0, -kCaption, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     windowTitle());
    // The close box: a small raised button with a cross.
    const QRect box = CloseBoxRect();
    qDrawWinButton(&painter, box, palette(), m_bClosePressed, &palette().button());
    painter.setPen(QPen(palette().buttonText().color(), 1.5));
    const QRect cross =
        box.adjusted(3, 3, -3, -3).translated(m_bClosePressed ? 1 : 0, m_bClosePressed ? 1 : 0);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void CMiniDockFrame::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_ptPress = event->globalPosition().toPoint();
    // From the event: the place Qt was last told of may lag behind the
    // window's own after it was shown again.
    m_rectPress = QRect(m_ptPress - pos, size());
    if (event->button() == Qt::RightButton) {
        if (CaptionRect().contains(pos))
            ShowSystemMenu(m_ptPress);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (CloseBoxRect().contains(pos)) {
        m_bClosePressed = true;
        update();
    } else if (const int edges = EdgesAt(pos)) {
        m_nSizingEdges = edges;
    } else if (CaptionRect().contains(pos)) {
        if (m_pDockContext)
            m_pDockContext->StartDrag(m_ptPress, pos);
        else
            m_bMoving = true;
    }
}

void CMiniDockFrame::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_pDockContext && m_pDockContext->IsPressed()) {
        m_pDockContext->Move(global, event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    if (m_bMoving) {
        move(m_rectPress.topLeft() + global - m_ptPress);
        return;
    }
    if (m_nSizingEdges) {
        SizeFromEdges(global);
        return;
    }
    if (m_bClosePressed)
        return;
    const int edges = EdgesAt(event->position().toPoint());
    if ((edges & (Left | Right)) && (edges & (Top | Bottom)))
        setCursor((edges == (Left | Top) || edges == (Right | Bottom)) ? Qt::SizeFDiagCursor
                                                                       : Qt::SizeBDiagCursor);
    else if (edges & (Left | Right))
        setCursor(Qt::SizeHorCursor);
    else if (edges)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void CMiniDockFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bClosePressed) {
        m_bClosePressed = false;
        update();
        if (CloseBoxRect().contains(event->position().toPoint()))
            Hide();
    }
    if (m_pDockContext && m_pDockContext->IsPressed() && event->button() == Qt::LeftButton)
        m_pDockContext->EndDrag(event->globalPosition().toPoint());
    m_bMoving = false;
    m_nSizingEdges = None;
    ReopenWhereMoved();
}

void CMiniDockFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && CaptionRect().contains(pos) &&
        !CloseBoxRect().contains(pos)) {
        m_bMoving = false;
        if (m_pDockContext)
            m_pDockContext->CancelDrag();
        if (m_onDockBack)
            m_onDockBack();
        return;
    }
    mousePressEvent(event);
}

void CMiniDockFrame::SizeFromEdges(const QPoint& global)
{
    // The frame follows the edge as far as whole buttons allow: a width
    // gives the rows the buttons need, a height the widest width with
    // that many rows, and the frame takes the size the buttons fill.
    const QPoint delta = global - m_ptPress;
    const int oneRow = OneRowWidth();
    int narrowest = 0;
    for (QAction* action : m_pBar ? m_pBar->actions() : QList<QAction*>())
        if (QWidget* item = m_pBar->widgetForAction(action))
            narrowest = std::max(narrowest, item->width());
    int clientWidth = m_rectPress.width() - 2 * kBorder;
    if (m_nSizingEdges & (Left | Right)) {
        clientWidth += (m_nSizingEdges & Left) ? -delta.x() : delta.x();
    } else {
        const int wanted = m_rectPress.height() + ((m_nSizingEdges & Top) ? -delta.y() : delta.y());
        const int contentHeight = wanted - 2 * kBorder - kCaption;
        clientWidth = narrowest;
        for (int w = oneRow; w >= narrowest; --w) {
            if (Reflow(w, false).height() >= contentHeight) {
                clientWidth = w;
                break;
            }
        }
    }
    clientWidth = std::clamp(clientWidth, narrowest, std::max(narrowest, oneRow));
    const QSize content = Reflow(clientWidth, false);
    const int w = content.width() + 2 * kBorder;
    const int h = content.height() + 2 * kBorder + kCaption;
    m_nClientWidth = content.width();
    const int x = (m_nSizingEdges & Left) ? m_rectPress.right() + 1 - w : m_rectPress.x();
    const int y = (m_nSizingEdges & Top) ? m_rectPress.bottom() + 1 - h : m_rectPress.y();
    setGeometry(x, y, w, h);
}

void CMiniDockFrame::ShowSystemMenu(const QPoint& globalPos)
{
    // A floating bar's system menu: its Close is Hide.
    QMenu menu(this);
    QAction* hide = menu.addAction(AfxLoadString(AFX_IDS_HIDE));
    m_pSystemMenu = &menu;
    // Opened on its item, as a menu opened from the keyboard is, so that a
    // screen reader says what the menu offers as it opens.
    QTimer::singleShot(0, &menu, [&menu, hide] {
        if (menu.isVisible() && !menu.activeAction())
            menu.setActiveAction(hide);
    });
    QAction* chosen = menu.exec(globalPos);
    m_pSystemMenu = nullptr;
    if (chosen == hide)
        Hide();
}

void CMiniDockFrame::Hide()
{
    // The bar is hidden as the View menu hides it; the frame goes with it.
    if (m_pBar)
        m_pBar->hide();
    hide();
}
