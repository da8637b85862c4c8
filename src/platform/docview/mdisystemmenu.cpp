#include "platform/docview/mdisystemmenu.h"

#include "platform/core/windefs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>

#include <algorithm>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcDocView, "zelvi.docview", QtInfoMsg)

constexpr const char* kPromptProperty = "zelviPrompt";

} // namespace

CMDISystemMenu::CMDISystemMenu(QMdiSubWindow* sub, std::function<void()> onNext)
    : QObject(sub), m_pSub(sub), m_pWatched(sub), m_onNext(std::move(onNext))
{
    Arrange();
}

QMdiSubWindow* CMDISystemMenu::Sub() const
{
    return qobject_cast<QMdiSubWindow*>(m_pSub.data());
}

unsigned CMDISystemMenu::PromptOf(const QAction* action)
{
    return action ? action->property(kPromptProperty).toUInt() : 0;
}

void CMDISystemMenu::Arrange()
{
    QMenu* menu = Sub() ? Sub()->systemMenu() : nullptr;
    if (!menu)
        return;
    // Qt's menu holds Restore, Move, Size, Minimize, Maximize, Stay on Top
    // and Close, in this order. Its actions are kept, so that they follow
    // the window's state as Qt changes it.
    std::vector<QAction*> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items.push_back(action);
    if (items.size() != 7) {
        qCInfo(lcDocView) << "the window menu has" << items.size()
                          << "items, not Qt's seven: left as Qt made it";
        return;
    }
    m_pRestore = items[0];
    m_pMove = items[1];
    m_pSize = items[2];
    m_pMinimize = items[3];
    m_pMaximize = items[4];
    m_pClose = items[6];
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (action->isSeparator())
            delete action;
    }
    // Stay on Top is not an item of the platform's menu.
    m_pSub->removeAction(items[5]);

    const struct
    {
        QAction* action;
        const char* text;
        UINT prompt;
    } entries[] = {
        {m_pRestore, "&Restore", AFX_IDS_SCRESTORE},
        {m_pMove, "&Move", AFX_IDS_SCMOVE},
        {m_pSize, "&Size", AFX_IDS_SCSIZE},
        {m_pMinimize, "Mi&nimize", AFX_IDS_SCMINIMIZE},
        {m_pMaximize, "Ma&ximize", AFX_IDS_SCMAXIMIZE},
        {nullptr, nullptr, 0},
        {m_pClose, "&Close\tCtrl+F4", AFX_IDS_SCCLOSE},
        {nullptr, nullptr, 0},
    };
    for (const auto& entry : entries) {
        if (!entry.action) {
            menu->addSeparator();
            continue;
        }
        entry.action->setText(QString::fromUtf8(entry.text));
        entry.action->setProperty(kPromptProperty, entry.prompt);
        menu->addAction(entry.action);
    }
    // Ctrl+F4 belongs to the frame, which asks before closing; the window's
    // own close keeps Ctrl+W only, so that the two never clash.
    m_pClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    m_pNext = menu->addAction(QStringLiteral("Nex&t\tCtrl+F6"));
    m_pNext->setProperty(kPromptProperty, AFX_IDS_SCNEXTWINDOW);
    QObject::connect(m_pNext, &QAction::triggered, this, [this] {
        if (m_onNext)
            m_onNext();
    });
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { UpdateStates(); });
    // Qt's own keyboard tracking follows the pointer, which it moves, and
    // leaves the window where it is on Esc; ours moves by the keys alone.
    for (QAction* tracking : {m_pMove, m_pSize}) {
        QObject::disconnect(tracking, &QAction::triggered, m_pSub, nullptr);
        const bool size = tracking == m_pSize;
        QObject::connect(tracking, &QAction::triggered, this,
                         [this, size] { BeginKeyboardTracking(size); });
    }
    m_pSub->installEventFilter(this);
}

void CMDISystemMenu::UpdateStates()
{
    if (!m_pSub || !m_pRestore)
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
    // A click anywhere ends it, as the keys do.
    m_pSub->grabKeyboard();
    m_pSub->grabMouse();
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
        const QSize least = m_pSub->minimumSizeHint().expandedTo(m_pSub->minimumSize());
        rect.setSize((rect.size() + QSize(delta.x(), delta.y())).expandedTo(least));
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
}

bool CMDISystemMenu::eventFilter(QObject* watched, QEvent* event)
{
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
