// The application's desktop services in-process: dropped files, the answers
// to shell open requests, and the settings written at exit.
#include "support/apptestsupport.h"

#include "app/zelviapp.h"
#include "platform/desktop/recentfilelist.h"
#include "platform/desktop/settingsstore.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/mdiframewnd.h"
#include "platform/present/qtdisplayserver.h"
#include "starfield/switches.h"

#include <QApplication>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

namespace {

// Every helper here is static and works on the one running application, so a test carries its
// state in theApp and MainFrame() and has to call Start before Drop.
class DesktopTest : public RunningAppTest
{
protected:
    // Gives false when the application ends instead of running on, as it does for /Unregister. The
    // default show state lets a test name one only where it matters.
    static bool Start(const QStringList& args, int nCmdShow = SW_SHOWNORMAL)
    {
        return StartApp(args, nCmdShow);
    }
    static QString ActiveTitle()
    {
        // No main frame and no active document both give an empty title, so a test comparing
        // titles fails plainly instead of following a null pointer.
        CDocument* doc = MainFrame() ? MainFrame()->GetActiveDocument() : nullptr;
        return doc ? doc->GetTitle() : QString();
    }

    // What a file manager's drop delivers to the window: enter, then drop.
    static bool Drop(const QList<QUrl>& urls)
    {
        QWidget* target = MainFrame()->GetMainWindowWidget();
        // The events only point at this data. sendEvent returns after the widget has handled the
        // event, so a local outlives both of them.
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Sending events directly skips Qt's own rule that a widget which refused the enter gets
        // no drop, so the rule is kept here. False therefore means that either step was refused.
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
    // The names are out of alphabetical order, so a sorted list would not pass for drop order. The
    // last one dropped ends up active.
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("b.zlv")), QUrl::fromLocalFile(Path("a.txt"))}));
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "b.zlv", "a.txt"}));
    EXPECT_EQ(ActiveTitle(), QString("a.txt"));

    // The title list stays as it was and only the active document changes, from a.txt back to
    // b.zlv.
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(Path("b.zlv"))}));
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "b.zlv", "a.txt"}));
    EXPECT_EQ(ActiveTitle(), QString("b.zlv"));
    // Most recent first; activating b again did not open it again.
    EXPECT_EQ(theApp.GetRecentFileList()->Names(), (QStringList{Path("a.txt"), Path("b.zlv")}));
}

TEST_F(DesktopTest, ADropWithoutLocalFilesIsRefused)
{
    ASSERT_TRUE(Start({}));
    // A web address carries a name ending in .zlv, so the refusal cannot come from the extension.
    // The starting document must be left alone.
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/x.zlv"))}));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
}

TEST_F(DesktopTest, FirstOpenRequestAfterDdeUsesTheSetAsideShowState)
{
    WriteFile(Path("a.zlv"), "");
    WriteFile(Path("b.zlv"), "");
    // The maximised state passed in is not applied at a /dde start. It is kept in ddeCmdShow until
    // the first open request uses it.
    ASSERT_TRUE(Start({"/dde"}, SW_SHOWMAXIMIZED));
    EXPECT_FALSE(MainFrame()->IsZoomed());
    theApp.OnShellOpen(Path("a.zlv"));
    EXPECT_TRUE(MainFrame()->IsZoomed());
    // -1 means that no show state is waiting, so the next request cannot maximise the window a
    // second time.
    EXPECT_EQ(theApp.GetRunState().ddeCmdShow, -1);
    // A /dde start makes no blank document, hence no Zelvi1 ahead of the opened file.
    EXPECT_EQ(Titles(), QStringList{"a.zlv"});

    // Later requests restore a minimised window.
    MainFrame()->ShowWindow(SW_MINIMIZE);
    theApp.OnShellOpen(Path("b.zlv"));
    EXPECT_FALSE(MainFrame()->IsIconic());
    EXPECT_TRUE(MainFrame()->IsWindowVisible());
    EXPECT_EQ(Titles(), (QStringList{"a.zlv", "b.zlv"}));
}

TEST_F(DesktopTest, AnOpenOfSeveralNamesThatFailSaysSoInOneBox)
{
    ASSERT_TRUE(Start({}));
    WriteFile(Path("good.zlv"), "");
    std::vector<CShellOpenName> names;
    // Five missing files, one web address and one relative name make the seven failures. good.zlv
    // sits among them to show that a failure does not stop the rest.
    for (int i = 0; i < 5; ++i)
        names.push_back({Path(QStringLiteral("missing%1.zlv").arg(i)), CFileUri::Local});
    names.push_back({Path("good.zlv"), CFileUri::Local});
    names.push_back({QStringLiteral("https://example.org/x.zlv"), CFileUri::OtherScheme});
    names.push_back({QStringLiteral("relative.zlv"), CFileUri::Local});
    // The record counts boxes until it is reset, so this makes the count below speak for the next
    // call alone.
    AfxResetMessageBoxRecord();
    theApp.OnShellOpen(names, QByteArray());
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "good.zlv"}));
    const AfxMessageBoxRecord& box = AfxGetMessageBoxRecord();
    ASSERT_EQ(box.count, 1u) << box.text.toStdString();
    const QStringList lines = box.text.split(u'\n');
    // Eight lines are the heading, lines[1], five names and the closing count. The names are the
    // two refused ones and missing0 to missing2, which leaves missing3 and missing4 for "and 2
    // more." The assertion also guards the indexing below.
    ASSERT_EQ(lines.size(), 8) << box.text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("7 of the files could not be opened:"));
    // The names refused before any file is tried come first.
    EXPECT_TRUE(
        lines[2].startsWith(QStringLiteral("\u2022 https://example.org/x.zlv is not a file")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\u2022 relative.zlv is not a full path")))
        << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("\u2022 ") + Path("missing0.zlv") + " was not found.");
    EXPECT_EQ(lines[7], QStringLiteral("and 2 more."));

    // A single one is said as it always was.
    AfxResetMessageBoxRecord();
    // With one failure out of two names the text is the bare sentence, without heading or bullet.
    theApp.OnShellOpen(
        {{Path("missing0.zlv"), CFileUri::Local}, {Path("good.zlv"), CFileUri::Local}},
        QByteArray());
    EXPECT_EQ(AfxGetMessageBoxRecord().count, 1u);
    EXPECT_EQ(AfxGetMessageBoxRecord().text, Path("missing0.zlv") + " was not found.");
}

// Records the tokens handed to the display server, with whether the main
// window was visible by then.
class TokenRecordingServer : public CQtDisplayServer
{
public:
    void SetActivationToken(const QByteArray& token) override
    {
        // Visibility is read at the moment of the call, since a look afterwards could not tell
        // whether the token came before or after the show. Having no main window counts as hidden.
        const CWnd* main = AfxGetMainWnd();
        seen << QString::fromLatin1(token.isEmpty() ? QByteArray("(end)") : token) +
                    (main && main->IsWindowVisible() ? QLatin1String(" shown")
                                                     : QLatin1String(" hidden"));
    }
    // One entry per call, in call order, so a single list comparison checks the tokens, their
    // order and the visibility together.
    QStringList seen;
};

TEST_F(DesktopTest, TheTokenOfARequestReachesTheDisplayServerAroundTheRaise)
{
    WriteFile(Path("a.zlv"), "");
    TokenRecordingServer server;
    CDisplayServer::Replace(&server);
    ASSERT_TRUE(Start({"/dde"}));
    // Hidden on purpose: the change from hidden to shown between the two entries proves that the
    // window was raised between the two calls.
    MainFrame()->ShowWindow(SW_HIDE);
    theApp.OnShellOpen({{Path("a.zlv"), CFileUri::Local}}, "open-token_TIME5");
    // Set before the window is shown, so that the show takes it; ended after.
    EXPECT_EQ(server.seen, (QStringList{"open-token_TIME5 hidden", "(end) shown"}));
    server.seen.clear();
    theApp.OnActivate("activate-token");
    // The window is already visible from the open request, so here both entries say shown.
    EXPECT_EQ(server.seen, (QStringList{"activate-token shown", "(end) shown"}));
    server.seen.clear();
    // Without one, and for a request that opens nothing, nothing is handed on.
    theApp.OnActivate();
    theApp.OnShellOpen({{QStringLiteral("smb://h/x.zlv"), CFileUri::OtherScheme}}, "unused");
    EXPECT_TRUE(server.seen.isEmpty()) << server.seen.join(", ").toStdString();
    CDisplayServer::Replace(nullptr);
}

TEST_F(DesktopTest, RequestsWaitWhileTheMainWindowIsDisabled)
{
    ASSERT_TRUE(Start({}));
    EXPECT_TRUE(theApp.IsMainWindowEnabled());
    // Only the answer is checked, which must follow each EnableWindow at once. No request is sent
    // in this test.
    MainFrame()->EnableWindow(FALSE);
    EXPECT_FALSE(theApp.IsMainWindowEnabled());
    MainFrame()->EnableWindow(TRUE);
    EXPECT_TRUE(theApp.IsMainWindowEnabled());
}

TEST_F(DesktopTest, PrintRequestOpensAndClosesAgainWithTheHint)
{
    WriteFile(Path("p.zlv"), "");
    ASSERT_TRUE(Start({}));
    ResetStarfield();
    // The flag is the witness for the closing hint, which turns it off. It has to be on
    // beforehand, or the check after printing would prove nothing.
    ASSERT_TRUE(g_bBlue);
    theApp.OnShellPrint(Path("p.zlv"));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
    EXPECT_FALSE(g_bBlue) << "the closing hint reached the printed document's view";
    ASSERT_NE(MainFrame(), nullptr) << "a plain start keeps running";
}

TEST_F(DesktopTest, PrintRequestLeavesADocumentTheUserHadOpen)
{
    WriteFile(Path("p.zlv"), "");
    // The file is opened by the start itself, so the print request finds it already open and must
    // not close it when done.
    ASSERT_TRUE(Start({Path("p.zlv")}));
    theApp.OnShellPrint(Path("p.zlv"));
    EXPECT_EQ(Titles(), QStringList{"p.zlv"});
}

TEST_F(DesktopTest, PrintRequestEndsAShellStartUnlessAnOpenCameFirst)
{
    WriteFile(Path("a.zlv"), "");
    WriteFile(Path("p.zlv"), "");
    // Both cases start from a fresh /dde start and differ only in the open request that comes
    // before printing.
    for (bool openFirst : {false, true}) {
        SCOPED_TRACE(openFirst);
        ASSERT_TRUE(Start({"/dde"}));
        if (openFirst)
            theApp.OnShellOpen(Path("a.zlv"));
        theApp.OnShellPrint(Path("p.zlv"));
        // Deferred deletions wait for an event loop, and none runs here, so they are carried out
        // by hand before the main window pointer is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The expected value is the loop variable itself: printing alone ends the application,
        // while an earlier open keeps its window.
        EXPECT_EQ(theApp.m_pMainWnd != nullptr, openFirst);
    }
}

TEST_F(DesktopTest, ActivateAfterABusStartGivesOneNewWindowOnce)
{
    ASSERT_TRUE(Start({"/dde"}));
    // A /dde start has no document yet, so the first activation makes one. The second finds it and
    // adds nothing.
    theApp.OnActivate();
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
    theApp.OnActivate();
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
}

TEST_F(DesktopTest, ExitWritesTheRecentFilesButNotAfterUnregister)
{
    for (const char* name : {"1.zlv", "2.zlv", "3.zlv", "4.zlv", "5.zlv", "6.zlv"})
        WriteFile(Path(QString::fromUtf8(name)), "");
    ASSERT_TRUE(Start({}));
    // Six files go through a list that keeps five. The newest comes first, so File1 is 6.zlv,
    // File5 is 2.zlv and 1.zlv has dropped out.
    for (const char* name : {"1.zlv", "2.zlv", "3.zlv", "4.zlv", "5.zlv", "6.zlv"})
        theApp.OpenDocumentFile(Path(QString::fromUtf8(name)));
    theApp.ExitInstance();
    // The path is kept in a local because the same file is looked for again after the unregister
    // run.
    const QString file = theApp.GetSettingsStore().FileName();
    QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.childGroups(), QStringList{"Recent File List"});
    written.beginGroup("Recent File List");
    EXPECT_EQ(written.childKeys(), (QStringList{"File1", "File2", "File3", "File4", "File5"}));
    EXPECT_EQ(written.value("File1").toString(), Path("6.zlv"));
    EXPECT_EQ(written.value("File5").toString(), Path("2.zlv"));
    written.endGroup();

    EXPECT_FALSE(Start({"/Unregister", "/Embedding"}));
    // Leaving after /Unregister must not write the settings back, so neither the file nor its
    // folder may exist afterwards.
    theApp.ExitInstance();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
}

} // namespace
