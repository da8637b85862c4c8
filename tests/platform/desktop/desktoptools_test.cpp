/*
 * Runs CDesktopTools on small shell scripts placed first on PATH and judges it by what the scripts
 * leave in their log files. A test writes its scripts, queues them with Run, then lets the event
 * loop turn until IsBusy is false, or calls Finish to end without the loop. The logs tell the
 * order, the arguments and the pid, and the captured messages tell which tools were stopped or
 * never ran.
 */
#include "platform/desktop/desktoptools.h"
#include "support/logcapture.h"
#include "support/tempenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace {

// Tools of the test's own on PATH: each notes its pid and its arguments in
// <folder>/<name>.log, then does what its script says.
class DesktopToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The old PATH stays behind the test's folder because the scripts still need sleep from
        // it.
        m_env.Set("PATH", m_dir.path() + QStringLiteral(":") + qEnvironmentVariable("PATH"));
    }
    void MakeTool(const QString& name, const QByteArray& then)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // With arguments a and b the line reads like "4711 a b"; without any, a space still
        // follows the pid, so splitting at the space works.
        script.write("#!/bin/sh\necho \"$$ $*\" >> '" + QFile::encodeName(Log(name)) + "'\n" +
                     then + "\n");
        // Closing writes out the buffer, and Linux refuses to run a file that is still open for
        // writing.
        script.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    }
    QString Log(const QString& name) const
    {
        return m_dir.path() + QLatin1Char('/') + name + ".log";
    }
    QByteArray ReadLog(const QString& name) const
    {
        QFile file(Log(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The pid the tool noted, once it has started.
    pid_t StartedPid(const QString& name) const
    {
        // Waits for the newline so that half a pid is not read. IsGone turns down the 0 returned
        // on timeout, since kill(0, 0) would address the test's own process group.
        if (!QTest::qWaitFor([&] { return ReadLog(name).endsWith('\n'); }, 10000))
            return 0;
        return pid_t(ReadLog(name).split(' ').value(0).toInt());
    }
    // Gone, reaped too: no zombie is left.
    static bool IsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

    QTemporaryDir m_dir;
    TempEnvironment m_env;
};

TEST_F(DesktopToolsTest, ToolsRunOneAfterAnotherInTheirOrder)
{
    // The pause lets second-tool write first if the two ran side by side.
    MakeTool("first-tool", "sleep 0.3; echo first >> '" + QFile::encodeName(Log("order")) + "'");
    MakeTool("second-tool", "echo second >> '" + QFile::encodeName(Log("order")) + "'");
    CDesktopTools tools;
    LogCapture log;
    tools.Run("first-tool", {"/some folder/mime"});
    tools.Run("not-installed-tool-of-zelvi", {"x"});
    tools.Run("second-tool", {"a", "b"});
    EXPECT_TRUE(tools.IsBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.IsBusy(); }, 20000));
    EXPECT_EQ(ReadLog("order"), QByteArray("first\nsecond\n"));
    EXPECT_TRUE(ReadLog("first-tool").endsWith(" /some folder/mime\n"))
        << ReadLog("first-tool").constData();
    EXPECT_TRUE(ReadLog("second-tool").endsWith(" a b\n"));
    EXPECT_TRUE(LogCapture::Lines("zelvi.desktop").isEmpty());
    EXPECT_TRUE(tools.Finish(0));
}

TEST_F(DesktopToolsTest, AToolThatHangsIsStoppedAtItsTimeout)
{
    // exec gives sleep the pid the script noted; otherwise stopping that pid could leave sleep
    // running as a child.
    MakeTool("hanging-tool", "exec sleep 30");
    MakeTool("next-tool", "true");
    CDesktopTools tools(2000);
    LogCapture log;
    tools.Run("hanging-tool", {});
    tools.Run("next-tool", {});
    const pid_t pid = StartedPid("hanging-tool");
    ASSERT_GT(pid, 0);
    // The event loop goes on meanwhile; the next tool runs once it is stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools.IsBusy(); }, 20000));
    EXPECT_TRUE(IsGone(pid));
    EXPECT_FALSE(ReadLog("next-tool").isEmpty());
    const QStringList lines = LogCapture::Lines("zelvi.desktop");
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("hanging-tool was still running after 2 s")))
        << lines[0].toStdString();
}

TEST_F(DesktopToolsTest, TheEndWaitsAWhileThenStopsTheToolsLeft)
{
    MakeTool("quick-tool", "true");
    MakeTool("hanging-tool", "exec sleep 30");
    MakeTool("waiting-tool", "true");
    // A timeout of 60 s cannot strike within the 3 s given to Finish, so it is Finish that stops
    // the tool.
    CDesktopTools tools(60000);
    LogCapture log;
    tools.Run("quick-tool", {});
    tools.Run("hanging-tool", {});
    tools.Run("waiting-tool", {});
    // Without the event loop, as at the program's end.
    EXPECT_FALSE(tools.Finish(3000));
    EXPECT_FALSE(tools.IsBusy());
    EXPECT_FALSE(ReadLog("quick-tool").isEmpty());
    EXPECT_TRUE(IsGone(StartedPid("hanging-tool")));
    EXPECT_TRUE(ReadLog("waiting-tool").isEmpty());
    EXPECT_EQ(LogCapture::Lines("zelvi.desktop"),
              QStringList({"hanging-tool was still running when the program ended, and was stopped",
                           "waiting-tool did not run: the program ended first"}));
}

} // namespace
