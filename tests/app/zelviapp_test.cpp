// The whole application in-process: start-up, New, Open, Save, Close and
// the About box, through the real application object and its windows.
#include "support/apptestsupport.h"
#include "support/messageboxrecord.h"

#include "app/zelviapp.h"
#include "app/zelvidoc.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/mdiframewnd.h"
#include "starfield/switches.h"
#include "view/zelviview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

// The display switches as one value, so that a test can compare them all at once. Now fills the
// fields by position: their order here must match the order of the globals there.
struct Switches
{
    bool reverse, vertical, red, green, blue, smooth;
    bool operator==(const Switches&) const = default;
};
Switches Now()
{
    return {g_bReverse, g_bVertical, g_bRed, g_bGreen, g_bBlue, g_bSmooth};
}
// What a freshly started application is expected to show: blue and smooth on, the rest off.
constexpr Switches kStart{false, false, false, false, true, true};
constexpr Switches kAllOff{false, false, false, false, false, false};

// Found by GoogleTest when a comparison fails. It prints one digit for each field in order, so
// kStart reads 000011.
void PrintTo(const Switches& s, std::ostream* os)
{
    *os << s.reverse << s.vertical << s.red << s.green << s.blue << s.smooth;
}

// Starts the application without arguments before each test. Tests of the command line call Start
// again with their own arguments, which overwrites m_bStarted, so that flag tells about the latest
// start only.
class ZelviAppTest : public RunningAppTest
{
protected:
    void SetUp() override
    {
        RunningAppTest::SetUp();
        // Comes before Start because starting opens a star window, which should find the star
        // field in its reset state.
        ResetStarfield();
        Start({});
    }

    void Start(const QStringList& args, int nCmdShow = SW_SHOWNORMAL)
    {
        m_bStarted = StartApp(args, nCmdShow);
    }

    static CDocTemplate* Template()
    {
        return theApp.GetDocTemplates().empty() ? nullptr : theApp.GetDocTemplates().front();
    }
    // SendMessage returns after the command has been handled, so its effects can be checked on the
    // next line.
    static void Command(UINT nID) { theApp.m_pMainWnd->SendMessage(WM_COMMAND, nID); }

    // A second window on the start-up document, as Window > New Window makes
    // it; fails the test when either window is missing.
    static void OpenSecondWindow(CDocument* doc, CMDIChildWnd*& first, CMDIChildWnd*& second)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        first = dynamic_cast<CMDIChildWnd*>(AfxGetViewFrame(doc->GetViews().front()));
        ASSERT_NE(first, nullptr);
        second = dynamic_cast<CMDIChildWnd*>(Template()->CreateNewFrame(doc, first));
        ASSERT_NE(second, nullptr);
        // Creating the frame does not finish the window: this step gives its view the initial
        // update, in which the star view starts its timer.
        Template()->InitialUpdateFrame(second, doc);
        ASSERT_EQ(doc->GetViews().size(), 2u);
    }

    bool m_bStarted = false;
};

TEST_F(ZelviAppTest, StartsWithOneUntitledDocumentInAVisibleMainWindow)
{
    ASSERT_TRUE(m_bStarted);
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
    ASSERT_NE(MainFrame(), nullptr);
    EXPECT_TRUE(MainFrame()->IsWindowVisible());
    ASSERT_EQ(Docs().front()->GetViews().size(), 1u);
    EXPECT_NE(dynamic_cast<CZelviView*>(Docs().front()->GetViews().front()), nullptr);
    EXPECT_EQ(theApp.m_strAppName, QString("Zelvi"));
    EXPECT_EQ(theApp.m_strExeName, QString("zelvi"));
    EXPECT_EQ(Boxes().count, 0u);
}

// Zelvi1 is closed before the two New commands, yet they give Zelvi2 and Zelvi3: the counter goes
// on even when no document is left.
TEST_F(ZelviAppTest, UntitledNumbersAreNeverGivenBack)
{
    ASSERT_TRUE(m_bStarted);
    Command(ID_FILE_CLOSE);
    EXPECT_TRUE(Docs().empty());
    Command(ID_FILE_NEW);
    Command(ID_FILE_NEW);
    EXPECT_EQ(Titles(), (QStringList{"Zelvi2", "Zelvi3"}));
}

TEST_F(ZelviAppTest, ClosingADocumentTurnsEverySwitchOffEverywhere)
{
    ASSERT_TRUE(m_bStarted);
    Command(ID_FILE_NEW);
    ASSERT_EQ(Docs().size(), 2u);
    // With blue and smooth on from the start, five of the six switches are now on, so a switch
    // that the closing missed would show up.
    g_bReverse = g_bVertical = g_bRed = true;
    Docs().front()->OnCloseDocument();
    EXPECT_EQ(Now(), kAllOff);
    // The second document is still open, which shows that its switches went off although it was
    // not the one closed.
    EXPECT_EQ(Titles(), QStringList{"Zelvi2"});
    // A window opened afterwards does not bring the start values back.
    Command(ID_FILE_NEW);
    EXPECT_EQ(Docs().size(), 2u);
    EXPECT_EQ(Now(), kAllOff);
}

// The closing hint belongs to the document, not to the window. The switches must outlast the first
// window that closes and go off with the last.
TEST_F(ZelviAppTest, ClosingOneOfTwoWindowsOfADocumentSendsNoHint)
{
    ASSERT_TRUE(m_bStarted);
    CDocument* doc = Docs().front();
    CMDIChildWnd *first = nullptr, *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSecondWindow(doc, first, second));
    EXPECT_EQ(first->m_nWindow, 1);
    EXPECT_EQ(second->m_nWindow, 2);

    second->SendMessage(WM_CLOSE);
    // Qt holds back deferred deletions until control returns to an event loop. Sending them here
    // makes the closed window really go before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Docs().size(), 1u);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(Now(), kStart);
    EXPECT_EQ(first->m_nWindow, 0); // the only window again: no number

    // This is the document's last window, so closing it closes the document, and now the hint does
    // reach the view.
    first->SendMessage(WM_CLOSE);
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(Now(), kAllOff);
}

TEST_F(ZelviAppTest, OnlyVisibleWindowsOfADocumentAreNumbered)
{
    ASSERT_TRUE(m_bStarted);
    CDocument* doc = Docs().front();
    CMDIChildWnd *first = nullptr, *second = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenSecondWindow(doc, first, second));
    ASSERT_EQ(second->m_nWindow, 2);

    // A hidden window is none the user can tell apart: the other one is alone.
    second->GetSafeWidget()->hide();
    // The widget was hidden directly, so the test asks for the new numbering itself. One visible
    // window is left, and its title loses the ":1".
    doc->UpdateFrameCounts();
    EXPECT_EQ(first->m_nWindow, 0);
    EXPECT_EQ(first->GetWindowText(), "Zelvi1");

    second->GetSafeWidget()->show();
    doc->UpdateFrameCounts();
    EXPECT_EQ(first->m_nWindow, 1);
    EXPECT_EQ(second->m_nWindow, 2);
    second->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The content is deliberately not star data: opening must neither reject the text nor rewrite it,
// and must leave the document unmodified.
TEST_F(ZelviAppTest, OpenTitlesWithTheFileNameAndLeavesTheFileAsItWas)
{
    ASSERT_TRUE(m_bStarted);
    const QString path = Path("stars.txt");
    WriteFile(path, "not a star file");
    CDocument* doc = theApp.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), QString("stars.txt"));
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadFile(path), QByteArray("not a star file"));
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "stars.txt"}));
}

TEST_F(ZelviAppTest, OpeningAnOpenFileAgainOnlyActivatesIt)
{
    ASSERT_TRUE(m_bStarted);
    const QString path = Path("a.zlv");
    WriteFile(path, "");
    // A second name for the same file, to show that documents are matched by the file they stand
    // for and not by the spelling of the path.
    ASSERT_EQ(::symlink(QFile::encodeName(path).constData(),
                        QFile::encodeName(Path("link.zlv")).constData()),
              0);
    CDocument* doc = theApp.OpenDocumentFile(path);
    ASSERT_NE(doc, nullptr);
    Command(ID_FILE_NEW); // another window is active now

    // The path as it was first opened, in quotes, through the link, and by way of a folder that
    // this test does not make.
    const QString again[] = {path, '"' + path + '"', Path("link.zlv"), Path("sub/../a.zlv")};
    for (const QString& p : again) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(theApp.OpenDocumentFile(p), doc);
        // The three are Zelvi1, a.zlv and the untitled document from New; reopening adds neither a
        // document nor a view, but makes a.zlv active again.
        EXPECT_EQ(Docs().size(), 3u);
        EXPECT_EQ(doc->GetViews().size(), 1u);
        EXPECT_EQ(MainFrame()->GetActiveDocument(), doc);
    }
    EXPECT_EQ(Boxes().count, 0u);
}

TEST_F(ZelviAppTest, FailedOpenLeavesNoWindowOrDocumentAndKeepsTheSwitches)
{
    ASSERT_TRUE(m_bStarted);
    QDir(m_dir.path()).mkdir("folder");
    const QString fifo = Path("pipe");
    // Opening a pipe for reading normally blocks until something writes to it, so an attempt to
    // read this one like a file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString& p : {Path("missing.zlv"), Path("folder"), fifo}) {
        SCOPED_TRACE(p.toStdString());
        // The record adds up over calls; resetting it lets each path be checked for exactly one
        // message.
        AfxResetMessageBoxRecord();
        EXPECT_EQ(theApp.OpenDocumentFile(p), nullptr);
        // The frame of a failed open may be waiting for its deferred deletion, so this runs before
        // the child frames are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Boxes().count, 1u);
        EXPECT_EQ(Titles(), QStringList{"Zelvi1"});
        EXPECT_EQ(MainFrame()->GetChildFrames().size(), 1u);
        EXPECT_EQ(Now(), kStart); // the closing hint reached no view
    }
}

TEST_F(ZelviAppTest, OpenCommandAsksForAnExistingFile)
{
    ASSERT_TRUE(m_bStarted);
    Command(ID_FILE_OPEN); // cancelled
    EXPECT_EQ(s_seen.count, 1);
    EXPECT_EQ(s_seen.title, QString("Open"));
    EXPECT_EQ(s_seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(s_seen.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(s_seen.selectedFilter, QString("Zelvi Files (*.zlv)"));
    EXPECT_EQ(s_seen.defaultSuffix, QString("zlv"));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1"});

    // From here on the file dialog is answered with this path instead of being cancelled.
    s_answer = Path("b.zlv");
    WriteFile(s_answer, "");
    Command(ID_FILE_OPEN);
    EXPECT_EQ(Titles(), (QStringList{"Zelvi1", "b.zlv"}));
}

TEST_F(ZelviAppTest, SaveCommandGoesToTheActiveDocument)
{
    ASSERT_TRUE(m_bStarted);
    // The document has no path yet, so the first Save has to ask for one, and it proposes the
    // title with the extension added.
    s_answer = Path("Zelvi1.zlv");
    Command(ID_FILE_SAVE);
    EXPECT_EQ(s_seen.proposed, QString("Zelvi1.zlv"));
    EXPECT_EQ(QFileInfo(s_answer).size(), 0);
    EXPECT_EQ(Titles(), QStringList{"Zelvi1.zlv"});
    // Saved again without a dialog; the document is unmodified, so what
    // another program put in the file meanwhile stays.
    WriteFile(s_answer, "x");
    Command(ID_FILE_SAVE);
    // Still one dialog in all: the second Save already knew the path and asked nothing.
    EXPECT_EQ(s_seen.count, 1);
    EXPECT_EQ(ReadFile(s_answer), QByteArray("x"));
    EXPECT_EQ(Titles(), QStringList{"Zelvi1.zlv"});
}

// With the start-up document closed, Save has no target. It must stay silent, with neither a file
// dialog nor a message.
TEST_F(ZelviAppTest, SaveWithNoDocumentDoesNothing)
{
    ASSERT_TRUE(m_bStarted);
    Command(ID_FILE_CLOSE);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(s_seen.count, 0);
    EXPECT_EQ(Boxes().count, 0u);
}

TEST_F(ZelviAppTest, ExitClosesEveryDocumentWithItsHint)
{
    ASSERT_TRUE(m_bStarted);
    // A second document, so that Exit has more than one to close.
    Command(ID_FILE_NEW);
    Command(ID_APP_EXIT);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(Now(), kAllOff);
}

TEST_F(ZelviAppTest, StartUpEndsQuietlyWhenTheMainWindowCannotBeMade)
{
    // Without the text of a key indicator the status bar, and so the main
    // frame, cannot be made.
    ResourceTables tables = ZelviResources();
    std::vector<StringDef> strings;
    // Copies each string but the one for the Caps Lock indicator, which leaves the tables complete
    // in every other respect.
    for (const StringDef& def : tables.strings)
        if (def.id != ID_INDICATOR_CAPS)
            strings.push_back(def);
    tables.strings = strings;
    AfxSetResourceTables(&tables);
    Start({});
    // The tables above are local to this test, so the real ones go back in before the checks and
    // before the locals are gone.
    AfxSetResourceTables(&ZelviResources());
    EXPECT_FALSE(m_bStarted);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(Boxes().count, 0u);
}

// The command line's other commands.
TEST_F(ZelviAppTest, CommandLineOpenOfAMissingFileEndsStartUp)
{
    // The main frame has been made by the time the file turns out to be missing, but it is not
    // shown yet. Start-up then ends with one message and the frame stays hidden.
    Start({Path("missing.zlv")});
    EXPECT_FALSE(m_bStarted);
    EXPECT_EQ(Boxes().count, 1u);
    EXPECT_EQ(Boxes().text, AfxFormatString1(AFX_IDP_FILE_NOT_FOUND, Path("missing.zlv")));
    EXPECT_TRUE(Docs().empty());
    ASSERT_NE(MainFrame(), nullptr);
    EXPECT_FALSE(MainFrame()->IsWindowVisible());
}

TEST_F(ZelviAppTest, CommandLineOpenOfAFileMakesNoUntitledWindow)
{
    WriteFile(Path("c.zlv"), "");
    Start({Path("c.zlv")});
    ASSERT_TRUE(m_bStarted);
    // A file on the command line takes the place of the untitled document: there is no Zelvi1
    // beside it.
    EXPECT_EQ(Titles(), QStringList{"c.zlv"});
}

TEST_F(ZelviAppTest, CommandLinePrintOpensHiddenAndEnds)
{
    WriteFile(Path("p.zlv"), "");
    // Start is called with SW_SHOWNORMAL by default, so the SW_HIDE found below was set by the
    // print command itself.
    Start({"/p", Path("p.zlv")});
    EXPECT_FALSE(m_bStarted);
    EXPECT_EQ(theApp.m_nCmdShow, SW_HIDE);
    // The frame may be gone or merely hidden; both are accepted.
    EXPECT_FALSE(MainFrame() && MainFrame()->IsWindowVisible());
}

TEST_F(ZelviAppTest, CommandLineDdeWaitsWithoutADocument)
{
    // The show command is put aside in the run state, where the test finds it unchanged. The main
    // window is visible all the same, but no document is opened.
    Start({"/dde"}, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(m_bStarted);
    EXPECT_TRUE(Docs().empty());
    EXPECT_EQ(theApp.GetRunState().ddeCmdShow, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(MainFrame()->IsWindowVisible());
}

TEST_F(ZelviAppTest, CommandLineUnregisterTellsUnlessEmbedded)
{
    // Both spellings of the switch are covered, one with a slash and one with a dash. Adding
    // /Embedding suppresses the message but not the unregistering.
    const struct
    {
        QStringList args;
        unsigned boxes;
    } cases[] = {
        {{"/Unregister"}, 1u}, {{"-unregserver"}, 1u}, {{"/Unregister", "/Embedding"}, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        AfxResetMessageBoxRecord();
        Start(c.args);
        EXPECT_FALSE(m_bStarted);
        EXPECT_TRUE(theApp.GetRunState().unregistered);
        EXPECT_EQ(Boxes().count, c.boxes);
        if (c.boxes) {
            EXPECT_EQ(Boxes().text, AfxLoadString(AFX_IDP_UNREG_DONE));
        }
        EXPECT_EQ(theApp.GetRunState().exitStatus, 0);
        EXPECT_TRUE(Docs().empty());
    }
}

// A folder where a registered file should be cannot be removed: the run
// says what was left and ends with a failure status, embedded or not.
TEST_F(ZelviAppTest, CommandLineUnregisterReportsWhatItCouldNotRemove)
{
    const QString service =
        m_env->DataHome() + "/dbus-1/services/" + theApp.GetAppId() + ".service";
    // Start-up has registered: the folder takes the file's place.
    QFile::remove(service);
    // The inner folder keeps the outer one from being empty, so it can be removed neither as a
    // file nor as an empty folder.
    ASSERT_TRUE(QDir().mkpath(service + "/inside"));
    const struct
    {
        QStringList args;
        unsigned boxes;
    } cases[] = {{{"/Unregister"}, 1u}, {{"/Unregister", "/Embedding"}, 0u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        AfxResetMessageBoxRecord();
        Start(c.args);
        EXPECT_FALSE(m_bStarted);
        EXPECT_TRUE(theApp.GetRunState().unregistered);
        // The status tells of the failure even in the embedded case, where no message does.
        EXPECT_NE(theApp.GetRunState().exitStatus, 0);
        EXPECT_EQ(Boxes().count, c.boxes);
        if (c.boxes) {
            EXPECT_EQ(Boxes().text, AfxFormatString1(AFX_IDP_UNREG_FAILURE, service));
            EXPECT_EQ(Boxes().nType & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
        EXPECT_TRUE(QFileInfo(service).isDir()) << "a folder that is not ours stays";
    }
}

// Waits, with a bound, for the modal About box and reads it, then presses OK.
struct AboutSeen
{
    // Stays false when no dialog came up, which sets that failure apart from a box with the wrong
    // texts.
    bool found = false;
    QString caption;
    QStringList texts;
};

TEST_F(ZelviAppTest, AboutBoxOpensWithNoStarWindowAndClosesWithOk)
{
    ASSERT_TRUE(m_bStarted);
    Command(ID_FILE_CLOSE);
    ASSERT_TRUE(Docs().empty());

    AboutSeen seen;
    // The About command does not return while its box is open. The timer is started beforehand and
    // fires inside the dialog's own event loop, where it can read the box and press OK.
    QTimer poll;
    QDeadlineTimer deadline(10000);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Before the box is up the poll just waits for its next turn, up to ten seconds in all.
        if (!modal) {
            if (deadline.hasExpired())
                poll.stop();
            return;
        }
        poll.stop();
        seen.found = true;
        seen.caption = modal->windowTitle();
        // The texts are collected before OK is pressed, because the labels may not outlive the
        // closing of the box.
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                seen.texts << label->text();
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text() == "OK")
                button->click();
    });
    poll.start(20);
    QTimer guard; // never leave the test hanging in the dialog's loop
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(10000);
    Command(ID_APP_ABOUT);
    EXPECT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, QString("About Zelvi"));
    EXPECT_TRUE(seen.texts.contains("Zelvi Version 1.0")) << seen.texts.join('|').toStdString();
    // The command has returned and no modal window remains, so OK did end the dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
