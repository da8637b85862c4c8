#include "platform/docview/mdisystemmenu.h"

#include "platform/core/windefs.h"
#include "platform/docview/mdiclient.h"
#include "platform/docview/menuitem.h"

#include <QAccessible>
#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>

namespace {

constexpr const char* kPromptProperty = "afxPrompt";

} // namespace

CMDISystemMenu::CMDISystemMenu(QMdiSubWindow* sub, std::function<void()> onNext)
    : QObject(sub), m_pSub(sub), m_pWatched(sub), m_onNext(std::move(onNext))
{
    Build();
}

QMdiSubWindow* CMDISystemMenu::Sub() const
{
    return qobject_cast<QMdiSubWindow*>(m_pSub.data());
}

unsigned CMDISystemMenu::PromptOf(const QAction* action)
{
    return action ? action->property(kPromptProperty).toUInt() : 0;
}

void CMDISystemMenu::Build()
{
    QMdiSubWindow* sub = Sub();
    if (!sub)
        return;
    // A menu of our own, in place of Qt's: its items, their order and their
    // handlers stay ours whatever Qt puts in its own.
    auto* menu = new QMenu(sub);
    m_pMenu = menu;
    const QPointer<QMdiSubWindow> window(sub);
    const auto add = [menu](const char* text, UINT prompt) {
        QAction* action = AfxAddMenuItem(menu, QString::fromUtf8(text));
        action->setProperty(kPromptProperty, prompt);
        return action;
    };
    m_pRestore = add("&Restore", AFX_IDS_SCRESTORE);
    m_pMove = add("&Move", AFX_IDS_SCMOVE);
    m_pSize = add("&Size", AFX_IDS_SCSIZE);
    m_pMinimize = add("Mi&nimize", AFX_IDS_SCMINIMIZE);
    m_pMaximize = add("Ma&ximize", AFX_IDS_SCMAXIMIZE);
    menu->addSeparator();
    m_pClose = add("&Close\tCtrl+F4", AFX_IDS_SCCLOSE);
    menu->addSeparator();
    m_pNext = add("Nex&t\tCtrl+F6", AFX_IDS_SCNEXTWINDOW);
    QObject::connect(m_pRestore, &QAction::triggered, this, [window] {
        if (window)
            window->showNormal();
    });
    QObject::connect(m_pMinimize, &QAction::triggered, this, [window] {
        if (window)
            window->showMinimized();
    });
    QObject::connect(m_pMaximize, &QAction::triggered, this, [window] {
        if (window)
            window->showMaximized();
    });
    // Asks, as the close box does.
    QObject::connect(m_pClose, &QAction::triggered, this, [window] {
        if (window)
            window->close();
    });
    QObject::connect(m_pNext, &QAction::triggered, this, [this] {
        if (m_onNext)
            m_onNext();
    });
    QObject::connect(m_pMove, &QAction::triggered, this, [this] { BeginKeyboardTracking(false); });
    QObject::connect(m_pSize, &QAction::triggered, this, [this] { BeginKeyboardTracking(true); });
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { UpdateStates(); });
    // Ctrl+F4 belongs to the frame, which asks before closing; the window's
    // own close keeps Ctrl+W, in force while the window is the active one.
    auto* closeKey = new QAction(sub);
    closeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QObject::connect(closeKey, &QAction::triggered, m_pClose, &QAction::trigger);
    sub->addAction(closeKey);
    sub->setSystemMenu(menu); // Qt's own menu goes, with its items
    // The window watches its menu as it did Qt's: a double-click on the
    // window's icon, which lands on the menu just opened, closes the window.
    menu->installEventFilter(sub);
    menu->installEventFilter(this);
    m_pSub->installEventFilter(this);
}

void CMDISystemMenu::Announce()
{
    if (!m_pMenu || !m_pSub)
        return;
    // Qt's menus are heard through the item they open on; this one opens on
    // none (Down goes to the first item that applies), so the menu itself
    // takes the screen reader's focus.
    m_pMenu->setAccessibleName(m_pSub->windowTitle());
    QAccessibleEvent event(m_pMenu.data(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void CMDISystemMenu::UpdateStates()
{
    if (!m_pSub || !m_pMenu)
        return;
    const bool minimized = m_pSub->isMinimized();
    const bool maximized = m_pSub->isMaximized();
    m_pRestore->setEnabled(minimized || maximized);
    m_pMove->setEnabled(!maximized);
    m_pSize->setEnabled(!minimized && !maximized);
    m_pMinimize->setEnabled(!minimized);
    m_pMaximize->setEnabled(!maximized);
}

void CMDISystemMenu::BeginKeyboardTracking(bool bSize)
{
    if (!m_pSub || m_pSub->isMaximized() || (bSize && m_pSub->isMinimized()))
        return;
    m_rectBeforeTracking = m_pSub->geometry();
    m_bTracking = true;
    m_bTrackingSize = bSize;
    m_nEdges = NoEdge;
    // A click anywhere ends it, as the keys do.
    m_pSub->grabKeyboard();
    m_pSub->grabMouse(TrackingCursor());
}

void CMDISystemMenu::EndKeyboardTracking(bool bCancel)
{
    if (!m_bTracking)
        return;
    m_bTracking = false;
    if (!m_pSub)
        return;
    m_pSub->releaseKeyboard();
    m_pSub->releaseMouse();
    if (bCancel)
        m_pSub->setGeometry(m_rectBeforeTracking);
    KeepIconPlace();
}

void CMDISystemMenu::TrackKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!Sub())
        return;
    const int step =
        (modifiers & Qt::ShiftModifier) ? Sub()->keyboardPageStep() : Sub()->keyboardSingleStep();
    QPoint delta;
    switch (key) {
    case Qt::Key_Left:
        delta = QPoint(-step, 0);
        break;
    case Qt::Key_Right:
        delta = QPoint(step, 0);
        break;
    case Qt::Key_Up:
        delta = QPoint(0, -step);
        break;
    case Qt::Key_Down:
        delta = QPoint(0, step);
        break;
    default:
        return;
    }
    QRect rect = m_pSub->geometry();
    const QWidget* area = m_pSub->parentWidget();
    if (m_bTrackingSize) {
        // The first arrow of each direction picks its edge; the next ones
        // move it, never past the least size.
        const bool across = delta.x() != 0;
        const int axis = across ? LeftEdge | RightEdge : TopEdge | BottomEdge;
        if (!(m_nEdges & axis)) {
            m_nEdges |= across ? (delta.x() < 0 ? LeftEdge : RightEdge)
                               : (delta.y() < 0 ? TopEdge : BottomEdge);
            // The pointer's shape shows the edges picked.
            m_pSub->releaseMouse();
            m_pSub->grabMouse(TrackingCursor());
            return;
        }
        const QSize least = m_pSub->minimumSizeHint().expandedTo(m_pSub->minimumSize());
        if (m_nEdges & LeftEdge && across)
            rect.setLeft(std::min(rect.left() + delta.x(), rect.right() + 1 - least.width()));
        if (m_nEdges & RightEdge && across)
            rect.setRight(std::max(rect.right() + delta.x(), rect.left() + least.width() - 1));
        if (m_nEdges & TopEdge && !across)
            rect.setTop(std::min(rect.top() + delta.y(), rect.bottom() + 1 - least.height()));
        if (m_nEdges & BottomEdge && !across)
            rect.setBottom(std::max(rect.bottom() + delta.y(), rect.top() + least.height() - 1));
    } else {
        rect.translate(delta);
        // The caption stays within reach, as the mouse would leave it.
        if (area) {
            const int margin = 16;
            rect.moveLeft(std::clamp(rect.left(), margin - rect.width(), area->width() - margin));
            rect.moveTop(std::clamp(rect.top(), 0, std::max(0, area->height() - margin)));
        }
    }
    m_pSub->setGeometry(rect);
    KeepIconPlace();
}

QCursor CMDISystemMenu::TrackingCursor() const
{
    const bool across = m_nEdges & (LeftEdge | RightEdge);
    const bool upDown = m_nEdges & (TopEdge | BottomEdge);
    if (!m_bTrackingSize || (!across && !upDown))
        return Qt::SizeAllCursor;
    if (!upDown)
        return Qt::SizeHorCursor;
    if (!across)
        return Qt::SizeVerCursor;
    const bool falling = bool(m_nEdges & LeftEdge) == bool(m_nEdges & TopEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

void CMDISystemMenu::KeepIconPlace()
{
    // A moved icon stays where the keys took it.
    if (QMdiSubWindow* sub = Sub())
        if (auto* client = dynamic_cast<CMDIClient*>(sub->mdiArea()))
            client->KeepIconPlace(sub);
}

bool CMDISystemMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pMenu && event->type() == QEvent::Show) {
        Announce();
        return false;
    }
    // Events still come while the window is being destroyed, when it is no
    // longer a QMdiSubWindow: only the tracking looks at them.
    if (!m_bTracking || watched != m_pWatched)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
            EndKeyboardTracking(true);
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            EndKeyboardTracking(false);
        else
            TrackKey(key->key(), key->modifiers());
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // While tracking, every key belongs to it.
        event->accept();
        return true;
    case QEvent::MouseButtonPress:
        EndKeyboardTracking(false);
        return true;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        EndKeyboardTracking(false);
        break;
    default:
        break;
    }
    return false;
}
