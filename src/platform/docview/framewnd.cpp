#include "platform/docview/framewnd.h"

#include "platform/desktop/lockkeys.h"
#include "platform/docview/controlbar.h"
#include "platform/docview/document.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/actioncmdui.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <set>

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

Qt::ToolBarArea AreaOfAlignment(DWORD style)
{
    if (style & CBRS_ALIGN_TOP)
        return Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

Qt::ToolBarArea AreaOfDockBar(UINT id, DWORD barStyle)
{
    switch (id) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightToolBarArea;
    default:
        return AreaOfAlignment(barStyle);
    }
}

bool IsHorizontalArea(Qt::ToolBarArea area)
{
    return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// The rows (columns on the left and right) of an area, from where the
// toolbars stand now.
std::vector<std::vector<QToolBar*>> RowsOf(QMainWindow* mw, Qt::ToolBarArea area)
{
    std::vector<QToolBar*> bars;
    for (QToolBar* tb : mw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!tb->isFloating() && mw->toolBarArea(tb) == area)
            bars.push_back(tb);
    const bool horizontal = IsHorizontalArea(area);
    auto cross = [&](QToolBar* tb) { return horizontal ? tb->y() : tb->x(); };
    auto along = [&](QToolBar* tb) { return horizontal ? tb->x() : tb->y(); };
    std::stable_sort(bars.begin(), bars.end(), [&](QToolBar* a, QToolBar* b) {
        return cross(a) != cross(b) ? cross(a) < cross(b) : along(a) < along(b);
    });
    std::vector<std::vector<QToolBar*>> rows;
    for (QToolBar* tb : bars) {
        if (rows.empty() || cross(rows.back().front()) != cross(tb) || mw->toolBarBreak(tb))
            rows.emplace_back();
        rows.back().push_back(tb);
    }
    return rows;
}

void RebuildArea(QMainWindow* mw, Qt::ToolBarArea area,
                 const std::vector<std::vector<QToolBar*>>& rows)
{
    std::vector<std::pair<QToolBar*, bool>> hidden;
    for (const auto& row : rows)
        for (QToolBar* tb : row)
            hidden.emplace_back(tb, tb->isHidden());
    // A fresh line first, so that re-adding never joins an old one.
    mw->addToolBarBreak(area);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            mw->addToolBarBreak(area);
        for (QToolBar* tb : rows[r])
            mw->addToolBar(area, tb);
    }
    for (const auto& [tb, wasHidden] : hidden)
        tb->setHidden(wasHidden);
}

QKeySequence KeyOfAccelerator(const AccelDef& accel)
{
    int key = 0;
    switch (accel.key) {
    case VK_BACK:
        key = Qt::Key_Backspace;
        break;
    case VK_DELETE:
        key = Qt::Key_Delete;
        break;
    case VK_INSERT:
        key = Qt::Key_Insert;
        break;
    default:
        if (accel.key >= 0x70 && accel.key <= 0x87) // VK_F1..VK_F24
            key = Qt::Key_F1 + (accel.key - 0x70);
        else if ((accel.key >= 'A' && accel.key <= 'Z') || (accel.key >= '0' && accel.key <= '9'))
            key = accel.key; // Qt uses the same codes for letters and digits
        break;
    }
    if (!key)
        return QKeySequence();
    int modifiers = 0;
    if (accel.fVirt & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (accel.fVirt & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (accel.fVirt & FALT)
        modifiers |= Qt::AltModifier;
    return QKeySequence(key | modifiers);
}

} // namespace

// Runs the frame's update-UI when the event loop is about to wait, if
// anything but timer ticks and paints came since the last run: star views
// tick every millisecond and must not keep it busy.
class FrameIdleHook : public QObject
{
public:
    explicit FrameIdleHook(CFrameWnd* frame, QObject* parent) : QObject(parent), m_pFrame(frame)
    {
        qApp->installEventFilter(this);
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    &FrameIdleHook::OnAboutToBlock);
    }
    ~FrameIdleHook() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    void Detach() { m_pFrame = nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_bRunning || m_bDirty)
            return false;
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::DeferredDelete:
            break;
        default:
            if (event->type() >= QEvent::User && watched->isWidgetType()) {
                // A view's own paint requests follow its ticks.
                CWnd* wnd = CWnd::FromWidget(static_cast<QWidget*>(watched));
                if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CView)))
                    break;
            }
            m_bDirty = true;
            break;
        }
        return false;
    }
    void OnAboutToBlock()
    {
        if (!m_bDirty || !m_pFrame || m_bRunning)
            return;
        m_bDirty = false;
        m_bRunning = true;
        m_pFrame->OnIdleUpdate();
        m_bRunning = false;
    }
    void MarkDirty() { m_bDirty = true; }

private:
    CFrameWnd* m_pFrame;
    bool m_bDirty = true;
    bool m_bRunning = false;
};

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_ADDCONTROLBAR, OnAddControlBar)
ON_MESSAGE(WM_REMOVECONTROLBAR, OnRemoveControlBar)
ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

QObject* CFrameWnd::ConnectionContext()
{
    if (!m_pConnections)
        m_pConnections = new QObject;
    return m_pConnections;
}

CFrameWnd::~CFrameWnd()
{
    delete m_pConnections;
    if (auto* hook = static_cast<FrameIdleHook*>(m_pIdleHook))
        hook->Detach();
    for (CControlBar* bar : m_listControlBars)
        if (bar)
            bar->m_pDockSite = nullptr;
}

QMainWindow* CFrameWnd::GetMainWindowWidget() const
{
    return qobject_cast<QMainWindow*>(GetSafeWidget());
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::CreateFrameWidget(QWidget* widget, CREATESTRUCT& cs)
{
    m_dwStyle = cs.style;
    Attach(widget);
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // What OnCreate made goes with the window; the frame object with it.
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    CREATESTRUCT cs;
    cs.style = dwDefaultStyle;
    cs.hwndParent = pParentWnd;
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs)) {
        delete this;
        return FALSE;
    }
    if (m_strTitle.isEmpty())
        AfxLoadString(nIDResource, m_strTitle);

    auto* mainWindow = new QMainWindow(nullptr);
    mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    mainWindow->menuBar()->setNativeMenuBar(false);
    mainWindow->setWindowTitle(m_strTitle);
    const QString iconPath = AfxFindIconPath(nIDResource);
    if (!iconPath.isEmpty())
        mainWindow->setWindowIcon(QIcon(iconPath));
    mainWindow->resize(800, 600);
    m_pIdleHook = new FrameIdleHook(this, mainWindow);

    if (!CreateFrameWidget(mainWindow, cs))
        return FALSE;

    ShowMenu(nIDResource);
    // Shortcut keys in force in every window of the program, but not while
    // a modal dialog is up.
    if (const AcceleratorTableDef* table = AfxFindAccelerators(nIDResource)) {
        for (const AccelDef& accel : table->entries) {
            const QKeySequence key = KeyOfAccelerator(accel);
            if (key.isEmpty())
                continue;
            auto* shortcut = new QShortcut(key, mainWindow);
            shortcut->setContext(Qt::ApplicationShortcut);
            shortcut->setAutoRepeat(false);
            const UINT cmd = accel.cmd;
            QObject::connect(shortcut, &QShortcut::activated, ConnectionContext(), [this, cmd] {
                if (QApplication::activeModalWidget() || !IsWindow())
                    return;
                SendMessage(WM_COMMAND, cmd);
            });
        }
    }
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
    if (!context)
        context = m_pCreateContextForTesting;
    if (!OnCreateClient(lpcs, context))
        return -1;
    // Posted so that the prompt reaches a status bar made after the frame.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    auto* view = DYNAMIC_DOWNCAST(CView, object);
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(this, nID, pContext))
        return nullptr; // the view deleted itself with its window
    if (QMainWindow* mw = GetMainWindowWidget())
        mw->setCentralWidget(view->GetSafeWidget());
    else if (auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeWidget()))
        sub->setWidget(view->GetSafeWidget());
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* view = GetActiveView();
    if (!view) {
        if (auto* first = DYNAMIC_DOWNCAST(CView, GetDlgItem(int(AFX_IDW_PANE_FIRST)))) {
            SetActiveView(first, FALSE);
            view = first;
        }
    }
    if (bMakeVisible && GetSafeWidget() && !m_bInitialUpdateDone) {
        m_bInitialUpdateDone = true;
        std::vector<CView*> views;
        for (QWidget* child : GetSafeWidget()->findChildren<QWidget*>())
            if (auto* v = DYNAMIC_DOWNCAST(CView, CWnd::FromWidget(child)))
                views.push_back(v);
        for (CView* v : views)
            v->OnInitialUpdate();
    }
    if (bMakeVisible) {
        ActivateFrame(-1);
        if (view && GetActiveView() == view)
            view->OnActivateView(TRUE, view, view);
    }
    if (pDoc)
        pDoc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
    if (CWnd* top = GetTopLevelParent())
        if (auto* topFrame = DYNAMIC_DOWNCAST(CFrameWnd, top); topFrame && topFrame != this)
            topFrame->OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (!GetSafeWidget())
        return;
    ShowWindow(nCmdShow == -1 ? (IsIconic() ? SW_RESTORE : SW_SHOW) : nCmdShow);
    GetSafeWidget()->raise();
    GetSafeWidget()->activateWindow();
}

CView* CFrameWnd::GetActiveView() const
{
    // A view whose window has gone is no longer anyone's active view.
    if (!m_pViewActive || !m_pViewActiveWidget ||
        CWnd::FromWidget(m_pViewActiveWidget) != m_pViewActive)
        return nullptr;
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = GetActiveView();
    if (old == pViewNew)
        return;
    m_pViewActive = pViewNew;
    m_pViewActiveWidget = pViewNew ? pViewNew->GetSafeWidget() : nullptr;
    if (bNotify) {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!GetSafeWidget())
        return;
    QString title = m_strTitle;
    CDocument* doc = GetActiveDocument();
    if (bAddToTitle && (m_dwStyle & FWS_ADDTOTITLE) && doc)
        title += QStringLiteral(" - ") + doc->GetTitle();
    SetFrameTitle(title);
}

void CFrameWnd::SetFrameTitle(const QString& title)
{
    // Set only on change: every change reaches the window manager.
    if (title == m_strShownTitle && GetWindowText() == title)
        return;
    m_strShownTitle = title;
    SetWindowText(title);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    // The active view first (it asks its document), then the frame, then the application.
    if (CView* view = GetActiveView())
        if (view->OnCmdMsg(nID, nCode, pExtra))
            return TRUE;
    // The bar commands belong to the frame that has such a bar.
    const bool barCommand = nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR;
    if (!barCommand || GetControlBar(nID))
        if (CWnd::OnCmdMsg(nID, nCode, pExtra))
            return TRUE;
    if (CWinApp* app = AfxGetApp())
        if (app->OnCmdMsg(nID, nCode, pExtra))
            return TRUE;
    return FALSE;
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Closing the main window ends the program: every document first.
        if (!app->SaveAllModified())
            return;
        // Out of sight first, so that the windows do not go one by one.
        ShowWindow(SW_HIDE);
        app->CloseAllDocuments(FALSE);
        if (IsWindow())
            DestroyWindow();
        return;
    }
    if (CDocument* doc = GetActiveDocument()) {
        bool otherFrames = false;
        for (CView* v : doc->GetViews())
            if (v->GetParent() != this)
                otherFrames = true;
        if (!otherFrames) {
            if (!doc->CanCloseFrame(this))
                return;
            doc->OnCloseDocument(); // tells the views, then destroys their windows
            return;
        }
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

void CFrameWnd::OnWidgetDestroyed()
{
    delete m_pConnections;
    m_pConnections = nullptr;
    if (auto* hook = static_cast<FrameIdleHook*>(m_pIdleHook))
        hook->Detach();
    m_pIdleHook = nullptr;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        QCoreApplication::quit();
    }
}

void CFrameWnd::PostNcDestroy()
{
    delete this;
}

bool CFrameWnd::OnWidgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // The close box asks, as the platform's WM_CLOSE does; the handler decides.
        event->ignore();
        SendMessage(WM_CLOSE);
        return true;
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!LocalFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalFiles(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        OnDropFiles(paths);
        return true;
    }
    case QEvent::StatusTip:
        // Prompts are written into pane 0 by the frame itself.
        return true;
    case QEvent::Show:
        // A shown main window is the active one, with the keyboard: window
        // managers do this for us, but without one the shortcut keys would
        // reach nobody.
        if (QWidget* w = GetSafeWidget(); w && w->isWindow() && !QApplication::activeWindow())
            w->activateWindow();
        return CWnd::OnWidgetEvent(event);
    case QEvent::WindowUnblocked:
        // The modal dialog that blocked it has gone: its owner is active again.
        if (QWidget* w = GetSafeWidget(); w && w->isWindow() && w->isVisible())
            w->activateWindow();
        return CWnd::OnWidgetEvent(event);
    default:
        return CWnd::OnWidgetEvent(event);
    }
}

void CFrameWnd::OnDropFiles(const QStringList& paths)
{
    SetForegroundWindow();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (const QString& path : paths)
        app->OpenDocumentFile(path);
}

// Control bars.

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) ==
        m_listControlBars.end())
        m_listControlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    std::erase(m_listControlBars, pBar);
}

LRESULT CFrameWnd::OnAddControlBar(WPARAM, LPARAM lParam)
{
    AddControlBar(reinterpret_cast<CControlBar*>(lParam));
    return TRUE;
}

LRESULT CFrameWnd::OnRemoveControlBar(WPARAM, LPARAM lParam)
{
    RemoveControlBar(reinterpret_cast<CControlBar*>(lParam));
    return TRUE;
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    for (CControlBar* bar : m_listControlBars)
        if (bar && bar->IsWindow() && bar->GetDlgCtrlID() == nID)
            return bar;
    return nullptr;
}

void CFrameWnd::EnableDocking(DWORD) {}

void CFrameWnd::PlaceNewControlBar(CControlBar* pBar)
{
    QMainWindow* mw = GetMainWindowWidget();
    auto* tb = qobject_cast<QToolBar*>(pBar ? pBar->GetSafeWidget() : nullptr);
    if (!mw || !tb)
        return;
    const Qt::ToolBarArea area = AreaOfAlignment(pBar->GetBarStyle());
    const bool hidden = tb->isHidden();
    if (!RowsOf(mw, area).empty())
        mw->addToolBarBreak(area);
    mw->addToolBar(area, tb);
    tb->setHidden(hidden);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    QMainWindow* mw = GetMainWindowWidget();
    auto* tb = qobject_cast<QToolBar*>(pBar ? pBar->GetSafeWidget() : nullptr);
    if (!mw || !tb)
        return;
    const Qt::ToolBarArea area = AreaOfDockBar(nDockBarID, pBar->GetBarStyle());
    const bool horizontal = IsHorizontalArea(area);
    std::vector<std::vector<QToolBar*>> rows = RowsOf(mw, area);

    // Where the rectangle points: the row it lies in, after the bars of that
    // row that begin before it.
    QToolBar* rowMember = nullptr;
    std::size_t before = 0;
    if (lpRect) {
        const int crossPos = horizontal ? lpRect->top : lpRect->left;
        const int alongPos = horizontal ? lpRect->left : lpRect->top;
        for (const auto& row : rows) {
            for (QToolBar* other : row) {
                if (other == tb)
                    continue;
                RECT r;
                CWnd* wnd = CWnd::FromWidget(other);
                if (!wnd)
                    continue;
                wnd->GetWindowRect(&r);
                const int lo = horizontal ? r.top : r.left;
                const int hi = horizontal ? r.bottom : r.right;
                if (crossPos >= lo && crossPos < hi) {
                    rowMember = other;
                    break;
                }
            }
            if (rowMember) {
                for (QToolBar* other : row) {
                    if (other == tb)
                        continue;
                    RECT r;
                    if (CWnd* wnd = CWnd::FromWidget(other))
                        wnd->GetWindowRect(&r);
                    else
                        continue;
                    if ((horizontal ? r.left : r.top) < alongPos)
                        ++before;
                }
                break;
            }
        }
    }
    for (auto& row : rows)
        std::erase(row, tb);
    std::erase_if(rows, [](const std::vector<QToolBar*>& row) { return row.empty(); });
    bool placed = false;
    if (rowMember) {
        for (auto& row : rows) {
            if (std::find(row.begin(), row.end(), rowMember) != row.end()) {
                row.insert(row.begin() + std::ptrdiff_t(std::min(before, row.size())), tb);
                placed = true;
                break;
            }
        }
    }
    if (!placed)
        rows.push_back({tb});
    const bool hidden = tb->isHidden();
    RebuildArea(mw, area, rows);
    tb->setHidden(hidden);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar || !pBar->GetSafeWidget())
        return;
    pBar->GetSafeWidget()->setVisible(bShow);
    RecalcLayout();
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (QWidget* w = GetSafeWidget())
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    if (!bar)
        return FALSE;
    ShowControlBar(bar, bar->GetSafeWidget()->isHidden(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    if (!bar) {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->SetCheck(!bar->GetSafeWidget()->isHidden());
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(AfxGetLockKeyState(pCmdUI->m_nID));
}

// Prompts.

CControlBar* CFrameWnd::GetMessageBar()
{
    if (CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR))
        return bar;
    CWnd* top = GetTopLevelParent();
    auto* topFrame = DYNAMIC_DOWNCAST(CFrameWnd, top);
    if (topFrame && topFrame != this)
        return topFrame->GetMessageBar();
    return nullptr;
}

void CFrameWnd::SetMessageText(const QString& text)
{
    if (CControlBar* bar = GetMessageBar())
        bar->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text));
}

void CFrameWnd::SetMessageText(UINT nID)
{
    // Every entry of the Window menu's list of star windows has one prompt.
    if (nID >= AFX_IDM_FIRST_MDICHILD && nID <= AFX_IDM_FIRST_MDICHILD + 0xFF)
        nID = AFX_IDS_MDICHILD;
    SetMessageText(nID == AFX_IDS_IDLEMESSAGE ? AfxLoadString(nID) : AfxGetCommandPrompt(nID));
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM)
{
    SetMessageText(UINT(wParam));
    return 0;
}

// Menus and update-UI.

const std::vector<QMenu*>& CFrameWnd::GetMenuPopups(UINT nIDMenu)
{
    auto it = m_menus.find(nIDMenu);
    if (it != m_menus.end())
        return it->second;
    std::vector<QMenu*>& popups = m_menus[nIDMenu];
    const MenuDef* def = AfxFindMenu(nIDMenu);
    QWidget* owner = GetSafeWidget();
    if (!def || !owner)
        return popups;
    std::vector<QMenu*> stack;
    for (const MenuItemDef& item : def->items) {
        QMenu* parent = stack.empty() ? nullptr : stack.back();
        switch (item.kind) {
        case MenuItemDef::Popup: {
            auto* menu = new QMenu(QString::fromUtf8(item.text), parent ? parent : owner);
            if (parent)
                parent->addMenu(menu);
            else
                popups.push_back(menu);
            QObject::connect(menu, &QMenu::aboutToShow, ConnectionContext(),
                             [this, menu] { OnUpdateMenuPopup(menu); });
            QObject::connect(menu, &QMenu::hovered, ConnectionContext(), [this](QAction* action) {
                if (action->menu())
                    SetMessageText(QString());
                else if (action->data().isValid())
                    SetMessageText(action->data().toUInt());
            });
            QObject::connect(menu, &QMenu::aboutToHide, ConnectionContext(),
                             [this] { SetMessageText(AFX_IDS_IDLEMESSAGE); });
            stack.push_back(menu);
            break;
        }
        case MenuItemDef::End:
            if (!stack.empty())
                stack.pop_back();
            break;
        case MenuItemDef::Separator:
            if (parent)
                parent->addSeparator();
            break;
        case MenuItemDef::Command:
            if (parent) {
                // The text after the tab is shown as the key; the
                // accelerator table, not the menu, makes it work.
                QAction* action = parent->addAction(QString::fromUtf8(item.text));
                const UINT id = item.id;
                action->setData(id);
                QObject::connect(action, &QAction::triggered, ConnectionContext(),
                                 [this, id] { SendMessage(WM_COMMAND, id); });
            }
            break;
        }
    }
    return popups;
}

void CFrameWnd::ShowMenu(UINT nIDMenu)
{
    QMainWindow* mw = GetMainWindowWidget();
    if (!mw || m_nMenuShown == nIDMenu)
        return;
    const std::vector<QMenu*>& popups = GetMenuPopups(nIDMenu);
    if (popups.empty() && nIDMenu != m_nIDResource)
        return; // keep what is shown rather than show no menu
    QMenuBar* bar = mw->menuBar();
    bar->clear();
    for (QMenu* menu : popups)
        bar->addMenu(menu);
    m_nMenuShown = nIDMenu;
}

void CFrameWnd::OnUpdateMenuPopup(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu() || !action->data().isValid())
            continue;
        const UINT id = action->data().toUInt();
        if (id >= AFX_IDM_FIRST_MDICHILD)
            continue; // the window list keeps its own state
        CActionCmdUI state(action);
        state.m_nID = id;
        state.DoUpdate(this, TRUE);
    }
}

void CFrameWnd::OnUpdateCmdUI()
{
    const std::vector<CControlBar*> bars = m_listControlBars;
    for (CControlBar* bar : bars)
        if (bar && bar->IsWindow())
            bar->OnUpdateCmdUI(this, TRUE);
}

void CFrameWnd::OnIdleUpdate()
{
    OnUpdateCmdUI();
    OnUpdateFrameTitle(TRUE);
}
