// Frame windows: life cycle, activation and command routing. One class in
// three files: the control bars are in framewnddocking.cpp, the menus and
// accelerators in framewndmenus.cpp.

#include "platform/docview/framewnd.h"

#include "platform/desktop/fileuri.h"
#include "platform/docview/controlbar.h"
#include "platform/docview/document.h"
#include "platform/docview/docviewlog.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/winapp.h"
#include "platform/present/displayserver.h"
#include "platform/present/screenfit.h"
#include "platform/resources/resources.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // From the URIs' bytes: a name that is no UTF-8 must not become its look-alike.
    for (const QUrl& url : data->urls()) {
        QString path;
        if (CFileUri::Parse(url.toString(QUrl::FullyEncoded), &path) == CFileUri::Local)
            paths.append(path);
    }
    return paths;
}

// A view has nothing of its own for a screen reader to say: it is named
// after the window it fills, and renamed with it.
void NameViewAfterFrame(QWidget* view, QWidget* frame)
{
    if (!view || !frame)
        return;
    view->setAccessibleName(frame->windowTitle());
    QObject::connect(frame, &QWidget::windowTitleChanged, view,
                     [view](const QString& title) { view->setAccessibleName(title); });
}

// Qt can lose track of the active window while the display server keeps
// the keyboard on the main window. A bar dragged off its dock asks to be
// made active as Qt's drag ends; the window manager's answer may reach Qt
// after the bar's own window has gone into its small frame, and Qt then
// holds no window active: the main window's menu keys and shortcuts are dead
// until the user clicks somewhere. So when Qt's active window goes, the
// server is asked who has the keyboard, and the main window is made active
// again if it still has it.
void FollowTheKeyboard(QMainWindow* mainWindow)
{
    QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, mainWindow,
        [mainWindow] {
            // Queued: what holds when it runs is what counts.
            if (QGuiApplication::focusWindow() || QApplication::activeWindow() ||
                !mainWindow->isVisible() ||
                !CDisplayServer::Get().HasKeyboard(mainWindow->windowHandle()))
                return;
            qCInfo(lcDocView) << "Qt held no window active while the main window had the keyboard;"
                                 " the main window is active again";
            QApplication::setActiveWindow(mainWindow);
        },
        Qt::QueuedConnection);
}

} // namespace

// Runs the frame's update-UI when the event loop is about to wait, if
// anything but timer ticks and paints came since the last run: an animated
// view ticks every millisecond and must not keep it busy.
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
    bool eventFilter(QObject*, QEvent* event) override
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
            // A view's own paint requests follow its ticks.
            if (event->type() == CView::PaintRequestEvent())
                break;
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
    // Every size there is: a dock on a dense screen asks for more than 32 pixels.
    const QIcon icon = AfxLoadIconSet(nIDResource);
    if (!icon.isNull())
        mainWindow->setWindowIcon(icon);
    ScreenFit::Apply(mainWindow, QSize(800, 600));
    m_pIdleHook = new FrameIdleHook(this, mainWindow);
    FollowTheKeyboard(mainWindow);

    if (!CreateFrameWidget(mainWindow, cs))
        return FALSE;

    ShowMenu(nIDResource);
    LoadAccelerators(nIDResource);
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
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
    NameViewAfterFrame(view->GetSafeWidget(), GetSafeWidget());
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
