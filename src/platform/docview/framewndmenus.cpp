// CFrameWnd, continued: its menus (built once from the menu tables), their
// update-UI, the frame's idle update and the accelerator keys. The frame's
// life cycle and routing are in framewnd.cpp, its control bars in
// framewnddocking.cpp.

#include "platform/docview/framewnd.h"

#include "platform/docview/controlbar.h"
#include "platform/docview/menubarstyle.h"
#include "platform/docview/menuitem.h"
#include "platform/resources/resources.h"
#include "platform/window/actioncmdui.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace {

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

// Puts the menu bar into its keyboard mode, or takes it out, as a lone Alt
// does: the bar watches its window for an Alt override and the release
// that follows. The press carries no modifier, as a real one arrives (Qt
// reports a modifier key's own flag flipped).
void ToggleMenuBarKeyboardMode(QMainWindow* mainWindow)
{
    QMenuBar* bar = mainWindow->menuBar();
    if (!bar || !bar->isVisible() || bar->actions().isEmpty())
        return;
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(mainWindow, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(mainWindow, &release);
}

// F10 and a lone Alt select the first menu title, highlighted; Down opens it.
void InstallMenuBarKeys(QMainWindow* mainWindow, QObject* context)
{
    QMenuBar* bar = mainWindow->menuBar();
    auto* style = new CMenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), mainWindow);
    f10->setContext(Qt::ApplicationShortcut);
    f10->setAutoRepeat(false);
    QObject::connect(f10, &QShortcut::activated, context, [mainWindow] {
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return;
        ToggleMenuBarKeyboardMode(mainWindow);
    });
}

} // namespace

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
                QAction* action = AfxAddMenuItem(parent, QString::fromUtf8(item.text));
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

void CFrameWnd::LoadAccelerators(UINT nIDResource)
{
    QMainWindow* mainWindow = GetMainWindowWidget();
    if (!mainWindow)
        return;
    InstallMenuBarKeys(mainWindow, ConnectionContext());
    // The keys do nothing while a modal dialog is up.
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
}
