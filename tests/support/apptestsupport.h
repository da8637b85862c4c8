#pragma once
// Shared pieces of the application tests: registered resources, recorded
// message boxes instead of shown ones, scripted file dialogs, and a scratch
// folder.

#include "app/zelviapp.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/document.h"
#include "platform/docview/mdiframewnd.h"
#include "platform/docview/winapp.h"
#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"
#include "res/resourcetables.h"
#include "support/messageboxrecord.h"
#include "support/tempenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

// What the last file dialog was asked to show.
struct FileDialogSeen
{
    int count = 0;
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString defaultSuffix;
    QString proposed; // file name only
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
};

class AppTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start-up registers the file type and keeps settings: both go to a
        // private home, and the shell-open server stays off the user's bus.
        m_env = std::make_unique<TempEnvironment>();
        m_env->Unset("DBUS_SESSION_BUS_ADDRESS");
        m_env->Set("XDG_RUNTIME_DIR", m_env->ConfigHome());
        AfxSetResourceTables(&ZelviResources());
        AfxSetMessageBoxHook([](const QString&, UINT) { return IDOK; });
        AfxResetMessageBoxRecord();
        s_seen = FileDialogSeen();
        s_answer.clear();
        CWinApp::s_fileDialogRunner = [](QFileDialog& dialog, QString& chosen) {
            ++s_seen.count;
            s_seen.title = dialog.windowTitle();
            s_seen.filters = dialog.nameFilters();
            s_seen.selectedFilter = dialog.selectedNameFilter();
            s_seen.defaultSuffix = dialog.defaultSuffix();
            s_seen.acceptMode = dialog.acceptMode();
            s_seen.fileMode = dialog.fileMode();
            const QStringList selected = dialog.selectedFiles();
            s_seen.proposed =
                selected.isEmpty() ? QString() : QFileInfo(selected.front()).fileName();
            if (s_answer.isEmpty())
                return int(QDialog::Rejected);
            chosen = s_answer;
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        CWinApp::s_fileDialogRunner = nullptr;
        AfxSetMessageBoxHook(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    static const AfxMessageBoxRecord& Boxes() { return AfxGetMessageBoxRecord(); }

    // Permission bits mean nothing to root; such tests skip there.
    static bool RunningAsRoot() { return ::geteuid() == 0; }

    // Root may read and write any file, so the permission cases run this
    // test once more as an ordinary user and take that run's result.
    // Empty when it ran; otherwise why it could not.
    static QString RerunAsOrdinaryUser()
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            return QStringLiteral("no setpriv to run as an ordinary user");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString filter =
            QStringLiteral("--gtest_filter=%1.%2")
                .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QDir::tempPath());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"),
                              QCoreApplication::applicationFilePath(), filter});
        if (!child.waitForStarted(10000) || !child.waitForFinished(60000))
            return QStringLiteral("the ordinary user's run did not finish");
        const QString out = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == 126 || child.exitCode() == 127 ||
            !out.contains(QStringLiteral("[ RUN      ]")))
            return QStringLiteral("the test binary cannot run as an ordinary user here");
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return QString();
    }

    static inline FileDialogSeen s_seen;
    static inline QString s_answer; // empty: the dialog is cancelled

    std::unique_ptr<TempEnvironment> m_env;
    QTemporaryDir m_dir;
};

// Root may read and write any file: a permission case run as root runs
// again as an ordinary user and takes that run's result.
#define ZELVI_RERUN_AS_ORDINARY_USER_WHEN_ROOT()                                                   \
    do {                                                                                           \
        if (RunningAsRoot()) {                                                                     \
            if (const QString why = RerunAsOrdinaryUser(); !why.isEmpty())                         \
                GTEST_SKIP() << why.toStdString();                                                 \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// The real application object started in-process, as main() would start it
// with the given arguments; closed again after each test.
class RunningAppTest : public AppTestBase
{
protected:
    void TearDown() override
    {
        theApp.ResetInstance();
        AppTestBase::TearDown();
    }

    static bool StartApp(const QStringList& args, int nCmdShow = SW_SHOWNORMAL)
    {
        theApp.ResetInstance();
        theApp.m_nCmdShow = nCmdShow;
        AfxWinInit(&theApp, QStringList{QStringLiteral("/usr/bin/zelvi")} + args);
        return theApp.InitInstance();
    }

    static std::vector<CDocument*> Docs()
    {
        const auto& templates = theApp.GetDocTemplates();
        return templates.empty() ? std::vector<CDocument*>() : templates.front()->GetDocuments();
    }
    static QStringList Titles()
    {
        QStringList titles;
        for (CDocument* d : Docs())
            titles << d->GetTitle();
        return titles;
    }
    static CMDIFrameWnd* MainFrame() { return dynamic_cast<CMDIFrameWnd*>(theApp.m_pMainWnd); }
};
