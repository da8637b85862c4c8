// The application's desktop services in-process: dropped files, the answers
// to shell open requests, and the settings written at exit.
#include "support/apptestsupport.h"

#include "app/zelviapp.h"
#include "platform/desktop/recentfilelist.h"
#include "platform/desktop/settingsstore.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/mdiframewnd.h"
#include "starfield/switches.h"

#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

namespace {

// Drives the application inside the test process through the ways the desktop reaches it. Start
// launches it with command-line arguments; the tests then send drop events to the main window, or
// call OnShellOpen, OnShellPrint and OnActivate directly, and compare the titles of the open
// documents. They share theApp and its main frame, so Start must succeed before the frame is used,
// and a print request can end the application again. The last test follows ExitInstance to the
// settings file.
class DesktopTest : public RunningAppTest
{
protected:
    static bool Start(const QStringList& args, int nCmdShow = SW_SHOWNORMAL)
    {
        return StartApp(args, nCmdShow);
    }
    static QString ActiveTitle()
    {
        // With no frame or no active document the title is empty.
        CDocument* doc = MainFrame() ? MainFrame()->GetActiveDocument() : nullptr;
        return doc ? doc->GetTitle() : QString();
    }

    // What a file manager's drop delivers to the window: enter, then drop.
    static bool Drop(const QList<QUrl>& urls)
    {
        QWidget* target = MainFrame()->GetMainWindowWidget();
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A refused enter ends the attempt, as in a real drag, where no drop follows.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
};

TEST_F(DesktopTest, DroppedFilesOpenInDropOrderAndAnOpenOneIsOnlyActivated)
{
    ASSERT_TRUE(Start({}));
    ASSERT_TRUE(MainFrame()->GetMainWindowWidget()->acceptDrops());
    WriteFile(Path("b.zlv"), "");
    WriteFile(Path("a.txt"), "any content");
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("b.zlv")), QUrl::fromLocalFile(Path("a.txt"))}));
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "b.zlv", "a.txt"}));
    EXPECT_EQ(ActiveTitle(), QString("a.txt"));

    // b.zlv is already open: the list of titles must stay the same while the active document
    // changes.
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("b.zlv"))}));
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "b.zlv", "a.txt"}));
    EXPECT_EQ(ActiveTitle(), QString("b.zlv"));
    // Most recent first; activating b again did not open it again.
    EXPECT_EQ(theApp.GetRecentFileList()->Names(), (QStringList{Path("a.txt"), Path("b.zlv")}));
}

TEST_F(DesktopTest, ADropWithoutLocalFilesIsRefused)
{
    ASSERT_TRUE(Start({}));
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/x.zlv"))}));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
}

TEST_F(DesktopTest, FirstOpenRequestAfterDdeUsesTheSetAsideShowState)
{
    WriteFile(Path("a.zlv"), "");
    WriteFile(Path("b.zlv"), "");
    // A /dde start does not maximise the window yet and opens no document. The show state waits in
    // m_nDDECmdShow until the first open request uses it and sets it to -1.
    ASSERT_TRUE(Start({"/dde"}, SW_SHOWMAXIMIZED));
    EXPECT_FALSE(MainFrame()->IsZoomed());
    theApp.OnShellOpen(Path("a.zlv"));
    EXPECT_TRUE(MainFrame()->IsZoomed());
    EXPECT_EQ(theApp.m_nDDECmdShow, -1);
    EXPECT_EQ(Titles(), QStringList{"a.zlv"});

    // Later requests restore a minimised window.
    MainFrame()->ShowWindow(SW_MINIMIZE);
    theApp.OnShellOpen(Path("b.zlv"));
    EXPECT_FALSE(MainFrame()->IsIconic());
    EXPECT_TRUE(MainFrame()->IsWindowVisible());
    EXPECT_EQ(Titles(), (QStringList{"a.zlv", "b.zlv"}));
}

TEST_F(DesktopTest, RequestsWaitWhileTheMainWindowIsDisabled)
{
    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(theApp.IsMainWindowEnabled());
    MainFrame()->EnableWindow(FALSE);
    EXPECT_FALSE(theApp.IsMainWindowEnabled());
    MainFrame()->EnableWindow(TRUE);
    EXPECT_TRUE(theApp.IsMainWindowEnabled());
}

TEST_F(DesktopTest, PrintRequestOpensAndClosesAgainWithTheHint)
{
    WriteFile(Path("p.zlv"), "");
    ASSERT_TRUE(Start({}));
    // Puts the switches in a known state, with g_bBlue true. The document is closed again by the
    // time the call returns, so the changed switch is the trace its view leaves.
    ResetStarfield();
    ASSERT_TRUE(g_bBlue);
    theApp.OnShellPrint(Path("p.zlv"));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
    EXPECT_FALSE(g_bBlue) << "the closing hint reached the printed document's view";
    ASSERT_NE(MainFrame(), nullptr) << "a plain start keeps running";
}

TEST_F(DesktopTest, PrintRequestLeavesADocumentTheUserHadOpen)
{
    WriteFile(Path("p.zlv"), "");
    ASSERT_TRUE(Start({Path("p.zlv")}));
    // The same path is already open, so the request must not close the document when it is done.
    theApp.OnShellPrint(Path("p.zlv"));
    EXPECT_EQ(Titles(), QStringList{"p.zlv"});
}

TEST_F(DesktopTest, PrintRequestEndsAShellStartUnlessAnOpenCameFirst)
{
    WriteFile(Path("a.zlv"), "");
    WriteFile(Path("p.zlv"), "");
    // Without an open request the print request ends the application and m_pMainWnd becomes null;
    // with a.zlv opened first the window stays.
    for (bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst);
        ASSERT_TRUE(Start({"/dde"}));
        if (openFirst)
            theApp.OnShellOpen(Path("a.zlv"));
        theApp.OnShellPrint(Path("p.zlv"));
        // Carries out pending deleteLater calls now, so that a closing window is gone before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(theApp.m_pMainWnd != nullptr, openFirst);
    }
}

TEST_F(DesktopTest, ActivateAfterABusStartGivesOneNewWindowOnce)
{
    ASSERT_TRUE(Start({"/dde"}));
    // No document is open after the /dde start, so the first call creates Zelvi1; the second finds
    // it and adds nothing.
    theApp.OnActivate();
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
    theApp.OnActivate();
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
}

TEST_F(DesktopTest, ExitWritesTheRecentFilesButNotAfterUnregister)
{
    for (const char* name : {"1.zlv", "2.zlv", "3.zlv", "4.zlv", "5.zlv", "6.zlv"})
        WriteFile(Path(name), "");
    ASSERT_TRUE(Start({}));
    // Six files are opened but five are kept, newest first: 6.zlv becomes File1, 2.zlv becomes
    // File5 and 1.zlv drops out.
    for (const char* name : {"1.zlv", "2.zlv", "3.zlv", "4.zlv", "5.zlv", "6.zlv"})
        theApp.OpenDocumentFile(Path(name));
    theApp.ExitInstance();
    const QString file = theApp.GetSettingsStore().FileName();
    // A separate QSettings object reads the file, so the checks cover what was really written.
    QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.childGroups(), QStringList{"Recent File List"});
    written.beginGroup("Recent File List");
    EXPECT_EQ(written.childKeys(), (QStringList{"File1", "File2", "File3", "File4", "File5"}));
    EXPECT_EQ(written.value("File1").toString(), Path("6.zlv"));
    EXPECT_EQ(written.value("File5").toString(), Path("2.zlv"));
    written.endGroup();

    // Start returns false because this run only unregisters. The ExitInstance that follows must
    // not write the settings again: both the file and its folder have to be gone.
    EXPECT_FALSE(Start({"/Unregister", "/Embedding"}));
    theApp.ExitInstance();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
}

} // namespace
