// CMDIFrameWnd, continued: going from one star window to the next by the
// keyboard. The frame itself is in mdiframewnd.cpp.

#include "platform/docview/mdiframewnd.h"

#include "platform/docview/mdichildwnd.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include <algorithm>
#include <vector>

void CMDIFrameWnd::InstallMDINextKeys(QMainWindow* mainWindow)
{
    // Ctrl+Tab and Ctrl+Shift+Tab as Ctrl+F6 and Ctrl+Shift+F6; taken before
    // Qt's MDI area sees them, which would switch by its own history.
    for (const bool previous : {false, true}) {
        auto* shortcut = new QShortcut(mainWindow);
        if (previous)
            shortcut->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
        else
            shortcut->setKeys(
                {QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, ConnectionContext(), [this, previous] {
            if (!QApplication::activeModalWidget())
                MDINext(previous);
        });
    }
}

void CMDIFrameWnd::BringToTop(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    std::erase(m_zOrder, sub);
    m_zOrder.insert(m_zOrder.begin(), sub);
}

std::vector<QMdiSubWindow*> CMDIFrameWnd::ZOrder()
{
    std::erase_if(m_zOrder, [](const QPointer<QMdiSubWindow>& sub) { return !sub; });
    std::vector<QMdiSubWindow*> order;
    if (!m_pMDIArea)
        return order;
    const auto subs = m_pMDIArea->subWindowList(QMdiArea::CreationOrder);
    const auto ours = [](QMdiSubWindow* sub) {
        return !sub->isHidden() && DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(sub));
    };
    for (QMdiSubWindow* sub : m_zOrder)
        if (subs.contains(sub) && ours(sub))
            order.push_back(sub);
    // Never activated yet: behind the others.
    for (QMdiSubWindow* sub : subs)
        if (ours(sub) && std::find(order.begin(), order.end(), sub) == order.end())
            order.push_back(sub);
    return order;
}

void CMDIFrameWnd::MDINext(BOOL bPrevious)
{
    // As the platform's MDI client does: the window just behind the active
    // one comes forward and the active one goes to the back; backwards, the
    // backmost one comes forward and the active one stays just behind it.
    // Icons take their turn as the other windows do. Repeated, either key
    // visits every window, and one undoes the other.
    if (!m_pMDIArea)
        return;
    const std::vector<QMdiSubWindow*> order = ZOrder();
    QMdiSubWindow* active = m_pMDIArea->currentSubWindow();
    const auto at = std::find(order.begin(), order.end(), active);
    if (order.size() < 2 || at == order.end())
        return;
    QMdiSubWindow* next = nullptr;
    if (bPrevious)
        next = order.back() != active ? order.back() : order[order.size() - 2];
    else
        next = at + 1 != order.end() ? *(at + 1) : order.front();
    if (!bPrevious) {
        std::erase(m_zOrder, active);
        m_zOrder.push_back(active);
    }
    m_pMDIArea->setActiveSubWindow(next);
    BringToTop(next);
    if (bPrevious) {
        active->raise();
        next->raise();
    } else {
        active->lower();
    }
    OnMDIChildrenChanged();
}
