#include "platform/docview/toolbar.h"

#include "platform/docview/toolbuttonaccessible.h"

#include "platform/docview/dockcontext.h"
#include "platform/docview/framewnd.h"
#include "platform/docview/minidockframe.h"
#include "platform/resources/resources.h"
#include "platform/window/actioncmdui.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// A gap between button groups, as wide as the layout record asks (8 px),
// or as high when the bar stands upright.
class ToolBarGap : public QWidget
{
public:
    explicit ToolBarGap(QWidget* parent) : QWidget(parent) { setFixedSize(8, 8); }
};

constexpr int kButtonExtra = 7; // buttons are 7 px wider and higher than their pictures

// The tool tip's text, or for a command without one its menu item's.
QString AccessibleNameOf(UINT id)
{
    const QString tip = AfxGetCommandToolTip(id);
    return tip.isEmpty() ? AfxGetCommandMenuText(id) : tip;
}

} // namespace

// Watches the buttons for the pointer (fly-by prompts) and for tool tips
// that must not appear.
class ToolButtonWatcher : public QObject
{
public:
    explicit ToolButtonWatcher(CToolBar* bar) : m_pBar(bar) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_pBar->GetToolBarCtrl())
            return OnBarMouse(event);
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || !button->defaultAction())
            return false;
        const UINT id = button->defaultAction()->data().toUInt();
        switch (event->type()) {
        case QEvent::Enter:
            m_pBar->OnButtonHover(id, true);
            break;
        case QEvent::Leave:
            m_pBar->OnButtonHover(id, false);
            break;
        case QEvent::ToolTip:
            // No tip when tips are off or the command's string has none.
            if (!m_pBar->ToolTipsWanted() || button->defaultAction()->toolTip().isEmpty())
                return true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A press on a docked bar itself, not on a button, drags it by its grip
    // (Qt's own drag of a bar never starts).
    bool OnBarMouse(QEvent* event)
    {
        CDockContext* drag = m_pBar->m_pDockContext.get();
        if (!drag)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || m_pBar->IsFloating() ||
                !m_pBar->GetDockingStyle())
                return false;
            drag->StartDrag(mouse->globalPosition().toPoint(), mouse->position().toPoint());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!drag->IsPressed())
                return false;
            drag->Move(mouse->globalPosition().toPoint(),
                       mouse->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!drag->IsPressed() || mouse->button() != Qt::LeftButton)
                return false;
            drag->EndDrag(mouse->globalPosition().toPoint());
            return true;
        }
        default:
            return false;
        }
    }

    CToolBar* m_pBar;
};

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() = default;

CToolBar::~CToolBar()
{
    if (m_pMiniFrame) {
        m_pMiniFrame->m_onDockBack = nullptr;
        m_pMiniFrame->m_pDockContext = nullptr;
    }
    delete m_pWatcher;
}

QToolBar* CToolBar::GetToolBarCtrl() const
{
    return qobject_cast<QToolBar*>(GetSafeWidget());
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    QMainWindow* mainWindow = frame ? frame->GetMainWindowWidget() : nullptr;
    if (!mainWindow || IsWindow())
        return FALSE;
    auto* toolBar = new QToolBar(mainWindow);
    toolBar->setObjectName(QStringLiteral("toolbar%1").arg(frame->GetControlBarCount()));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::NoToolBarArea);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->setIconSize(QSize(16, 15));
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Qt's button for the buttons that find no room, hidden while all do.
    if (auto* more = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More Buttons"));
    m_pWatcher = new ToolButtonWatcher(this);
    m_pDockContext = std::make_unique<CDockContext>(this);
    toolBar->installEventFilter(m_pWatcher);
    AttachToFrame(pParentWnd, toolBar, dwStyle, nID);
    // Until it is docked the bar stands in a row of its own on its side.
    frame->PlaceNewControlBar(this);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    QToolBar* toolBar = GetToolBarCtrl();
    const ToolbarLayoutDef* layout = AfxFindToolbar(nIDResource);
    if (!toolBar || !layout || layout->words.size() < 4 || layout->words[0] != 1)
        return FALSE;
    const int imageWidth = layout->words[1];
    const int imageHeight = layout->words[2];
    const std::size_t count = layout->words[3];
    if (imageWidth <= 0 || imageHeight <= 0 || layout->words.size() < 4 + count)
        return FALSE;
    const QString path = AfxFindBitmapPath(nIDResource);
    QImage strip(path);
    if (path.isEmpty() || strip.isNull() || strip.height() < imageHeight)
        return FALSE;
    std::size_t buttons = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (layout->words[4 + i] != 0)
            ++buttons;
    if (std::size_t(strip.width() / imageWidth) < buttons)
        return FALSE;

    // The pictures are drawn on the button face colour; let the face show through.
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const QImage mask = strip.createMaskFromColor(qRgb(192, 192, 192), Qt::MaskOutColor);
    strip.setAlphaChannel(mask);

    for (const Item& item : m_items)
        delete item.action;
    m_items.clear();
    toolBar->clear();
    toolBar->setIconSize(QSize(imageWidth, imageHeight));
    int image = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const UINT id = layout->words[4 + i];
        if (id == 0) {
            QAction* gap = toolBar->addWidget(new ToolBarGap(toolBar));
            m_items.push_back({0, gap});
            continue;
        }
        const QPixmap picture =
            QPixmap::fromImage(strip.copy(image * imageWidth, 0, imageWidth, imageHeight));
        ++image;
        auto* action = new QAction(QIcon(picture), QString(), toolBar);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, m_pWatcher, [this, id] {
            // The owner frame routes the command like a menu item's.
            if (m_pDockSite)
                m_pDockSite->SendMessage(WM_COMMAND, id);
        });
        toolBar->addAction(action);
        if (QWidget* button = toolBar->widgetForAction(action)) {
            // A screen reader names the button even where no tip is shown.
            button->setAccessibleName(AccessibleNameOf(id));
            button->setFixedSize(imageWidth + kButtonExtra, imageHeight + kButtonExtra);
            button->installEventFilter(m_pWatcher);
            if (auto* tool = qobject_cast<QToolButton*>(button))
                AfxExposeToolButton(tool);
        }
        m_items.push_back({id, action});
    }
    ApplyToolTips();
    return TRUE;
}

void CToolBar::ApplyToolTips()
{
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[std::size_t(i)];
        if (item.id == 0)
            continue;
        const QString tip = ToolTipsWanted() ? AfxGetCommandToolTip(item.id) : QString();
        // The action's text stands in for a missing tip in Qt; keep both alike.
        item.action->setText(tip);
        item.action->setToolTip(tip);
        // A screen reader takes the tip as the description; a button without
        // one is described by its name, as the others are by their tips.
        if (QToolButton* button = GetItemButton(i))
            button->setAccessibleDescription(tip.isEmpty() ? AccessibleNameOf(item.id) : QString());
    }
}

void CToolBar::SetBarStyle(DWORD dwStyle)
{
    CControlBar::SetBarStyle(dwStyle);
    ApplyToolTips();
}

void CToolBar::EnableDocking(DWORD dwDockStyle)
{
    CControlBar::EnableDocking(dwDockStyle);
    QToolBar* toolBar = GetToolBarCtrl();
    if (!toolBar)
        return;
    Qt::ToolBarAreas areas;
    if (m_dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    if (m_dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    toolBar->setAllowedAreas(areas);
    // Movable for the grip Qt draws; the drag itself is ours.
    toolBar->setMovable(m_dwDockStyle != 0);
    toolBar->setFloatable(false);
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_items[std::size_t(nIndex)].id : 0;
}

QAction* CToolBar::GetItemAction(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_items[std::size_t(nIndex)].action : nullptr;
}

QToolButton* CToolBar::GetItemButton(int nIndex) const
{
    QToolBar* toolBar = GetToolBarCtrl();
    QAction* action = GetItemAction(nIndex);
    if (!toolBar || !action || GetItemID(nIndex) == 0)
        return nullptr;
    return qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    if (!pTarget)
        return;
    UINT index = 0;
    for (const Item& item : m_items) {
        if (item.id != 0) {
            CActionCmdUI state(item.action, true);
            state.m_nID = item.id;
            state.m_nIndex = index;
            state.DoUpdate(pTarget, bDisableIfNoHandler);
        }
        ++index;
    }
}

void CToolBar::OnButtonHover(UINT nID, bool bEnter)
{
    if (!(m_dwStyle & CBRS_FLYBY) || !m_pDockSite)
        return;
    if (bEnter)
        m_pDockSite->SendMessage(WM_SETMESSAGESTRING, nID);
    else
        m_pDockSite->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
}

void CToolBar::SimulateHover(int nIndex, bool bEnter)
{
    if (GetItemID(nIndex) != 0)
        OnButtonHover(GetItemID(nIndex), bEnter);
}
