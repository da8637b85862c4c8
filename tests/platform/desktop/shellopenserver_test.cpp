/*
 * Exercises the server that takes open, print and activate requests from other programs, first
 * through its own functions and then over a private D-Bus daemon with gdbus as the client. An
 * accepted request goes into one queue and reaches the IShellOpenHandler later, from the event
 * loop, so the tests wait with qWaitFor before they look at results. RecordingHandler turns what
 * arrives into lines of text, which makes order and content one list comparison. While its enabled
 * flag is false, as if a message box were up, requests stay in the queue until that is full and
 * further ones are refused.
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

// Fields a row leaves out are empty and are compared all the same, so a text that parses to None
// must not leave half-read fields behind.
struct RequestCase
{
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

// A path runs to the closing quote, parenthesis and bracket together, so quotes and parentheses
// inside it belong to the name. For printto the last three fields are printer, driver and port,
// and whatever comes before them is the path: with "/a","b.zlv","P","D","O" the path is
// /a","b.zlv. Two fields are too few and give None.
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

// Takes the test names from the table instead of numbering them, so they must not repeat.
INSTANTIATE_TEST_SUITE_P(Strings, RequestTable, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellOpenServerNames, ObjectPathFollowsTheName)
{
    EXPECT_EQ(CShellOpenServer::ObjectPathForAppId("io.github.zelvi.Zelvi"),
              QStringLiteral("/io/github/zelvi/Zelvi"));
    // D-Bus allows letters, digits and underscores in an object path, so the hyphen that an
    // application name may have becomes an underscore.
    EXPECT_EQ(CShellOpenServer::ObjectPathForAppId("org.my-app.X"),
              QStringLiteral("/org/my_app/X"));
    EXPECT_EQ(CShellOpenServer::TopicPathForAppId("a.b"), QStringLiteral("/a/b/system"));
}

// Keeps a line for each thing the server hands over. The server gets a reference to it, so in the
// tests it is declared before the server and destroyed after it.
class RecordingHandler : public IShellOpenHandler
{
public:
    bool IsMainWindowEnabled() override { return enabled; }
    void OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray& token) override
    {
        for (const CShellOpenName& name : names) {
            // The number in a refused line is the value of the kind, which the expected lists
            // spell out: 1 for a file on another host, 2 for another scheme, 3 for a name without
            // a scheme.
            if (name.kind == CFileUri::Local)
                calls << QStringLiteral("open ") + name.name;
            else
                calls << QStringLiteral("refused %1 %2").arg(int(name.kind)).arg(name.name);
        }
        // A line of its own, and none without a token, so tests that send no token need not
        // mention it.
        if (!token.isEmpty())
            calls << QStringLiteral("token ") + QString::fromLatin1(token);
        ++opens;
    }
    void OnShellPrint(const QString& path) override { calls << QStringLiteral("print ") + path; }
    void OnActivate(const QByteArray& token) override
    {
        calls << QStringLiteral("activate") +
                     (token.isEmpty() ? QString() : QLatin1Char(' ') + QString::fromLatin1(token));
    }

    // The server's view of the main window: false stands for a message box or dialog being up.
    bool enabled = true;
    QStringList calls;
    int opens = 0; // requests, not names
};

TEST(ShellOpenServerDispatch, RequestsDuringABoxWaitAndRunInArrivalOrder)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    EXPECT_TRUE(server.Execute(R"([open("/a.zlv")])"));
    // Recorded as a plain print, since OnShellPrint is given the path and none of the printer
    // fields.
    EXPECT_TRUE(server.Execute(R"([printto("/b.zlv","p","d","o")])"));
    // The result tells whether the server is busy, not whether it understood: nonsense is accepted
    // and dropped, so just two calls are waited for.
    EXPECT_TRUE(server.Execute(R"(nonsense)"));
    // Carried out from the event loop, after the caller has its answer.
    EXPECT_TRUE(handler.calls.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 2; }, 5000));
    handler.enabled = false;
    EXPECT_TRUE(server.Execute(R"([open("/during.zlv")])"));
    EXPECT_TRUE(server.Open({QStringLiteral("file:///during2.zlv")}, {}));
    EXPECT_TRUE(server.Activate({}));
    // Lets the event loop run for a while, so that a request carried out too early would show up
    // in the list.
    QTest::qWait(200);
    EXPECT_EQ(handler.calls, QStringList({"open /a.zlv", "print /b.zlv"}));
    // Nothing sent during the box was lost: it follows once the box is gone.
    EXPECT_EQ(server.GetPendingCount(), 3u);
    handler.enabled = true;
    // Two calls from before and the three that waited make five. Execute, Open and Activate share
    // one queue, so they come out in the order they arrived whatever their kind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 5; }, 5000));
    EXPECT_EQ(handler.calls, QStringList({"open /a.zlv", "print /b.zlv", "open /during.zlv",
                                          "open /during2.zlv", "activate"}));
}

TEST(ShellOpenServerDispatch, PastTheBoundRequestsAreRefusedAsBusyAndNothingIsKept)
{
    RecordingHandler handler;
    // Disabled from the start, so nothing leaves the queue while it is being filled.
    handler.enabled = false;
    CShellOpenServer server(handler);
    LogCapture log;
    for (size_t i = 0; i < CShellOpenServer::kMaxPending; ++i)
        ASSERT_TRUE(server.Execute(QStringLiteral(R"([open("/%1.zlv")])").arg(i)));
    // Every kind of request past the bound, and only those.
    EXPECT_FALSE(server.Execute(R"([open("/over.zlv")])"));
    EXPECT_FALSE(server.Execute(R"([print("/over.zlv")])"));
    EXPECT_FALSE(server.Open({QStringLiteral("file:///over.zlv")}, {}));
    EXPECT_FALSE(server.Activate({}));
    // Not refused even now: it would not have been kept, so it needs no room.
    EXPECT_TRUE(server.Execute(R"(ignored anyway)"));
    EXPECT_EQ(server.GetPendingCount(), CShellOpenServer::kMaxPending);
    const QStringList lines = LogCapture::Lines("zelvi.desktop");
    // Four requests were refused, but the log has one line.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("busy")) << lines[0].toStdString();
    handler.enabled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.GetPendingCount() == 0; }, 10000));
    // Every accepted request became one call, oldest first, and none of the refused ones turned up
    // late.
    EXPECT_EQ(handler.calls.size(), qsizetype(CShellOpenServer::kMaxPending));
    EXPECT_EQ(handler.calls.front(), QStringLiteral("open /0.zlv"));
    EXPECT_FALSE(handler.calls.join(u' ').contains("over"));
    // Room again.
    EXPECT_TRUE(server.Activate({}));
}

// A handler whose requests show a "box": a nested event loop, with the main
// window disabled, as a message box does.
class BoxingHandler : public RecordingHandler
{
public:
    // Needs at least one name, as it takes the first. A begin line without its end line right
    // after it would show that a second request ran inside the first.
    void OnShellOpen(const std::vector<CShellOpenName>& names, const QByteArray&) override
    {
        const QString path = names.front().name;
        calls << QStringLiteral("begin ") + path;
        enabled = false;
        // The event loop runs here, so the server gets its chance to start the next request; the
        // cleared flag is what has to hold it back.
        QTest::qWait(100);
        enabled = true;
        calls << QStringLiteral("end ") + path;
    }
};

TEST(ShellOpenServerDispatch, RequestsThatCameTogetherRunOneAfterTheOther)
{
    BoxingHandler handler;
    CShellOpenServer server(handler);
    server.Execute(R"([open("/a.zlv")])");
    server.Open({QStringLiteral("file:///b.zlv")}, {});
    server.Execute(R"([open("/c.zlv")])");
    // Execute and Open just queue: with the event loop not run yet, all three are still there.
    EXPECT_EQ(server.GetPendingCount(), 3u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 6; }, 10000));
    EXPECT_EQ(handler.calls, QStringList({"begin /a.zlv", "end /a.zlv", "begin /b.zlv",
                                          "end /b.zlv", "begin /c.zlv", "end /c.zlv"}));
    EXPECT_EQ(server.GetPendingCount(), 0u);
}

TEST(ShellOpenServerDispatch, AnAcceptedRequestWaitsWhileABoxIsUp)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    // Accepted while the window is enabled, but not carried out: the event loop does not run
    // before the wait below, and by then the flag is false. The server therefore has to ask again
    // when it runs a request, not just when it accepts one.
    server.Execute(R"([print("/a.zlv")])");
    // A dialog came up after the request was accepted: it waits, and is
    // carried out once the dialog is gone.
    handler.enabled = false;
    QTest::qWait(200);
    EXPECT_TRUE(handler.calls.isEmpty());
    server.Activate({}); // arrives while the dialog is up: after the print
    handler.enabled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 2; }, 5000));
    EXPECT_EQ(handler.calls, QStringList({"print /a.zlv", "activate"}));
}

TEST(ShellOpenServerDispatch, OneOpenIsOneRequestWithEachNameOnce)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    // Six different names. With the 10,000 repeats and the second https name the request carries
    // 10,007, and six lines must come out, in the order of first appearance.
    QStringList uris{QStringLiteral("file:///home/u/My%20Stars.zlv"),
                     QStringLiteral("https://x.org/a.zlv"),
                     QStringLiteral("/no/scheme.zlv"),
                     QStringLiteral("file:///t/%C3%BC.zlv"),
                     QStringLiteral("file:///t/a%09b.zlv"),
                     QStringLiteral("file://otherhost/etc/x")};
    // The same document many times over, and a refused name twice.
    for (int i = 0; i < 10000; ++i)
        uris << QStringLiteral("file:///home/u/My%20Stars.zlv");
    uris << QStringLiteral("https://x.org/a.zlv");
    server.Open(uris, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.opens >= 1; }, 5000));
    // Time for a second request to show, had the names been split over several.
    QTest::qWait(100);
    EXPECT_EQ(handler.opens, 1);
    // Percent escapes are decoded for names that open: %20 is a space, %C3%BC the two UTF-8 bytes
    // of ü, %09 a tab. Refused names stay as they were sent.
    EXPECT_EQ(handler.calls,
              QStringList({"open /home/u/My Stars.zlv", "refused 2 https://x.org/a.zlv",
                           "refused 3 /no/scheme.zlv", "open /t/ü.zlv", "open /t/a\tb.zlv",
                           "refused 1 file://otherhost/etc/x"}));
}

struct TokenCase
{
    const char* name;
    QVariantMap platformData;
    QByteArray token; // empty: none is used
    bool said;        // whether a line says one was not used
};

class TokenTable : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenTable, OnlyAPlainBoundedTokenIsUsed)
{
    const TokenCase& c = GetParam();
    LogCapture log;
    EXPECT_EQ(CShellOpenServer::ActivationToken(c.platformData), c.token);
    // One line for a token that was there but not used, none when there was no token or a good
    // one.
    EXPECT_EQ(LogCapture::Lines("zelvi.desktop").size(), c.said ? 1 : 0);
}

// Exactly as long as allowed; the table also tries it with one more character. It has to stand
// above kTokens, which copies it when both are initialised in the order of definition.
const QString kLongToken(CShellOpenServer::kMaxTokenLength, QLatin1Char('t'));

// Leaving the token out is normal and silent; a value that is present but unusable is reported.
// activation-token goes before desktop-startup-id when both are sent. The type counts as well: a
// number or a byte array is refused even where its content would do.
const TokenCase kTokens[] = {
    {"None", {}, {}, false},
    {"OtherKeysOnly", {{"pid", 12}}, {}, false},
    {"Wayland", {{"activation-token", "1b3c-Ab_9.x"}}, "1b3c-Ab_9.x", false},
    {"X11",
     {{"desktop-startup-id", "gnome-shell/zelvi/1-0-h_TIME42"}},
     "gnome-shell/zelvi/1-0-h_TIME42",
     false},
    {"WaylandFirst", {{"desktop-startup-id", "x11"}, {"activation-token", "wl"}}, "wl", false},
    {"Longest", {{"activation-token", kLongToken}}, kLongToken.toLatin1(), false},
    {"TooLong", {{"activation-token", kLongToken + "t"}}, {}, true},
    {"Empty", {{"activation-token", ""}}, {}, true},
    {"Space", {{"activation-token", "a b"}}, {}, true},
    {"Quote", {{"activation-token", "a\"b"}}, {}, true},
    {"Backslash", {{"activation-token", "a\\b"}}, {}, true},
    {"Newline", {{"activation-token", "a\nremove: ID=x"}}, {}, true},
    {"NotAscii", {{"activation-token", QString::fromUtf8("ä")}}, {}, true},
    {"NotAString", {{"activation-token", 42}}, {}, true},
    {"Bytes", {{"activation-token", QByteArray("abc")}}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(PlatformData, TokenTable, ::testing::ValuesIn(kTokens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShellOpenServerDispatch, TheTokenOfARequestReachesTheHandler)
{
    RecordingHandler handler;
    CShellOpenServer server(handler);
    server.Open({QStringLiteral("file:///a.zlv")}, {{"activation-token", "tok-1"}});
    server.Activate({{"desktop-startup-id", "id_TIME7"}});
    // The space makes the token unusable, but the request itself is still carried out, so the last
    // line is a bare "activate". The open gives two lines, for four in all.
    server.Activate({{"activation-token", "bad token"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler.calls.size() >= 4; }, 5000));
    EXPECT_EQ(handler.calls,
              QStringList({"open /a.zlv", "token tok-1", "activate id_TIME7", "activate"}));
}

TEST(ShellOpenServerDispatch, NoSessionBusMeansNoServerAndNoNoise)
{
    TempEnvironment env;
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // Without the address variable a client may still find a session bus by the socket in the
    // runtime folder, so that is pointed at a folder without one.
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
        // Skipping leaves SetUp at once and the test body is not run, but TearDown is, so that has
        // to cope with a daemon that was not started.
        if (m_gdbus.isEmpty() || daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon or gdbus is not installed";
        // With --nofork the daemon stays our child and can be ended through m_daemon;
        // --print-address=1 makes it write its address to standard output, where it is read below.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        // Also ends when the daemon exits early, so a failed start shows at once as an empty
        // address and not after ten seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; },
            10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
        // Qt keeps the connection under this name, and TearDown must close it by the same name or
        // the next test would be given the old one.
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("zelvi-test-bus")));
        ASSERT_TRUE(m_bus->isConnected());
    }
    void TearDown() override
    {
        // The server goes first because it uses the connection, then the connection is closed, and
        // the daemon that carries it is ended last.
        m_server.reset();
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("zelvi-test-bus"));
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            // A daemon that does not react to the polite request within 5 seconds is killed.
            if (!m_daemon.waitForFinished(5000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
    }
    void StartServer()
    {
        StartServer_NoAssert();
        ASSERT_TRUE(m_server->IsRunning());
    }
    // For tests where the start is meant to fail. The result of Start is dropped; callers ask
    // IsRunning instead.
    void StartServer_NoAssert()
    {
        m_server = std::make_unique<CShellOpenServer>(m_handler);
        m_server->Start(kAppId, *m_bus);
    }
    // Runs gdbus without blocking the event loop that serves the call.
    QByteArray Gdbus(const QStringList& args, int* exitCode = nullptr)
    {
        QProcess client;
        // gdbus reports errors on the error channel; merged, they are part of the returned text
        // and tests can look for them.
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(m_gdbus, args);
        EXPECT_TRUE(client.waitForStarted(10000));
        // The server answers from this same thread, so waiting with waitForFinished would leave
        // gdbus without a reply.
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
    // Written out and not computed with ObjectPathForAppId, so a wrong path in the server is not
    // repeated here.
    const QString kAppPath = QStringLiteral("/io/github/zelvi/Zelvi");
    const QString kTopicPath = QStringLiteral("/io/github/zelvi/Zelvi/system");
    QString m_gdbus;
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_bus;
    // Declared before m_server and so destroyed after it, as the server refers to it.
    RecordingHandler m_handler;
    std::unique_ptr<CShellOpenServer> m_server;
};

TEST_F(ShellOpenServerBus, ExecuteOpensThePathAndAlwaysAnswers)
{
    StartServer();
    // Starts as a failure, so a 0 afterwards must have come from gdbus.
    int code = -1;
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([open("/tmp/My Stars.zlv")])"}, &code);
    EXPECT_EQ(code, 0);
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {"rm -rf /"}, &code);
    EXPECT_EQ(code, 0);
    // The call below still returns at once: the caller gets its answer when the request is
    // accepted, not when it is carried out.
    m_handler.enabled = false;
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([open("/tmp/waits.zlv")])"}, &code);
    EXPECT_EQ(code, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_handler.calls, QStringList({"open /tmp/My Stars.zlv"}));
    m_handler.enabled = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handler.calls.size() >= 2; }, 5000));
    EXPECT_EQ(m_handler.calls, QStringList({"open /tmp/My Stars.zlv", "open /tmp/waits.zlv"}));
}

TEST_F(ShellOpenServerBus, ACallPastTheBoundGetsABusyError)
{
    StartServer();
    m_handler.enabled = false;
    for (size_t i = 0; i < CShellOpenServer::kMaxPending; ++i)
        ASSERT_TRUE(m_server->Activate({}));
    // (method, arguments) of every call that would be kept.
    const std::vector<std::pair<QString, QStringList>> calls = {
        {"io.github.zelvi.Dde.Execute", {R"([open("/tmp/over.zlv")])"}},
        {"org.freedesktop.Application.Open", {"['file:///tmp/over.zlv']", "{}"}},
        {"org.freedesktop.Application.Activate", {"{}"}},
    };
    // The code starts at 0 here, since these calls have to fail; Execute lives at the topic path,
    // the two others at the application's own.
    for (const auto& [method, values] : calls) {
        int code = 0;
        const QString path = method.endsWith("Execute") ? kTopicPath : kAppPath;
        const QByteArray out = Call(path, method, values, &code);
        EXPECT_NE(code, 0) << method.toStdString();
        EXPECT_TRUE(out.contains("io.github.zelvi.Error.Busy")) << out.constData();
        EXPECT_TRUE(out.contains("Zelvi is busy")) << out.constData();
    }
    // The refused calls did not push out requests that were already waiting.
    EXPECT_EQ(m_server->GetPendingCount(), CShellOpenServer::kMaxPending);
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
    // Answered without an error, but nothing reaches the handler, which is why three lines are
    // expected and not four.
    Call(kAppPath, "org.freedesktop.Application.ActivateAction", {"'quit'", "[]", "{}"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handler.calls.size() >= 3; }, 5000));
    // Gives a fourth call, if there were one, the chance to show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_handler.calls, QStringList({"open /tmp/a b.zlv",
                                            "refused 2 https://example.org/x.zlv", "activate x"}));
}

TEST_F(ShellOpenServerBus, ANameHeldElsewhereIsSaidOnceAndTheProgramGoesOn)
{
    {
        // All well: nothing is said.
        LogCapture log;
        StartServer();
        EXPECT_TRUE(LogCapture::Lines("zelvi.desktop").isEmpty());
        // Destroying the server releases the name; registering it from the other connection would
        // fail otherwise.
        m_server.reset();
    }
    // Another process holds the name: its own connection to the same bus.
    QDBusConnection other = QDBusConnection::connectToBus(m_address, QStringLiteral("other"));
    ASSERT_TRUE(other.registerService(kAppId));
    LogCapture log;
    StartServer_NoAssert();
    EXPECT_FALSE(m_server->IsRunning());
    const QStringList lines = LogCapture::Lines("zelvi.desktop");
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    // The line has to name the bus name, so that a user can tell what is taken.
    EXPECT_TRUE(lines[0].contains("another process holds the bus name " + kAppId))
        << lines[0].toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(ShellOpenServerBus, IntrospectionShowsTheStandardSignatures)
{
    StartServer();
    const QByteArray app =
        Gdbus({"introspect", "--address", m_address, "--dest", kAppId, "--object-path", kAppPath});
    EXPECT_TRUE(app.contains("interface org.freedesktop.Application")) << app.constData();
    // gdbus writes two spaces after "in" to line it up with "out", so these texts depend on its
    // layout. a{sv} is a map from strings to variants, as a list of strings and av a list of
    // variants.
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
    // A bus name belongs to a connection, so a second connection in this process competes for it
    // as another process would.
    auto other = QDBusConnection::connectToBus(m_address, QStringLiteral("zelvi-test-bus-2"));
    RecordingHandler handler;
    {
        // Destroyed at the end of the block, before its connection is closed.
        CShellOpenServer second(handler);
        EXPECT_FALSE(second.Start(kAppId, other));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("zelvi-test-bus-2"));
    int code = -1;
    // Sent after the second server is gone: its failed start and its destruction must have left
    // the name with the first one, whose handler gets the request.
    Call(kTopicPath, "io.github.zelvi.Dde.Execute", {R"([print("/p.zlv")])"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_handler.calls.size() >= 1; }, 5000));
    EXPECT_EQ(m_handler.calls, QStringList({"print /p.zlv"}));
    EXPECT_TRUE(handler.calls.isEmpty());
}

} // namespace
