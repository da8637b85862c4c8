// The framework's main routine: the application object already exists; here
// the Qt application is made, the resources registered and the application
// object started and run.
#include "app/testhooks.h"
#include "app/zelviapp.h"
#include "platform/desktop/commandlineinfo.h"
#include "platform/desktop/nativepath.h"
#include "platform/desktop/userfolders.h"
#include "platform/present/displayserver.h"
#include "platform/present/startcheck.h"
#include "platform/resources/resources.h"
#include "platform/window/wnd.h"
#include "res/resourcetables.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

// Deferred deletes of destroyed windows would otherwise outlive the loop.
void FlushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The arguments as the system gave them: a file name keeps its bytes even
// where they are no UTF-8 (Qt's own list would turn them into U+FFFD).
QStringList NativeArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << CNativePath::FromNative(QByteArray(argv[i]));
    return arguments;
}

QString ProductVersion()
{
    const ResourceTables* tables = AfxGetResourceTables();
    if (!tables || !tables->version)
        return QString();
    const WORD* v = tables->version->productVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

// A start that cannot go on says why in one line and ends with status 1.
[[noreturn]] void FailStart(const QString& why)
{
    const QString line = QStringLiteral("%1: %2\n").arg(theApp.m_strExeName, why);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt ends a start it cannot make with a fatal message and an abort, which
// leaves a core dump; while the application is made, such an end is a start
// that failed instead.
QtMessageHandler g_previousHandler = nullptr;

void StartMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg)
        FailStart(QStringLiteral("cannot start: ") +
                  text.simplified().section(QLatin1Char('.'), 0, 0));
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

QList<QByteArray> RawArguments(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    AfxSetResourceTables(&ZelviResources());
    // Documented for users: views copy through Qt's backing store even
    // where the X server offers shared memory.
    CDisplayServer::SetNoSharedMemoryVariable("ZELVI_NO_XSHM");

    // --help and --version answer before anything else, so that they work
    // without a display too.
    AfxWinInit(&theApp, NativeArguments(argc, argv));
    CCommandLineInfo cmdInfo;
    ParseCommandLine(theApp.m_arguments, cmdInfo);
    if (cmdInfo.m_bShowHelp || cmdInfo.m_bShowVersion) {
        const QString text =
            cmdInfo.m_bShowHelp
                ? CCommandLineInfo::UsageText(theApp.m_strExeName)
                : QStringLiteral("%1 %2\n").arg(theApp.m_strAppName, ProductVersion());
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    QString refusal = CStartCheck::DescriptorRefusal();
    if (refusal.isEmpty())
        refusal = CStartCheck::DisplayRefusal(RawArguments(argc, argv));
    if (!refusal.isEmpty())
        FailStart(refusal);

    // Before Qt or a helper program reads where the user's folders are.
    CUserFolders::Settle();
    g_previousHandler = qInstallMessageHandler(StartMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    // The program ends when its main window is destroyed, not when the last
    // visible window closes (a message box at start-up may be the only one).
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt has taken its own options (-platform, -display, ...) out of argv.
    AfxWinInit(&theApp, NativeArguments(argc, argv));
    QApplication::setApplicationName(theApp.m_strAppName);
    // The Wayland app id: the name of the desktop entry the program registers,
    // so that a dock shows the window under that entry.
    QGuiApplication::setDesktopFileName(theApp.GetAppId());

    int exitCode = 0;
    if (!theApp.InitInstance()) {
        // Start-up failed; the window was never shown.
        if (CWnd* mainWnd = theApp.m_pMainWnd) {
            theApp.m_pMainWnd = nullptr;
            mainWnd->DestroyWindow();
        }
        exitCode = theApp.ExitInstance();
    } else {
        CTestHooks::InstallIfRequested(theApp);
        theApp.Run();
        exitCode = theApp.ExitInstance();
    }
    FlushDeferredDeletes();
    return exitCode != 0 ? exitCode : theApp.GetRunState().exitStatus;
}
