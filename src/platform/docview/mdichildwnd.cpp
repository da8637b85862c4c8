#include "platform/docview/mdichildwnd.h"

#include "platform/docview/document.h"
#include "platform/docview/mdiclient.h"
#include "platform/docview/mdiframewnd.h"
#include "platform/docview/mdisystemmenu.h"
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

// Where the platform puts a new document window: one caption further down
// and right than the one before, back at the corner when it would leave the
// client area. Left to itself the MDI area puts it beside the others,
// mostly out of sight.
void PlaceCascaded(QMdiArea* area, QMdiSubWindow* sub, QSize client)
{
    int shown = 0;
    for (QMdiSubWindow* other : area->subWindowList())
        if (other != sub && !other->isHidden() && !other->isMinimized())
            ++shown;
    const int step =
        std::max(8, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub));
    const int fit = std::min(client.width() - sub->width(), client.height() - sub->height()) / step;
    const int n = shown % std::max(1, fit + 1);
    sub->move(n * step, n * step);
}

// Whether a point of the window lies on its caption: the title bar, off
// its buttons and its icon.
bool OnCaption(const QMdiSubWindow* sub, QPoint pos)
{
    if (sub->isMaximized())
        return false;
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.text = sub->windowTitle();
    option.icon = sub->windowIcon();
    option.titleBarState = int(sub->windowState());
    option.titleBarFlags = sub->windowFlags();
    option.subControls = QStyle::SC_All;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(0, 0, sub->width(), height);
    if (!option.rect.contains(pos))
        return false;
    const QStyle::SubControl control =
        sub->style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, pos, sub);
    return control == QStyle::SC_TitleBarLabel || control == QStyle::SC_None;
}

} // namespace

IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext)
{
    m_nIDResource = nIDResource;
    auto* mdiFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pParentWnd);
    if (!mdiFrame)
        mdiFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, AfxGetMainWnd());
    CREATESTRUCT cs;
    cs.style = dwDefaultStyle;
    cs.hwndParent = mdiFrame;
    cs.lpCreateParams = pContext;
    if (!mdiFrame || !mdiFrame->GetMDIArea() || !PreCreateWindow(cs)) {
        delete this;
        return FALSE;
    }
    QMdiArea* area = mdiFrame->GetMDIArea();
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    const QIcon icon = AfxLoadIconSet(nIDResource);
    if (!icon.isNull())
        sub->setWindowIcon(icon);
    area->addSubWindow(sub);
    if (auto* client = dynamic_cast<CMDIClient*>(area))
        client->WatchSubWindow(sub);
    // The platform's default size for a new document window: most of the client area.
    mdiFrame->RecalcLayout(); // the client area has its size even while the frame is hidden
    // The viewport is sized only once shown; the area itself is laid out already.
    const QSize client = area->size();
    sub->resize(std::max(200, client.width() * 3 / 4), std::max(150, client.height() * 3 / 4));
    PlaceCascaded(area, sub, client);
    sub->hide();
    m_pMDIFrameWidget = mdiFrame->GetSafeWidget();
    ConnectSystemMenuPrompts(sub);
    if (!CreateFrameWidget(sub, cs))
        return FALSE;
    if (CView* view = GetActiveView(); !view) {
        if (auto* first = DYNAMIC_DOWNCAST(CView, GetDlgItem(int(AFX_IDW_PANE_FIRST))))
            SetActiveView(first, FALSE);
    }
    return TRUE;
}

void CMDIChildWnd::ConnectSystemMenuPrompts(QMdiSubWindow* sub)
{
    new CMDISystemMenu(sub, [sub = QPointer<QMdiSubWindow>(sub)] {
        auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromWidget(sub));
        if (CMDIFrameWnd* frame = child ? child->GetMDIFrame() : nullptr)
            frame->MDINext(FALSE);
    });
    QMenu* menu = sub->systemMenu();
    if (!menu)
        return;
    QObject::connect(menu, &QMenu::hovered, ConnectionContext(), [this](QAction* action) {
        if (CMDIFrameWnd* frame = GetMDIFrame())
            frame->SetMessageText(CMDISystemMenu::PromptOf(action));
    });
    QObject::connect(menu, &QMenu::aboutToHide, ConnectionContext(), [this] {
        if (CMDIFrameWnd* frame = GetMDIFrame())
            frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    });
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return DYNAMIC_DOWNCAST(CMDIFrameWnd, GetParent());
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy()
{
    DestroyWindow();
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeWidget());
    if (!sub)
        return;
    CMDIFrameWnd* frame = GetMDIFrame();
    if (nCmdShow == -1) {
        // A new star window appears in its normal size, except next to a
        // maximised one: then it is maximised too, as multiple-document
        // frames do. The MDI area maximises whatever it activates while the
        // active window is maximised; asking for the normal size against it
        // makes the two undo each other without end.
        BOOL maximized = FALSE;
        CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
        if (sub->isHidden())
            nCmdShow = active && active != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        else
            nCmdShow = sub->isMinimized() ? SW_RESTORE : SW_SHOW;
    }
    ShowWindow(nCmdShow);
    if (frame)
        frame->MDIActivate(this);
    if (CView* view = GetActiveView())
        view->SetFocus();
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (!GetSafeWidget())
        return;
    CDocument* doc = GetActiveDocument();
    if (!bAddToTitle || !(m_dwStyle & FWS_ADDTOTITLE) || !doc)
        return;
    QString title = doc->GetTitle();
    if (m_nWindow > 0)
        title += QStringLiteral(":%1").arg(m_nWindow);
    SetFrameTitle(title);
}

bool CMDIChildWnd::OnCaptionMouse(QEvent* event)
{
    // The caption's own mouse habits: a double-click maximises the window
    // or gives it back its normal size, and an icon is dragged by its
    // caption (Qt moves only windows).
    auto* sub = qobject_cast<QMdiSubWindow*>(GetSafeWidget());
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!sub)
        return false;
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton || !OnCaption(sub, pos))
            return false;
        m_bDraggingIcon = false;
        if (sub->isMinimized() || sub->isMaximized())
            sub->showNormal();
        else
            sub->showMaximized();
        return true;
    case QEvent::MouseButtonPress:
        m_bDraggingIcon = false;
        m_bIconPressed =
            mouse->button() == Qt::LeftButton && sub->isMinimized() && OnCaption(sub, pos);
        m_ptIconPress = mouse->globalPosition().toPoint();
        m_ptIconStart = sub->pos();
        return false;
    case QEvent::MouseMove: {
        if (!m_bIconPressed || !(mouse->buttons() & Qt::LeftButton) || !sub->isMinimized())
            return false;
        const QPoint delta = mouse->globalPosition().toPoint() - m_ptIconPress;
        if (!m_bDraggingIcon && delta.manhattanLength() < QApplication::startDragDistance())
            return true;
        m_bDraggingIcon = true;
        QPoint place = m_ptIconStart + delta;
        // Some of the caption stays within reach, as for a window.
        if (const QWidget* area = sub->parentWidget()) {
            const int margin = 16;
            place.setX(std::clamp(place.x(), margin - sub->width(), area->width() - margin));
            place.setY(std::clamp(place.y(), 0, std::max(0, area->height() - margin)));
        }
        sub->move(place);
        if (auto* client = dynamic_cast<CMDIClient*>(sub->mdiArea()))
            client->KeepIconPlace(sub);
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_bIconPressed = false;
        if (m_bDraggingIcon) {
            m_bDraggingIcon = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool CMDIChildWnd::OnWidgetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (OnCaptionMouse(event))
            return true;
        break;
    case QEvent::WindowStateChange:
        if (!(static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
            GetSafeWidget() && GetSafeWidget()->isMinimized())
            if (CMDIFrameWnd* frame = GetMDIFrame())
                frame->OnChildMinimized(this);
        [[fallthrough]];
    case QEvent::Show:
    case QEvent::Hide:
        // Later, not inside Qt's own change of the window's state: while a
        // window is maximised Qt is rebuilding the menu bar, and the frame
        // would put its menu there at the same time.
        if (CMDIFrameWnd* frame = GetMDIFrame())
            frame->PostMDIChildrenChanged();
        break;
    case QEvent::ChildAdded:
        break;
    default:
        break;
    }
    return CFrameWnd::OnWidgetEvent(event);
}

void CMDIChildWnd::OnWidgetDestroyed()
{
    CFrameWnd::OnWidgetDestroyed();
    // Another star window becomes active, or the main menu returns.
    if (auto* frame = DYNAMIC_DOWNCAST(CMDIFrameWnd, CWnd::FromWidget(m_pMDIFrameWidget)))
        frame->OnMDIChildrenChanged();
}
