/*
 * Checks how request strings and D-Bus calls turn into calls on a handler. The table tests feed
 * text to the parser alone, and the dispatch tests call the server's methods directly, with no
 * bus. The bus tests start a private dbus-daemon and send calls through gdbus. In the dispatch and
 * bus tests a recording handler turns what it is told into strings, so order and arguments are
 * compared as one list. Requests are carried out later, from the event loop, so a test has to turn
 * that loop before it looks at the list.
 */
#include "platform/desktop/shellopenhandler.h"
#include "platform/desktop/shellopenserver.h"
#include "support/logcapture.h"
#include "support/tempenvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Request = CShellOpenServer::Request;

// One parser row. Fields left out stay empty strings, so a row that expects None also checks that
// no path, printer, driver or port came out of the rejected text.
struct RequestCase
{
    // Becomes the last part of the gtest name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    QString text;
    Request::Kind kind;
    QString path = {};
    QString printer = {};
    QString driver = {};
    QString port = {};
};

class RequestTable : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(RequestTable, Parses)
{
    const RequestCase& c = GetParam();
    const Request r = CShellOpenServer::ParseRequest(c.text);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.printer, c.printer);
    EXPECT_EQ(r.driver, c.driver);
    EXPECT_EQ(r.port, c.port);
}

// The raw strings show the text just as it arrives. Nothing inside a path is escaped, so a path
// may hold the separator itself: in PrintToCommaQuoteInPath the last three quoted pieces P, D and
// O are printer, driver and port, and what stands before them, /a","b.zlv, is the path. For open
// the path ends at the first quote, parenthesis and bracket in a row, which is why /b.zlv is
// ignored in OpenTrailingTextIgnored.
const RequestCase kRequests[] = {
    {"Open", R"([open("/home/u/a.zlv")])", Request::Open, "/home/u/a.zlv"},
    {"OpenWithSpacesAndParentheses", R"([open("/home/u/My (old) stars.zlv")])", Request::Open,
     "/home/u/My (old) stars.zlv"},
    {"OpenWithQuoteInside", R"([open("/t/say "hi".zlv")])", Request::Open, R"(/t/say "hi".zlv)"},
    {"OpenTrailingTextIgnored", R"([open("/a.zlv")][open("/b.zlv")])", Request::Open, "/a.zlv"},
    {"Print", R"([print("/a.zlv")])", Request::Print, "/a.zlv"},
    {"PrintTo", R"([printto("/a b.zlv","Laser","drv","lpt1:")])", Request::PrintTo, "/a b.zlv",
     "Laser", "drv", "lpt1:"},
    {"PrintToCommaQuoteInPath", R"([printto("/a","b.zlv","P","D","O")])", Request::PrintTo,
     R"(/a","b.zlv)", "P", "D", "O"},
    {"PrintToEmptyFields", R"([printto("/a.zlv","","","")])", Request::PrintTo, "/a.zlv"},
    {"PrintToTooFewFields", R"([printto("/a.zlv","P")])", Request::None},
    {"CaseMatters", R"([OPEN("/a.zlv")])", Request::None},
    {"LeadingSpace", R"( [open("/a.zlv")])", Request::None},
    {"NoQuotes", R"([open(/a.zlv)])", Request::None},
    {"Unterminated", R"([open("/a.zlv"))", Request::None},
    {"MissingBracket",
     R"([open("/a.zlv")])"
     "x",
     Request::Open, "/a.zlv"},
    {"NoClosingBracket", R"([open("/a.zlv"))", Request::None},
    {"EmptyPath", R"([open("")])", Request::None},
    // Names may hold them; the command line opens them too.
    {"NewlineInPath", "[open(\"/a\n.zlv\")]", Request::Open, "/a\n.zlv"},
    {"TabInPrintToPath", "[printto(\"/a\t.zlv\",\"P\t\",\"D\",\"O\")]", Request::PrintTo,
     "/a\t.zlv", "P\t", "D", "O"},
    {"OtherCommand", R"([close("/a.zlv")])", Request::None},
    {"ShellLooking", R"x([open("$(rm -rf ~)")])x", Request::Open, R"x($(rm -rf ~))x"},
    {"Empty", "", Request::None},
};

INSTANTIATE_TEST_SUITE_P(Strings, RequestTable, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellOpenServerNames, ObjectPathFollowsTheName)
{
    // Dots become slashes with one in front, and the case of the letters is kept.
    EXPECT_EQ(CShellOpenServer::ObjectPathForAppId("io.github.zelvi.Zelvi"),
              QStringLiteral("/io/github/zelvi/Zelvi"));
    // An object path element may hold ASCII letters, digits and underscores, so the hyphen a bus
    // name allows has to be replaced: my-app gives my_app.
    EXPECT_EQ(CShellOpenServer::ObjectPathForAppId("org.my-app.X"),
              QStringLiteral("/org/my_app/X"));
    // The topic object sits one level below the application object, so both can be served under
    // one bus name.
    EXPECT_EQ(CShellOpenServer::TopicPathForAppId("a.b"), QStringLiteral("/a/b/system"));
}

// Writes each call down as one string, in the order of arrival, so a missing, extra or misplaced
// call shows up in a single list comparison.
class RecordingHandler : public IShellOpenHandler
{
public:
    bool IsMainWindowEnabled() override { return enabled; }
    void OnShellOpen(const QString& path) override { calls << QStringLiteral("open ") + path; }
    void OnShellPrint(const QString& path) override { calls << QStringLiteral("print ") + path; }
    void OnActivate() override { calls << QStringLiteral("activate"); }
    void OnShellRefused(const QString& uri, CFileUri::Kind why) override
    {
        // The reason goes in as its number, so the expected lists below depend on the order of the
        // values in CFileUri::Kind. The URI is filled in last, so percent signs in it, as in %20,
        // are not taken for place markers.
        calls << QStringLiteral("refused %1 %2").arg(int(why)).arg(uri);
    }

    // The answer to IsMainWindowEnabled(). Tests set it to false to act as if a dialog had
    // disabled the main window.
    bool enabled = true;
    QStringList calls;
};

TEST(ShellOpenServerDispatch, CarriesOutOnlyWhileTheMainWindowIsEnabled)
{
    // The handler is declared before the server that refers to it, so it is destroyed after it.
    RecordingHandler handler;
    CShellOpenServer server(handler);
    server.Execute(R"([open("/a.zlv")])");
    server.Execute(R"([printto("/b.zlv","p","d","o")])");
    server.Execute(R"(nonsense)");
    // From here on requests must be dropped on arrival, through Execute() and Open() alike.
    handler.enabled = false;
    server.Execute(R"([open("/dropped.zlv")])");
    server.Open({QStringLiteral("file:///dropped2.zlv")});
    // Enabled again before the event loop turns. Had the two requests been queued rather than
    // dropped, they would now run and show up in the list.
    handler.enabled = true;
    // Carried out from the event loop, after the caller has its answer.
    EXPECT_TRUE(handler.calls.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 2; }, 5000));
    // One more turn of the loop, so that a third call, if one were queued, has a chance to appear
    // before the comparison.
    QCoreApplication::processEvents();
    // The handler is given the path alone, so a printto request shows up here as a plain print.
    EXPECT_EQ(handler.calls, QStringList({"open /a.zlv", "print /b.zlv"}));
}

// A handler whose requests show a "box": a nested event loop, with the main
// window disabled, as a message box does.
class BoxingHandler : public RecordingHandler
{
public:
    // The wait turns the event loop inside the call for 100 ms. If the server started the next
    // request from that inner loop, its "begin" would land between this request's "begin" and
    // "end".
    void OnShellOpen(const QString& path) override
    {
        calls << QStringLiteral("begin ") + path;
        enabled = false;
        QTest::qWait(100);
        // Has to be set back before returning, or the requests still in the queue would go on
        // waiting.
        enabled = true;
        calls << QStringLiteral("end ") + path;
    }
};

TEST(ShellOpenServerDispatch, RequestsThatCameTogetherRunOneAfterTheOther)
{
    BoxingHandler handler;
    CShellOpenServer server(handler);
    server.Execute(R"([open("/a.zlv")])");
    server.Open({QStringLiteral("file:///b.zlv")});
    server.Execute(R"([open("/c.zlv")])");
    // All three are still pending, since the loop has not turned yet and nothing runs inside
    // Execute() or Open().
    EXPECT_EQ(server.GetPendingCount(), 3u);
    // Three requests with a "begin" and an "end" each make six entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 6; }, 10000));
    EXPECT_EQ(handler.calls, QStringList({"begin /a.zlv", "end /a.zlv", "begin /b.zlv",
                                          "end /b.zlv", "begin /c.zlv", "end /c.zlv"}));
    EXPECT_EQ(server.GetPendingCount(), 0u);
}

// The window's state counts twice: when a request arrives, where disabled means dropped, and when
// it is due to run, where disabled means it is kept for later.
TEST(ShellOpenServerDispatch, AnAcceptedRequestWaitsWhileABoxIsUp)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    server.Execute(R"([print("/a.zlv")])");
    // A dialog came up after the request was accepted: it waits, and is
    // carried out once the dialog is gone.
    handler.enabled = false;
    // Turns the loop long enough for a request that did not look at the window's state to run.
    QTest::qWait(200);
    EXPECT_TRUE(handler.calls.isEmpty());
    server.Activate(); // arrives while the dialog is up: dropped
    handler.enabled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 1; }, 5000));
    // Gives a wrongly kept Activate() time to show up after the print.
    QTest::qWait(100);
    EXPECT_EQ(handler.calls, QStringList({"print /a.zlv"}));
}

TEST(ShellOpenServerDispatch, OpenTakesLocalFilesAndSaysWhyNotTheRest)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    // One call with six URIs gives six entries in the same order, so a refused one does not stop
    // those after it. Escapes are decoded as UTF-8 bytes: %20 is a space, %C3%BC is ü and %09 is a
    // tab.
    server.Open({QStringLiteral("file:///home/u/My%20Stars.zlv"),
                 QStringLiteral("https://x.org/a.zlv"), QStringLiteral("/no/scheme.zlv"),
                 QStringLiteral("file:///t/%C3%BC.zlv"), QStringLiteral("file:///t/a%09b.zlv"),
                 QStringLiteral("file://otherhost/etc/x")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 6; }, 5000));
    // The numbers are the reasons: 2 for another scheme, 3 for text without a scheme, 1 for a file
    // URI that names another host. A refused URI is handed on as it came, not decoded.
    EXPECT_EQ(handler.calls,
              QStringList({"open /home/u/My Stars.zlv", "refused 2 https://x.org/a.zlv",
                           "refused 3 /no/scheme.zlv", "open /t/ü.zlv", "open /t/a\tb.zlv",
                           "refused 1 file://otherhost/etc/x"}));
}

TEST(ShellOpenServerDispatch, NoSessionBusMeansNoServerAndNoNoise)
{
    TempEnvironment env;
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // With the address unset, a client may still find the user's bus by its socket in
    // XDG_RUNTIME_DIR. Pointing that at the temporary home leaves no such socket to find.
    env.Set("XDG_RUNTIME_DIR", env.Home());
    RecordingHandler handler;
    CShellOpenServer server(handler);
    EXPECT_FALSE(server.Start(QStringLiteral("io.github.zelvi.Zelvi")));
    EXPECT_FALSE(server.IsRunning());
}

// A private bus of our own, with gdbus as a real client.
class ShellOpenServerBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (m_gdbus.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
        // --nofork keeps the daemon as our direct child, so that TearDown() can stop it.
        // --print-address=1 makes it write its address to standard output, one line, once it can
        // be reached.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        // Also ends when the daemon has quit, so a failed start does not use up the ten seconds.
        // The address is then empty and the assertion below reports it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; },
            10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("zelvi-test-bus")));
        ASSERT_TRUE(m_bus->isConnected());
    }
    // Runs after a skipped or failed SetUp() too, so the pointers may be empty and the daemon not
    // started. The server goes first, as it uses the connection; then our handle, the named
    // connection itself, and last the daemon.
    void TearDown() override
    {
        m_server.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("zelvi-test-bus"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }
    // An assertion in a helper leaves the helper, not the test, so a test calling this goes on
    // even when the server did not start.
    void StartServer()
    {
        StartServer_NoAssert();
        ASSERT_TRUE(m_server->IsRunning());
    }
    // For the test in which starting is expected to fail. It drops the result of Start(), and the
    // caller asks IsRunning() instead.
    void StartServer_NoAssert()
    {
        m_server = std::make_unique<CShellOpenServer>(m_handler);
        m_server->Start(kAppId, *m_bus);
    }
    // Runs gdbus without blocking the event loop that serves the call.
    QByteArray Gdbus(const QStringList& args, int* exitCode = nullptr)
    {
        QProcess client;
        // Error text from gdbus then ends up in the returned bytes and can be shown with a failed
        // check.
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(m_gdbus, args);
        EXPECT_TRUE(client.waitForStarted(10000));
        // The server answers from this thread's event loop. A plain waitForFinished() here would
        // keep it from answering, and both sides would wait until the time ran out.
        const bool done =
            QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 30000);
        if (!done) {
            client.kill();
            client.waitForFinished(5000);
        }
        EXPECT_TRUE(done);
        if (exitCode)
            *exitCode = client.exitCode();
        return client.readAll();
    }
    // The values are handed to gdbus as they are, after the method name, so containers are written
    // in GVariant text such as ['a', 'b'] or {}.
    QByteArray Call(const QString& path, const QString& method, const QStringList& values,
                    int* exitCode = nullptr)
    {
        QStringList args{QStringLiteral("call"),
                         QStringLiteral("--address"),
                         m_address,
                         QStringLiteral("--dest"),
                         kAppId,
                         QStringLiteral("--object-path"),
                         path,
                         QStringLiteral("--method"),
                         method};
        return Gdbus(args + values, exitCode);
    }

    const QString kAppId = QStringLiteral("io.github.zelvi.Zelvi");
    const QString kAppPath = QStringLiteral("/io/github/zelvi/Zelvi");
    const QString kTopicPath = QStringLiteral("/io/github/zelvi/Zelvi/system");
    QString m_gdbus;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    // Declared before m_server, which holds on to it, so it also outlives the server if the
    // members are destroyed without TearDown().
    RecordingHandler m_handler;
    std::unique_ptr<CShellOpenServer> m_server;
};

TEST_F(ShellOpenServerBus, ExecuteOpensThePathAndAlwaysAnswers)
{
    StartServer();
    int code = -1;
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([open("/tmp/My Stars.zlv")])"}, &code);
    // Exit code 0 means that the call was answered. It is 0 for nonsense and for a dropped request
    // as well, so the code tells a client nothing about whether the file was opened.
    EXPECT_EQ(code, 0);
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {"rm -rf /"}, &code);
    EXPECT_EQ(code, 0);
    m_handler.enabled = false;
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([open("/tmp/dropped.zlv")])"}, &code);
    EXPECT_EQ(code, 0);
    QCoreApplication::processEvents();
    // No separate wait is needed: the later gdbus calls kept the event loop turning, so the first
    // request has been carried out by now.
    EXPECT_EQ(m_handler.calls, QStringList({"open /tmp/My Stars.zlv"}));
}

TEST_F(ShellOpenServerBus, FreedesktopApplicationOpensFileUris)
{
    StartServer();
    int code = -1;
    const QByteArray out =
        Call(kAppPath, "org.freedesktop.Application.Open",
             {"['file:///tmp/a%20b.zlv', 'https://example.org/x.zlv']", "{}"}, &code);
    EXPECT_EQ(code, 0) << out.constData();
    Call(kAppPath, "org.freedesktop.Application.Activate", {"{'desktop-startup-id': <'x'>}"},
         &code);
    EXPECT_EQ(code, 0);
    // The action is answered without an error but adds no entry to the list checked below.
    Call(kAppPath, "org.freedesktop.Application.ActivateAction", {"'quit'", "[]", "{}"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handler.calls.size() >= 3; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_handler.calls, QStringList({"open /tmp/a b.zlv",
                                            "refused 2 https://example.org/x.zlv", "activate"}));
}

TEST_F(ShellOpenServerBus, ANameHeldElsewhereIsSaidOnceAndTheProgramGoesOn)
{
    {
        // All well: nothing is said.
        LogCapture log;
        StartServer();
        EXPECT_TRUE(LogCapture::Lines("zelvi.desktop").isEmpty());
        // Gives the bus name back, which the other connection is about to take.
        m_server.reset();
    }
    // Another process holds the name: its own connection to the same bus.
    QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("other"));
    // The bus hands out names per connection, so a second connection from this process stands in
    // for another process.
    ASSERT_TRUE(other.registerService(kAppId));
    LogCapture log;
    StartServer_NoAssert();
    EXPECT_FALSE(m_server->IsRunning());
    const QStringList lines = LogCapture::Lines("zelvi.desktop");
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("another process holds the bus name " + kAppId))
        << lines[0].toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(ShellOpenServerBus, IntrospectionShowsTheStandardSignatures)
{
    StartServer();
    const QByteArray app =
        Gdbus({"introspect", "--address", m_address, "--dest", kAppId, "--object-path", kAppPath});
    // The pieces are copied from the layout gdbus prints, two spaces after "in" included. A comma
    // at the end shows that another argument follows.
    EXPECT_TRUE(app.contains("interface org.freedesktop.Application")) << app.constData();
    EXPECT_TRUE(app.contains("Activate(in  a{sv} platform_data)")) << app.constData();
    EXPECT_TRUE(app.contains("Open(in  as uris,")) << app.constData();
    EXPECT_TRUE(app.contains("in  av parameter,")) << app.constData();
    const QByteArray topic = Gdbus(
        {"introspect", "--address", m_address, "--dest", kAppId, "--object-path", kTopicPath});
    EXPECT_TRUE(topic.contains("Execute(in  s request)")) << topic.constData();
}

TEST_F(ShellOpenServerBus, SecondInstanceDoesNotTakeTheName)
{
    StartServer();
    auto other = QDBusConnection::connectToBus(m_address, QStringLiteral("zelvi-test-bus-2"));
    RecordingHandler handler;
    {
        // The second server lives in this block so that it is gone before its connection is
        // closed.
        CShellOpenServer second(handler);
        EXPECT_FALSE(second.Start(kAppId, other));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("zelvi-test-bus-2"));
    int code = -1;
    // Has to reach the first server, which shows that the failed start neither took the name nor
    // disturbed its owner.
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([print("/p.zlv")])"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handler.calls.size() >= 1; }, 5000));
    EXPECT_EQ(m_handler.calls, QStringList({"print /p.zlv"}));
    EXPECT_TRUE(handler.calls.isEmpty());
}

} // namespace
