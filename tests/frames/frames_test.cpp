// The main frame, star windows, their menus, bars, prompts, routing and titles.

#include "frames/childframe.h"
#include "frames/mainframe.h"
#include "platform/desktop/lockkeys.h"
#include "platform/docview/document.h"
#include "platform/present/qtdisplayserver.h"
#include "platform/resources/resources.h"
#include "platform/window/actioncmdui.h"
#include "res/resource.h"
#include "res/resourcetables.h"
#include "starfield/switches.h"
#include "support/logcapture.h"
#include "view/zelviview.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A document made directly, without a document template. NewWindowWithoutTemplateDoesNothing
// depends on that.
class TestDoc : public CDocument
{
public:
    TestDoc() = default;
};

// Records which commands reach the frame's route, and answers New itself
// so that the shortcut can be seen to arrive.
class TestMainFrame : public CMainFrame
{
public:
    std::vector<UINT> m_newCalls;
    void OnFileNew() { m_newCalls.push_back(ID_FILE_NEW); }
    DECLARE_MESSAGE_MAP()
};

// The derived map is searched before that of CMainFrame, so New ends up in the record and opens
// nothing.
BEGIN_MESSAGE_MAP(TestMainFrame, CMainFrame)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

bool g_caps = false, g_num = false, g_scroll = false;
// Stands in for the keyboard's lock keys. An id that is neither Caps nor Num is answered with the
// Scroll state.
bool FakeLocks(UINT id)
{
    return id == ID_INDICATOR_CAPS ? g_caps : id == ID_INDICATOR_NUM ? g_num : g_scroll;
}

// Gives each test a visible main frame without star windows. Tests add documents and windows with
// NewDoc and OpenWindow, and call Idle where menus, bars or titles have to catch up with a change.
class FramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxSetResourceTables(&ZelviResources());
        // The switches are globals that outlive a test, so they are put back by hand to the start
        // values: blue and smooth on, the rest off.
        g_bReverse = g_bVertical = g_bRed = g_bGreen = false;
        g_bBlue = g_bSmooth = true;
        g_caps = g_num = g_scroll = false;
        // The hook must be in place before the frame is loaded and Idle runs, so that the real
        // keyboard state never reaches the indicator panes.
        AfxSetLockKeyStateHook(&FakeLocks);
        // The frame is not deleted in TearDown: destroying the window is what ends its life, as
        // usual for frame windows.
        m_pFrame = new TestMainFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME));
        m_pFrame->ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        Idle();
    }
    void TearDown() override
    {
        // The frame is missing or has no window if SetUp failed early or the test closed it.
        if (m_pFrame && m_pFrame->IsWindow())
            m_pFrame->DestroyWindow();
        m_pFrame = nullptr;
        // Deferred deletions are carried out here, so that widgets of this test do not live on
        // into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        AfxSetLockKeyStateHook(nullptr);
    }
    void Idle()
    {
        // Pending events come first, so that the idle update sees their results. The tests run no
        // application loop that would do the update by itself.
        QCoreApplication::processEvents();
        m_pFrame->OnIdleUpdate();
    }
    QMainWindow* Main() { return m_pFrame->GetMainWindowWidget(); }

    CChildFrame* OpenWindow(CDocument* doc)
    {
        auto* child = new CChildFrame;
        CCreateContext ctx;
        // LoadFrame makes the view from this runtime class and attaches it to the document given
        // below.
        ctx.m_pNewViewClass = RUNTIME_CLASS(CZelviView);
        ctx.m_pCurrentDoc = doc;
        if (!child->LoadFrame(IDR_ZELVITYPE,
                              WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                              m_pFrame, &ctx))
            return nullptr;
        // Runs the view's initial update and shows the window; the Idle after it brings the menu
        // bar and titles up to date.
        child->InitialUpdateFrame(doc, TRUE);
        Idle();
        return child;
    }
    TestDoc* NewDoc(const char* title)
    {
        auto* doc = new TestDoc;
        doc->SetTitle(QString::fromUtf8(title));
        return doc;
    }

    // The menu bar as shown: "popup>item" paths, separators as "-".
    std::vector<QString> MenuPaths(bool withWindowList = false)
    {
        std::vector<QString> out;
        // A std::function, because the lambda has to call itself for submenus.
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& prefix) {
            for (QAction* a : menu->actions()) {
                // The entries of the window list have ids from AFX_IDM_FIRST_MDICHILD upwards.
                // They depend on the open windows, so they are left out unless asked for.
                if (!withWindowList && a->data().isValid() &&
                    a->data().toUInt() >= AFX_IDM_FIRST_MDICHILD)
                    continue;
                if (a->isSeparator()) {
                    const auto acts = menu->actions();
                    const qsizetype i = acts.indexOf(a);
                    // The separator before the window list belongs to the list.
                    if (!withWindowList && i + 1 < acts.size() && acts[i + 1]->data().isValid() &&
                        acts[i + 1]->data().toUInt() >= AFX_IDM_FIRST_MDICHILD)
                        continue;
                    out.push_back(prefix + "-");
                } else if (a->menu()) {
                    out.push_back(prefix + a->text());
                    // The prefix grows with each level: "&Stars>" and then "&Color" give
                    // "&Stars>&Color>&Red" for an item two levels down.
                    walk(a->menu(), prefix + a->text() + ">");
                } else if (a->shortcut().isEmpty()) {
                    out.push_back(prefix + a->text());
                } else {
                    // The key after the tab is the action's, as a screen reader
                    // wants it, in force only while the menu bar has the
                    // keyboard: the accelerator table is what makes it work.
                    out.push_back(prefix + a->text() + u'\t' +
                                  a->shortcut().toString(QKeySequence::PortableText));
                    EXPECT_EQ(a->shortcutContext(), Qt::WidgetShortcut) << a->text().toStdString();
                }
            }
        };
        for (QAction* top : Main()->menuBar()->actions()) {
            out.push_back(top->text());
            walk(top->menu(), top->text() + ">");
        }
        return out;
    }
    // Searches the menus depth first, submenus included, and returns the first action with this
    // id, or null when the menus now shown do not have it.
    QAction* MenuAction(UINT id)
    {
        for (QMenu* m : Main()->menuBar()->findChildren<QMenu*>())
            (void)m;
        std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
            for (QAction* a : menu->actions()) {
                if (a->menu()) {
                    if (QAction* f = find(a->menu()))
                        return f;
                } else if (a->data().isValid() && a->data().toUInt() == id) {
                    // Sent as if the user were opening the menu, so that the enabled and checked
                    // states are fresh when the caller reads them.
                    emit menu->aboutToShow();
                    return a;
                }
            }
            return nullptr;
        };
        for (QAction* top : Main()->menuBar()->actions())
            if (QAction* a = find(top->menu()))
                return a;
        return nullptr;
    }
    QString Pane0() { return m_pFrame->GetStatusBar().GetPaneText(0); }

    TestMainFrame* m_pFrame = nullptr;
};

// The menu bar while no star window is open: there is no Stars or Window menu, no Close, and no
// Toolbar II.
const std::vector<QString> kMainMenu = {
    "&File",          "&File>&New\tCtrl+N", "&File>-", "&File>E&xit",           "&View",
    "&View>&Toolbar", "&View>&Status Bar",  "&Help",   "&Help>&About Zelvi...",
};

// The menu bar with a star window. A popup stands before its own items, the order in which
// MenuPaths walks them.
const std::vector<QString> kStarMenu = {
    "&File",
    "&File>&New\tCtrl+N",
    "&File>&Close",
    "&File>-",
    "&File>E&xit",
    "&View",
    "&View>&Toolbar",
    "&View>Toolbar II",
    "&View>&Status Bar",
    "&Stars",
    "&Stars>&Color",
    "&Stars>&Color>&None",
    "&Stars>&Color>-",
    "&Stars>&Color>&Red",
    "&Stars>&Color>&Green",
    "&Stars>&Color>&Blue",
    "&Stars>&Density...",
    "&Stars>&Velocity...",
    "&Stars>&Reverse",
    "&Stars>Vertical",
    "&Stars>Smooth",
    "&Stars>Restart",
    "&Stars>Restart>Horizontal",
    "&Stars>Restart>Vertical",
    "&Stars>&Pause",
    "&Window",
    "&Window>&New Window",
    "&Window>&Cascade",
    "&Window>&Tile",
    "&Window>&Arrange Icons",
    "&Help",
    "&Help>&About Zelvi...",
};

TEST_F(FramesTest, MenusFollowTheStarWindows)
{
    EXPECT_EQ(MenuPaths(), kMainMenu);
    TestDoc* doc = NewDoc("Zelvi1");
    CChildFrame* first = OpenWindow(doc);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MenuPaths(), kStarMenu);
    CChildFrame* second = OpenWindow(NewDoc("Zelvi2"));
    ASSERT_NE(second, nullptr);
    // The window list: numbered, the active one checked, with its own prompt.
    std::vector<QString> list;
    // Only here is the window list included; the prefix picks out its two numbered entries.
    for (const QString& p : MenuPaths(true))
        if (p.startsWith("&Window>&1") || p.startsWith("&Window>&2"))
            list.push_back(p);
    EXPECT_EQ(list, (std::vector<QString>{"&Window>&1 Zelvi1", "&Window>&2 Zelvi2"}));

    second->SendMessage(WM_CLOSE);
    Idle();
    // One star window is left, so the star menu has to stay. It gives way to the main menu only
    // when the last window closes.
    EXPECT_EQ(MenuPaths(), kStarMenu);
    EXPECT_EQ(m_pFrame->MDIGetActive(), first);
    first->SendMessage(WM_CLOSE);
    Idle();
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
    EXPECT_EQ(MenuPaths(), kMainMenu);
}

TEST_F(FramesTest, ToolbarsStandSideBySideWithTheirButtons)
{
    QToolBar* tb1 = m_pFrame->GetToolBar().GetToolBarCtrl();
    QToolBar* tb2 = m_pFrame->GetToolBar2().GetToolBarCtrl();
    EXPECT_EQ(Main()->toolBarArea(tb1), Qt::TopToolBarArea);
    EXPECT_EQ(Main()->toolBarArea(tb2), Qt::TopToolBarArea);
    EXPECT_EQ(tb1->y(), tb2->y());
    EXPECT_LT(tb1->x(), tb2->x());
    // No break before the second bar means that both are in one row, which the equal y and the
    // smaller x above also show.
    EXPECT_FALSE(Main()->toolBarBreak(tb2));

    struct Entry
    {
        UINT id;
        const char* tip;
    };
    // Buttons from left to right; an id of 0 stands for a separator. The position matters: Smooth,
    // with its empty tip, is item 10, and PromptsGoToPaneZero refers to it by that number.
    const std::vector<Entry> expected = {
        {ID_COLOR_NONE, "None"},
        {ID_COLOR_RED, "Red"},
        {ID_COLOR_GREEN, "Green"},
        {ID_COLOR_BLUE, "Blue"},
        {0, ""},
        {ID_STARS_DENSITY, "Density"},
        {ID_STARS_VELOCITY, "Velocity"},
        {0, ""},
        {ID_STARS_REVERSE, "Reverse"},
        {ID_STARS_VERTICAL, "Vertical"},
        {ID_STARS_SMOOTH, ""},
        {0, ""},
        {ID_RESTART_VERTICAL, "Restart Vertical"},
        {ID_RESTART_HORIZONTAL, "Restart Horizontal"},
        {0, ""},
        {ID_STARS_PAUSE, "Pause"},
    };
    CToolBar& bar = m_pFrame->GetToolBar2();
    // An ASSERT, because the loop below uses the same index for the bar and for the expected list.
    ASSERT_EQ(bar.GetCount(), int(expected.size()));
    for (int i = 0; i < bar.GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bar.GetItemID(i), expected[std::size_t(i)].id);
        if (expected[std::size_t(i)].id) {
            EXPECT_EQ(bar.GetItemAction(i)->toolTip(),
                      QString::fromUtf8(expected[std::size_t(i)].tip));
            ASSERT_NE(bar.GetItemButton(i), nullptr);
            EXPECT_EQ(bar.GetItemButton(i)->size(), QSize(23, 22));
        }
    }
    EXPECT_EQ(m_pFrame->GetToolBar().GetCount(), 2);
    EXPECT_EQ(m_pFrame->GetToolBar().GetItemID(0), ID_FILE_NEW);
    EXPECT_EQ(m_pFrame->GetToolBar().GetItemID(1), ID_APP_ABOUT);
}

// Docks the second bar by a rectangle and checks where it lands. The offset from the first bar's
// corner decides: the left edge gives the order within a row, the vertical middle decides between
// this row and a new one.
TEST_F(FramesTest, ADockedBarGoesToThePlaceOfItsRectangle)
{
    CToolBar& first = m_pFrame->GetToolBar();
    CToolBar& second = m_pFrame->GetToolBar2();
    QToolBar* tb1 = first.GetToolBarCtrl();
    QToolBar* tb2 = second.GetToolBarCtrl();
    enum Place { After, Before, RowAbove, RowBelow, Column };
    struct Case
    {
        const char* what;
        UINT dockBar;
        int dx, dy; // the rectangle: the second bar's size at the first bar's corner, moved
        Place place;
    };
    // With bars of equal height h, dy = -20 puts the rectangle's middle at h / 2 - 20, which is
    // above the row as long as h is below 40. In the same way 20 puts it below. One pixel to
    // either side is enough to change the order.
    const Case cases[] = {
        {"in the row, beginning right of the first bar", AFX_IDW_DOCKBAR_TOP, 1, 0, After},
        {"in the row, beginning left of the first bar", AFX_IDW_DOCKBAR_TOP, -1, 0, Before},
        {"its middle above the row", AFX_IDW_DOCKBAR_TOP, 10, -20, RowAbove},
        {"its middle below the row", AFX_IDW_DOCKBAR_TOP, 10, 20, RowBelow},
        {"on a side without bars", AFX_IDW_DOCKBAR_LEFT, 0, 60, Column},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both bars in the top row again, as at start-up.
        m_pFrame->DockControlBar(&first, AFX_IDW_DOCKBAR_TOP);
        RECT r1;
        first.GetWindowRect(&r1);
        // One pixel to the right of the first bar's corner, which by the rule of the first case
        // puts the second bar after it in the same row.
        CRect beside(r1.left + 1, r1.top, r1.right + 1, r1.bottom);
        m_pFrame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &beside);
        ASSERT_EQ(tb1->y(), tb2->y());
        // Docking may have moved the first bar, so its corner is read again before the test
        // rectangle is built from it.
        first.GetWindowRect(&r1);
        const QSize size = tb2->size();
        CRect rect(r1.left + c.dx, r1.top + c.dy, r1.left + c.dx + size.width(),
                   r1.top + c.dy + size.height());
        m_pFrame->DockControlBar(&second, c.dockBar, &rect);
        switch (c.place) {
        case After:
        case Before:
            EXPECT_EQ(tb2->y(), tb1->y());
            // Serves both cases: the second bar must be to the right for After and must not be for
            // Before.
            EXPECT_EQ(tb2->x() > tb1->x(), c.place == After);
            break;
        case RowAbove:
        case RowBelow:
            EXPECT_EQ(Main()->toolBarArea(tb2), Qt::TopToolBarArea);
            EXPECT_NE(tb2->y(), tb1->y());
            // The check before has ruled out equal heights, so "not above" can only mean below
            // here.
            EXPECT_EQ(tb2->y() < tb1->y(), c.place == RowAbove);
            break;
        case Column:
            EXPECT_EQ(Main()->toolBarArea(tb2), Qt::LeftToolBarArea);
            EXPECT_EQ(tb2->orientation(), Qt::Vertical);
            // The style is compared under the alignment mask, so a leftover top alignment bit
            // would fail as well.
            EXPECT_EQ(second.GetBarStyle() & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_LEFT));
            break;
        }
    }
}

TEST_F(FramesTest, PromptsGoToPaneZero)
{
    QCoreApplication::processEvents(); // the posted idle prompt
    EXPECT_EQ(Pane0(), "Ready");
    CToolBar& bar = m_pFrame->GetToolBar2();
    bar.SimulateHover(10, true); // Smooth
    EXPECT_EQ(Pane0(), AfxLoadString(ID_STARS_SMOOTH));
    // Guards the comparison before it: had the string failed to load, both sides would be empty
    // and equal.
    EXPECT_EQ(Pane0().size(), 44);
    bar.SimulateHover(10, false);
    EXPECT_EQ(Pane0(), "Ready");
    bar.SimulateHover(0, true);
    EXPECT_EQ(Pane0(), "Turn color off");

    OpenWindow(NewDoc("Zelvi1"));
    QAction* toolbar2 = MenuAction(ID_VIEW_TOOLBAR2);
    ASSERT_NE(toolbar2, nullptr);
    // The action's parent is the menu that holds it. Its signals are sent directly below, which
    // stands in for moving the mouse over the items.
    QMenu* viewMenu = qobject_cast<QMenu*>(toolbar2->parent());
    ASSERT_NE(viewMenu, nullptr);
    emit viewMenu->hovered(toolbar2);
    // This command has no prompt, and the pane has to go blank; neither "Ready" nor the previous
    // prompt may remain.
    EXPECT_EQ(Pane0(), "");
    emit viewMenu->hovered(MenuAction(ID_VIEW_TOOLBAR));
    EXPECT_EQ(Pane0(), "Show or hide the toolbar");
    // Closing the menu brings the idle prompt back.
    emit viewMenu->aboutToHide();
    EXPECT_EQ(Pane0(), "Ready");

    // The star window's own menu: Restore, Move, Size, Minimize, Maximize,
    // Close, Next.
    auto* sub = qobject_cast<QMdiSubWindow*>(m_pFrame->GetChildFrames().front()->GetSafeWidget());
    ASSERT_NE(sub, nullptr);
    QMenu* system = sub->systemMenu();
    ASSERT_NE(system, nullptr);
    QStringList prompts;
    QStringList texts;
    for (QAction* a : system->actions()) {
        // Each key is the action's own, as in the menu bar's menus.
        texts << (a->isSeparator() ? QStringLiteral("-")
                  : a->shortcut().isEmpty()
                      ? a->text()
                      : a->text() + u'\t' + a->shortcut().toString(QKeySequence::PortableText));
        // Separators appear in the texts but have no prompt, so the nine entries of the menu give
        // seven prompts.
        if (a->isSeparator())
            continue;
        emit system->hovered(a);
        prompts << Pane0();
    }
    EXPECT_EQ(texts, (QStringList{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "-",
                                  "&Close\tCtrl+F4", "-", "Nex&t\tCtrl+F6"}));
    EXPECT_EQ(prompts,
              (QStringList{"Restore the window to normal size", "Change the window position",
                           "Change the window size", "Reduce the window to an icon",
                           "Enlarge the window to full size",
                           "Close the active window and prompts to save the documents",
                           "Switch to the next document window"}));
    emit system->aboutToHide();
    EXPECT_EQ(Pane0(), "Ready");
}

TEST_F(FramesTest, EachToolbarCommandActsOnItsOwnBar)
{
    OpenWindow(NewDoc("Zelvi1"));
    QWidget* tb1 = m_pFrame->GetToolBar().GetSafeWidget();
    QWidget* tb2 = m_pFrame->GetToolBar2().GetSafeWidget();
    struct Step
    {
        UINT command;
        bool tb1Shown, tb2Shown;
    };
    // The steps build on each other, starting with both bars shown. Each one toggles a single bar,
    // so a command that acted on the wrong bar would show in the other column.
    const Step steps[] = {
        {ID_VIEW_TOOLBAR, false, true},  {ID_VIEW_TOOLBAR2, false, false},
        {ID_VIEW_TOOLBAR, true, false},  {ID_VIEW_TOOLBAR2, true, true},
        {ID_VIEW_TOOLBAR2, true, false},
    };
    for (const Step& s : steps) {
        m_pFrame->SendMessage(WM_COMMAND, s.command);
        Idle();
        // isHidden tells whether the bar itself was hidden, whatever the state of the window
        // around it.
        EXPECT_EQ(!tb1->isHidden(), s.tb1Shown);
        EXPECT_EQ(!tb2->isHidden(), s.tb2Shown);
        EXPECT_EQ(MenuAction(ID_VIEW_TOOLBAR)->isChecked(), s.tb1Shown);
        EXPECT_EQ(MenuAction(ID_VIEW_TOOLBAR2)->isChecked(), s.tb2Shown);
    }
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(m_pFrame->GetStatusBar().GetSafeWidget()->isHidden());
    // No Idle is needed before this: MenuAction announces the opening of the menu, and that
    // refreshes the check mark.
    EXPECT_FALSE(MenuAction(ID_VIEW_STATUS_BAR)->isChecked());
}

// The buttons' commands are handled by the star view, so without one they have no handler and are
// disabled. Opening a window enables them all, and closing it disables them again.
TEST_F(FramesTest, StarButtonsNeedAStarWindow)
{
    CToolBar& bar = m_pFrame->GetToolBar2();
    for (int i = 0; i < bar.GetCount(); ++i)
        if (bar.GetItemID(i)) {
            EXPECT_FALSE(bar.GetItemAction(i)->isEnabled()) << i;
        }

    CChildFrame* child = OpenWindow(NewDoc("Zelvi1"));
    for (int i = 0; i < bar.GetCount(); ++i) {
        const UINT id = bar.GetItemID(i);
        if (!id)
            continue;
        SCOPED_TRACE(id);
        EXPECT_TRUE(bar.GetItemAction(i)->isEnabled());
        // The two switches that SetUp turned on; the other buttons must be up.
        const bool pressed = id == ID_COLOR_BLUE || id == ID_STARS_SMOOTH;
        EXPECT_EQ(bar.GetItemAction(i)->isChecked(), pressed);
        // The button may show its pressed look through either property, so either one counts.
        EXPECT_EQ(bar.GetItemButton(i)->isDown() || bar.GetItemButton(i)->isChecked(), pressed);
    }
    child->SendMessage(WM_CLOSE);
    Idle();
    for (int i = 0; i < bar.GetCount(); ++i)
        if (bar.GetItemID(i)) {
            EXPECT_FALSE(bar.GetItemAction(i)->isEnabled()) << i;
        }
}

TEST_F(FramesTest, CommandsFollowTheRoute)
{
    // With a handler info passed in, OnCmdMsg only looks up who would handle the command and does
    // not run it. That allows asking about Close or Pause without causing them.
    auto handler = [&](UINT id) -> CCmdTarget* {
        AFX_CMDHANDLERINFO info;
        return m_pFrame->OnCmdMsg(id, CN_COMMAND, &info) ? info.pTarget : nullptr;
    };
    enum Who { None, View, Doc, MainFrame };
    struct Case
    {
        UINT id;
        Who without, with;
    };
    // Each command with its expected handler, first without a star window and then with one. The
    // last three have no handler in either state.
    const Case cases[] = {
        {ID_STARS_PAUSE, None, View},
        {ID_COLOR_BLUE, None, View},
        {ID_FILE_CLOSE, None, Doc},
        {ID_FILE_SAVE, None, Doc},
        {ID_VIEW_TOOLBAR2, MainFrame, MainFrame},
        {ID_VIEW_TOOLBAR, MainFrame, MainFrame},
        {ID_VIEW_STATUS_BAR, MainFrame, MainFrame},
        {ID_WINDOW_CASCADE, MainFrame, MainFrame},
        {ID_FILE_NEW, MainFrame, MainFrame},
        {ID_EDIT_UNDO, None, None},
        {ID_NEXT_PANE, None, None},
        {ID_STARS_EXPLODE, None, None},
    };
    // Made before the first round but shown in no window until OpenWindow, so the route cannot
    // reach it yet.
    TestDoc* doc = NewDoc("Zelvi1");
    // Worked out at the moment of comparison, because the active view does not exist until a star
    // window has been opened.
    auto expected = [&](Who who) -> CCmdTarget* {
        switch (who) {
        case View:
            return m_pFrame->MDIGetActive() ? m_pFrame->MDIGetActive()->GetActiveView() : nullptr;
        case Doc:
            return doc;
        case MainFrame:
            return m_pFrame;
        default:
            return nullptr;
        }
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler(c.id), expected(c.without)) << "without " << c.id;
    OpenWindow(doc);
    ASSERT_NE(m_pFrame->MDIGetActive()->GetActiveView(), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(handler(c.id), expected(c.with)) << "with " << c.id;
    // The Window commands are only offered with a star window.
    EXPECT_TRUE(MenuAction(ID_WINDOW_TILE_HORZ)->isEnabled());
}

TEST_F(FramesTest, ShortcutKeysSendTheirCommands)
{
    QApplication::setActiveWindow(Main());
    Main()->activateWindow();
    // Qt matches shortcuts only in the active window; without this wait the key could be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
    QTest::keyClick(Main(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(m_pFrame->m_newCalls.size(), 1u);
    // Keys whose commands nobody handles do nothing, and do not crash.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> idle[] = {
        {Qt::Key_Z, Qt::ControlModifier},      {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier},      {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::AltModifier},  {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_F6, Qt::NoModifier},          {Qt::Key_F6, Qt::ShiftModifier},
    };
    for (const auto& [key, mods] : idle)
        QTest::keyClick(Main(), key, mods);
    // Still the one call from Ctrl+N: none of the keys above was taken for New.
    EXPECT_EQ(m_pFrame->m_newCalls.size(), 1u);
}

// A display server that says which window has the keyboard.
class KeyboardServer : public CQtDisplayServer
{
public:
    const QWindow* keyboard = nullptr;
    // The null test matters when keyboard is null too, as in the first pass: a null window must
    // not count as having it.
    bool HasKeyboard(const QWindow* window) override { return window && window == keyboard; }
};

// Another window of the program is made active and goes, as a bar's own
// window does when it moves into its small frame: Qt is left with no window
// active. The main window is active again only while the server says that
// it has the keyboard.
TEST_F(FramesTest, TheMainWindowIsActiveAgainWhileItHasTheKeyboard)
{
    KeyboardServer server;
    CDisplayServer::Replace(&server);
    // The false pass comes first and must leave the main window inactive; the true pass then
    // repeats the same steps and must activate it.
    for (const bool mainHasKeyboard : {false, true}) {
        SCOPED_TRACE(mainHasKeyboard ? "the main window has the keyboard" : "another has it");
        QApplication::setActiveWindow(Main());
        Main()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
        server.keyboard = mainHasKeyboard ? Main()->windowHandle() : nullptr;
        // A new capture for each pass, so the lines of one are not counted in the other.
        LogCapture log;
        // A window of its own, without a parent, so that it takes the activation away from the
        // main window and leaves none active when deleted.
        auto* other = new QWidget(nullptr, Qt::Tool);
        other->show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other));
        delete other;
        // Qt's X11 platform then says that no window is active, once its
        // wait for the keyboard to come back to one of them is over.
        ASSERT_EQ(QGuiApplication::focusWindow(), nullptr);
        // Sent by hand, so the test need not wait for the platform to report that no window is
        // active.
        emit qGuiApp->focusWindowChanged(nullptr);
        // Leaves time for an answer that is put off to the event loop. In the first pass it also
        // gives a wrong activation the chance to show.
        QTest::qWait(50);
        EXPECT_EQ(Main()->isActiveWindow(), mainHasKeyboard);
        EXPECT_EQ(log.Lines("zelvi.docview").size(), mainHasKeyboard ? 1 : 0);
        if (mainHasKeyboard) {
            QTest::keyClick(Main(), Qt::Key_N, Qt::ControlModifier);
            // One call in total, since the key is pressed only in the second pass.
            EXPECT_EQ(m_pFrame->m_newCalls.size(), 1u) << "the shortcut keys work again";
        }
    }
    // Takes the local server out of use before it goes out of scope.
    CDisplayServer::Replace(nullptr);
}

TEST_F(FramesTest, TitlesShowTheActiveDocument)
{
    EXPECT_EQ(m_pFrame->GetWindowText(), "Zelvi");
    TestDoc* doc = NewDoc("Zelvi1");
    CChildFrame* first = OpenWindow(doc);
    EXPECT_EQ(m_pFrame->GetWindowText(), "Zelvi - Zelvi1");
    EXPECT_EQ(first->GetWindowText(), "Zelvi1");
    EXPECT_FALSE(first->IsZoomed());

    // A second window on the same document, not a second document: both child titles get a number,
    // while the main title keeps the plain document name.
    CChildFrame* second = OpenWindow(doc);
    EXPECT_EQ(first->GetWindowText(), "Zelvi1:1");
    EXPECT_EQ(second->GetWindowText(), "Zelvi1:2");
    EXPECT_EQ(m_pFrame->MDIGetActive(), second);
    EXPECT_EQ(m_pFrame->GetWindowText(), "Zelvi - Zelvi1");

    second->ShowWindow(SW_SHOWMAXIMIZED);
    Idle();
    // The frame's own part is "Zelvi" alone; Qt adds the maximised child in
    // brackets, as the platform's MDI does.
    EXPECT_TRUE(m_pFrame->GetWindowText() == "Zelvi" ||
                m_pFrame->GetWindowText() == "Zelvi - [Zelvi1:2]")
        << m_pFrame->GetWindowText().toStdString();
    // Back from maximised, so the main title has to name the document again.
    second->ShowWindow(SW_RESTORE);
    Idle();
    EXPECT_EQ(m_pFrame->GetWindowText(), "Zelvi - Zelvi1");

    // Closing one of two windows leaves the document open and unnumbered.
    second->SendMessage(WM_CLOSE);
    Idle();
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(first->GetWindowText(), "Zelvi1");
    first->SendMessage(WM_CLOSE);
    Idle();
    EXPECT_EQ(m_pFrame->GetWindowText(), "Zelvi");
}

TEST_F(FramesTest, KeyIndicatorsShowTheLockStates)
{
    struct Case
    {
        bool caps, num, scroll;
    };
    // Caps on alone, then the other two without it, so that a pane showing the wrong key's state
    // would be noticed.
    const Case cases[] = {
        {false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
    CStatusBar& status = m_pFrame->GetStatusBar();
    // Pane 0 is for prompts; 1 to 3 are Caps, Num and Scroll.
    ASSERT_EQ(status.GetCount(), 4);
    for (const Case& c : cases) {
        g_caps = c.caps;
        g_num = c.num;
        g_scroll = c.scroll;
        // The panes ask for the lock state during the idle update, so the changed flags show only
        // after it.
        Idle();
        EXPECT_EQ(status.GetPaneText(1), QString::fromUtf8(c.caps ? "CAP" : ""));
        EXPECT_EQ(status.GetPaneText(2), QString::fromUtf8(c.num ? "NUM" : ""));
        EXPECT_EQ(status.GetPaneText(3), QString::fromUtf8(c.scroll ? "SCRL" : ""));
    }
}

TEST_F(FramesTest, StatusBarNeedsEveryIndicatorText)
{
    CStatusBar& status = m_pFrame->GetStatusBar();
    // The separator needs no text, but 12345 has no string, and that one entry must make the whole
    // call fail.
    const UINT missing[] = {ID_SEPARATOR, 12345};
    EXPECT_FALSE(status.SetIndicators(missing, 2));
    EXPECT_EQ(status.GetCount(), 4); // the old panes stay
}

TEST_F(FramesTest, NewWindowWithoutTemplateDoesNothing)
{
    TestDoc* doc = NewDoc("Zelvi1");
    OpenWindow(doc);
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    // New Window finds no template to make a frame from, so the single window remains.
    EXPECT_EQ(m_pFrame->GetChildFrames().size(), 1u);
    // The arranging commands are run with just one window open; the count below shows that it
    // survives them.
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE);
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_ARRANGE);
    EXPECT_EQ(m_pFrame->GetChildFrames().size(), 1u);
}

} // namespace
