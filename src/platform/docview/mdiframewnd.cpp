#include "platform/docview/mdiframewnd.h"

#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/mdiclient.h"
#include "platform/docview/mdiclientaccessible.h"
#include "platform/docview/selectwindowdialog.h"
#include "platform/resources/resources.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// The Window menu lists this many windows; "More Windows..." reaches the rest.
constexpr std::size_t kListedWindows = 9;
// Titles wider than this many average characters are cut in the middle, so
// that a long file name does not make the menu as wide as the screen.
constexpr int kListedTitleChars = 40;

QString WindowListText(std::size_t slot, const QString& title, const QFontMetrics& metrics)
{
    QString text =
        metrics.elidedText(title, Qt::ElideMiddle, metrics.averageCharWidth() * kListedTitleChars);
    text.replace(QLatin1Char('&'), QStringLiteral("&&")); // a title's & marks no access key
    return QStringLiteral("&%1 ").arg(slot + 1) + text;
}

// The first windows in the order they were made; the active one is always
// among them, in the last place when it comes later.
std::vector<CMDIChildWnd*> ListedFrames(const std::vector<CMDIChildWnd*>& frames,
                                        CMDIChildWnd* active)
{
    std::vector<CMDIChildWnd*> listed(frames.begin(),
                                      frames.begin() + std::min(frames.size(), kListedWindows));
    if (active && !listed.empty() &&
        std::find(listed.begin(), listed.end(), active) == listed.end())
        listed.back() = active;
    return listed;
}

QMdiSubWindow* SubWindowOf(CWnd* frame)
{
    return frame ? qobject_cast<QMdiSubWindow*>(frame->GetSafeWidget()) : nullptr;
}

} // namespace

struct CMDIFrameWnd::WindowListEntry
{
    QString text;
    bool checked;
    QPointer<QMdiSubWindow> target; // null for "More Windows..."
};

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
// Arrange, Cascade and Tile pass their own id to the one handler.
ON_COMMAND_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    QMainWindow* mw = GetMainWindowWidget();
    if (!mw)
        return FALSE;
    m_pMDIArea = new CMDIClient(mw);
    m_pMDIArea->setObjectName(QStringLiteral("mdiclient"));
    m_pMDIArea->setBackground(QColor(128, 128, 128)); // the platform's application workspace
    // A window that reaches past the visible area stays reachable.
    m_pMDIArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMDIArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AfxExposeMDIClient(m_pMDIArea);
    mw->setCentralWidget(m_pMDIArea);
    QObject::connect(m_pMDIArea, &QMdiArea::subWindowActivated, ConnectionContext(),
                     [this](QMdiSubWindow* sub) {
                         BringToTop(sub);
                         OnMDIChildrenChanged();
                     });
    // The MDI client's own keys, in force beside the accelerator table:
    // Ctrl+F4 closes the active star window (asking as its close box does),
    // Alt+- opens its window menu (restore, move, size, minimise, maximise).
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), mw);
    closeKey->setContext(Qt::ApplicationShortcut);
    closeKey->setAutoRepeat(false);
    QObject::connect(closeKey, &QShortcut::activated, ConnectionContext(), [this] {
        if (QApplication::activeModalWidget())
            return;
        if (CMDIChildWnd* child = MDIGetActive())
            child->SendMessage(WM_CLOSE);
    });
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Minus), mw);
    menuKey->setContext(Qt::ApplicationShortcut);
    menuKey->setAutoRepeat(false);
    QObject::connect(menuKey, &QShortcut::activated, ConnectionContext(), [this] {
        if (QApplication::activeModalWidget())
            return;
        if (CMDIChildWnd* child = MDIGetActive())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(child->GetSafeWidget()))
                sub->showSystemMenu();
    });
    InstallMDINextKeys(mw);
    return TRUE;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized)
        *pbMaximized = FALSE;
    if (!m_pMDIArea)
        return nullptr;
    // The current one stays current while another program has the focus.
    QMdiSubWindow* sub = m_pMDIArea->currentSubWindow();
    auto* child = sub ? DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(sub)) : nullptr;
    if (!child || sub->isHidden())
        return nullptr;
    if (pbMaximized)
        *pbMaximized = sub->isMaximized();
    return child;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildFrames() const
{
    std::vector<CMDIChildWnd*> frames;
    if (!m_pMDIArea)
        return frames;
    for (QMdiSubWindow* sub : m_pMDIArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(sub)))
            if (!sub->isHidden())
                frames.push_back(child);
    return frames;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    auto* sub =
        pWndActivate ? qobject_cast<QMdiSubWindow*>(pWndActivate->GetSafeWidget()) : nullptr;
    if (m_pMDIArea && sub) {
        if (sub->isMinimized())
            sub->showNormal();
        m_pMDIArea->setActiveSubWindow(sub);
    }
    OnMDIChildrenChanged();
}

QRect CMDIFrameWnd::PrepareArrange()
{
    // Windows are laid out in the whole client area as it is without scroll
    // bars, scrolled back to where it started: once everything fits inside,
    // the scroll bars go.
    m_pMDIArea->horizontalScrollBar()->setValue(0);
    m_pMDIArea->verticalScrollBar()->setValue(0);
    QRect area(QPoint(0, 0), m_pMDIArea->maximumViewportSize());
    // The row of icons along the bottom stays free, unless so many rows
    // would leave the windows too little room.
    area.setBottom(std::max(ArrangeIcons(area), area.height() / 2) - 1);
    return area;
}

void CMDIFrameWnd::MDICascade()
{
    // As the platform's MDI client cascades: maximised windows are restored,
    // then every window that is not minimised steps one caption down and
    // right from the one below it, all of one size, the first as large as
    // the steps leave room for; the active one ends on top. Qt's own cascade
    // sizes each window to its size hint, and a view has none.
    if (!m_pMDIArea)
        return;
    QMdiSubWindow* active = m_pMDIArea->activeSubWindow();
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_pMDIArea->subWindowList(QMdiArea::StackingOrder)) {
        if (sub->isHidden())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        if (!sub->isMinimized() && sub != active)
            subs.push_back(sub);
    }
    if (active && !active->isHidden() && !active->isMinimized())
        subs.push_back(active);
    const QRect area = PrepareArrange();
    if (subs.empty())
        return;
    const QSize client = area.size();
    const int step = std::max(
        8, subs.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.front()));
    // A window keeps at least half the client area each way; more windows
    // than the steps have room for start again at the corner.
    const int room =
        std::min(client.width() - client.width() / 2, client.height() - client.height() / 2);
    const int positions = std::max(1, std::min(int(subs.size()), room / step + 1));
    const QSize size(std::max(1, client.width() - (positions - 1) * step),
                     std::max(1, client.height() - (positions - 1) * step));
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const int offset = int(i) % positions * step;
        subs[i]->setGeometry(offset, offset, size.width(), size.height());
        subs[i]->raise();
    }
    if (active && !active->isMinimized())
        m_pMDIArea->setActiveSubWindow(active);
}

void CMDIFrameWnd::MDITile()
{
    // Horizontal tiling: wide windows stacked in columns of rows, as the
    // platform's MDI client does (one column for up to three windows).
    if (!m_pMDIArea)
        return;
    std::vector<QMdiSubWindow*> subs;
    for (QMdiSubWindow* sub : m_pMDIArea->subWindowList(QMdiArea::StackingOrder)) {
        if (sub->isHidden() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            sub->showNormal();
        subs.push_back(sub);
    }
    const QRect area = PrepareArrange();
    if (subs.empty())
        return;
    const int n = int(subs.size());
    int columns = int(std::sqrt(double(n)));
    if (columns < 1)
        columns = 1;
    const int width = area.width() / columns;
    int index = 0;
    for (int c = 0; c < columns; ++c) {
        // The later columns take the extra rows.
        const int rows = n / columns + (c >= columns - n % columns ? 1 : 0);
        const int height = rows > 0 ? area.height() / rows : area.height();
        for (int r = 0; r < rows && index < n; ++r, ++index)
            subs[std::size_t(index)]->setGeometry(c * width, r * height, width, height);
    }
}

void CMDIFrameWnd::MDIIconArrange()
{
    if (!m_pMDIArea)
        return;
    ArrangeIcons(m_pMDIArea->viewport()->rect());
}

int CMDIFrameWnd::ArrangeIcons(const QRect& area)
{
    // Minimised windows in rows along the bottom edge, left to right, the
    // first row lowest; gives the top of the highest row.
    int top = area.bottom() + 1;
    int x = area.left();
    int y = top;
    for (QMdiSubWindow* sub : m_pMDIArea->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isHidden() || !sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            y -= size.height();
        }
        if (x == area.left() && y == area.bottom() + 1)
            y -= size.height();
        sub->move(x, y);
        if (auto* client = dynamic_cast<CMDIClient*>(m_pMDIArea.data()))
            client->KeepIconPlace(sub);
        top = std::min(top, y);
        x += size.width();
    }
    return top;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The active star window's route first: its view, document, frame, the application.
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(nID, nCode, pExtra))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!GetSafeWidget())
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    QString title = m_strTitle;
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc) {
        // A maximised star window has no title bar of its own: its title
        // follows the frame's in brackets, the way Qt's MDI area writes it.
        // Written here in full, because Qt builds it from whatever the
        // caption was when the window was maximised, ours included.
        if (maximized)
            title += QStringLiteral(" - [%1]").arg(child->GetWindowText());
        else
            title += QStringLiteral(" - ") + doc->GetTitle();
    }
    SetFrameTitle(title);
}

void CMDIFrameWnd::SetActiveMenu(UINT nIDMenu)
{
    ShowMenu(nIDMenu ? nIDMenu : m_nIDResource);
}

void CMDIFrameWnd::OnMDIChildrenChanged()
{
    // Activating a window below changes window states, which lands here again.
    if (!GetSafeWidget() || m_bInChildrenChanged)
        return;
    m_bInChildrenChanged = true;
    CMDIChildWnd* child = MDIGetActive();
    if (m_bHadActive && (!m_pLastActive || m_pLastActive->isHidden()) && m_pMDIArea) {
        // The active one went away: the one behind it takes over, maximised
        // when the one that went was.
        const std::vector<QMdiSubWindow*> order = ZOrder();
        if (!order.empty()) {
            QMdiSubWindow* next = order.front();
            if (m_bLastActiveMaximized && !next->isMaximized())
                next->showMaximized();
            m_pMDIArea->setActiveSubWindow(next);
            child = MDIGetActive();
        }
    }
    if (!child && m_pMDIArea) {
        // The active one went away: the topmost of the others takes over.
        const auto subs = m_pMDIArea->subWindowList(QMdiArea::StackingOrder);
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            if (!(*it)->isHidden() && DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(*it))) {
                m_pMDIArea->setActiveSubWindow(*it);
                child = MDIGetActive();
                break;
            }
        }
    }
    QMdiSubWindow* activeSub = SubWindowOf(child);
    m_pLastActive = activeSub;
    m_bHadActive = activeSub != nullptr;
    m_bLastActiveMaximized = activeSub && activeSub->isMaximized();
    // The active star window's resource set names its menu.
    SetActiveMenu(child ? child->GetResourceID() : m_nIDResource);
    UpdateWindowList();
    OnUpdateFrameTitle(TRUE);
    m_bInChildrenChanged = false;
    if (auto* hook = m_pIdleHook)
        QMetaObject::invokeMethod(
            hook, [] {}, Qt::QueuedConnection); // wakes the idle update
}

void CMDIFrameWnd::PostMDIChildrenChanged()
{
    if (m_bChildrenChangedPosted || !GetSafeWidget())
        return;
    m_bChildrenChangedPosted = true;
    QMetaObject::invokeMethod(
        ConnectionContext(),
        [this] {
            m_bChildrenChangedPosted = false;
            OnMDIChildrenChanged();
        },
        Qt::QueuedConnection);
}

void CMDIFrameWnd::OnChildMinimized(CMDIChildWnd* pChild)
{
    const QPointer<QMdiSubWindow> sub = SubWindowOf(pChild);
    if (!sub || !m_pMDIArea)
        return;
    QMetaObject::invokeMethod(
        ConnectionContext(),
        [this, sub] {
            if (!sub || !sub->isMinimized() || m_pMDIArea->currentSubWindow() != sub)
                return;
            // The frontmost other window that is not minimised; with none the
            // minimised one stays active.
            for (QMdiSubWindow* other : ZOrder()) {
                if (other == sub || other->isMinimized())
                    continue;
                if (CWnd* wnd = CWnd::FromWidget(other)) {
                    MDIActivate(wnd);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

void CMDIFrameWnd::OnIdleUpdate()
{
    // Child titles: documents renumber their windows.
    std::vector<CDocument*> docs;
    for (CMDIChildWnd* child : GetChildFrames())
        if (CDocument* doc = child->GetActiveDocument())
            if (std::find(docs.begin(), docs.end(), doc) == docs.end())
                docs.push_back(doc);
    for (CDocument* doc : docs)
        doc->UpdateFrameCounts();
    CMDIChildWnd* child = MDIGetActive();
    SetActiveMenu(child ? child->GetResourceID() : m_nIDResource);
    UpdateWindowList();
    CFrameWnd::OnIdleUpdate();
}

QMenu* CMDIFrameWnd::FindWindowMenu()
{
    // The popup that holds the Window commands.
    for (QMenu* popup : GetMenuPopups(GetShownMenu()))
        for (QAction* action : popup->actions())
            if (action->data().isValid() && action->data().toUInt() == ID_WINDOW_NEW)
                return popup;
    return nullptr;
}

void CMDIFrameWnd::UpdateWindowList()
{
    QMenu* windowMenu = FindWindowMenu();
    std::vector<WindowListEntry> entries;
    if (windowMenu) {
        const std::vector<CMDIChildWnd*> frames = GetChildFrames();
        CMDIChildWnd* active = MDIGetActive();
        const QFontMetrics metrics(windowMenu->font());
        const std::vector<CMDIChildWnd*> listed = ListedFrames(frames, active);
        for (std::size_t i = 0; i < listed.size(); ++i)
            entries.push_back({WindowListText(i, listed[i]->GetWindowText(), metrics),
                               listed[i] == active, SubWindowOf(listed[i])});
        if (frames.size() > kListedWindows)
            entries.push_back({QStringLiteral("&More Windows..."), false, nullptr});
    }
    // Leave the menu alone when nothing changed.
    bool same =
        m_windowListActions.size() == (entries.empty() ? 0 : entries.size() + 1) &&
        (m_windowListActions.empty() || m_windowListActions.front()->parent() == windowMenu);
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        const QAction* action = m_windowListActions[i + 1];
        same = action->text() == entries[i].text && action->isChecked() == entries[i].checked &&
               m_windowListTargets[i] == entries[i].target;
    }
    if (same)
        return;
    for (QAction* action : m_windowListActions)
        delete action;
    m_windowListActions.clear();
    m_windowListTargets.clear();
    if (entries.empty())
        return;
    m_windowListActions.push_back(windowMenu->addSeparator());
    for (std::size_t i = 0; i < entries.size(); ++i)
        AddWindowListEntry(windowMenu, i, entries[i]);
}

void CMDIFrameWnd::AddWindowListEntry(QMenu* windowMenu, std::size_t slot,
                                      const WindowListEntry& entry)
{
    QAction* action = windowMenu->addAction(entry.text);
    action->setData(UINT(AFX_IDM_FIRST_MDICHILD + slot));
    action->setCheckable(entry.checked);
    action->setChecked(entry.checked);
    const QPointer<QMdiSubWindow> sub = entry.target;
    if (sub) {
        QObject::connect(action, &QAction::triggered, ConnectionContext(), [this, sub] {
            if (CWnd* wnd = CWnd::FromWidget(sub))
                MDIActivate(wnd);
        });
    } else {
        // Once the menu is done with the entry: the dialog's own loop may
        // rebuild the list.
        QObject::connect(
            action, &QAction::triggered, ConnectionContext(), [this] { OnWindowMoreWindows(); },
            Qt::QueuedConnection);
    }
    m_windowListActions.push_back(action);
    m_windowListTargets.push_back(sub);
}

void CMDIFrameWnd::OnWindowMoreWindows()
{
    QMainWindow* mw = GetMainWindowWidget();
    if (!mw || !m_pMDIArea || QApplication::activeModalWidget())
        return;
    std::vector<QMdiSubWindow*> subs;
    for (CMDIChildWnd* child : GetChildFrames())
        if (QMdiSubWindow* sub = SubWindowOf(child))
            subs.push_back(sub);
    // Modal over the main window, as any box: shell requests that come
    // meanwhile are answered and dropped.
    const QPointer<QObject> alive(ConnectionContext());
    const QPointer<CSelectWindowDialog> dialog =
        new CSelectWindowDialog(subs, SubWindowOf(MDIGetActive()), mw);
    dialog->setWindowModality(Qt::ApplicationModal);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    const QPointer<QMdiSubWindow> sub = dialog ? dialog->GetSelectedWindow() : nullptr;
    delete dialog.data();
    if (!alive || !chosen || !sub)
        return;
    if (CWnd* wnd = CWnd::FromWidget(sub))
        MDIActivate(wnd);
}

void CMDIFrameWnd::OnUpdateMenuPopup(QMenu* menu)
{
    UpdateWindowList();
    CFrameWnd::OnUpdateMenuPopup(menu);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* active = MDIGetActive();
    CDocument* doc = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl)
        return;
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, active);
    if (frame)
        tmpl->InitialUpdateFrame(frame, doc, TRUE);
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    switch (nID) {
    case ID_WINDOW_CASCADE:
        MDICascade();
        return TRUE;
    case ID_WINDOW_TILE_HORZ:
        MDITile();
        return TRUE;
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        return TRUE;
    default:
        return FALSE;
    }
}
