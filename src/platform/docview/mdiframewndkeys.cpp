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
    for (const bool previous : {false, true}) {
        const QKeySequence key(previous ? Qt::CTRL | Qt::SHIFT | Qt::Key_F6
                                        : Qt::CTRL | Qt::Key_F6);
        auto* shortcut = new QShortcut(key, mainWindow);
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, ConnectionContext(), [this, previous] {
            if (!QApplication::activeModalWidget())
                MDINext(previous);
        });
    }
}

void CMDIFrameWnd::MDINext(BOOL bPrevious)
{
    // As the platform's MDI client does: in the stacking order, the window
    // just behind the active one comes forward and the active one goes to
    // the back; backwards, the backmost one comes forward. Repeated, either
    // key visits every window, and one undoes the other.
    if (!m_pMDIArea)
        return;
    std::vector<QMdiSubWindow*> subs; // back to front
    for (QMdiSubWindow* sub : m_pMDIArea->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isHidden() && DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(sub)))
            subs.push_back(sub);
    QMdiSubWindow* active = m_pMDIArea->currentSubWindow();
    const auto at = std::find(subs.begin(), subs.end(), active);
    if (subs.size() < 2 || at == subs.end())
        return;
    QMdiSubWindow* next = nullptr;
    if (bPrevious)
        next = subs.front() != active ? subs.front() : subs[1];
    else
        next = at != subs.begin() ? *(at - 1) : subs.back();
    m_pMDIArea->setActiveSubWindow(next);
    if (bPrevious) {
        // The one that was active stays just behind the new one.
        active->raise();
        next->raise();
    } else {
        active->lower();
    }
    OnMDIChildrenChanged();
}
