#include "platform/desktop/shellopenserver.h"

#include "platform/desktop/applicationadaptor.h"
#include "platform/desktop/busobject.h"
#include "platform/desktop/ddetopicadaptor.h"
#include "platform/desktop/desktoplog.h"
#include "platform/desktop/shellopenhandler.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {

// Whether a session bus can be reached without starting one: libdbus would
// otherwise try to launch a private bus of its own.
bool SessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus"));
}

} // namespace

CShellOpenServer::Request CShellOpenServer::ParseRequest(const QString& request)
{
    static const QLatin1String openPrefix("[open(\"");
    static const QLatin1String printPrefix("[print(\"");
    static const QLatin1String printToPrefix("[printto(\"");
    static const QLatin1String end("\")]");

    Request result;
    QLatin1String prefix;
    Request::Kind kind = Request::None;
    if (request.startsWith(openPrefix)) {
        prefix = openPrefix;
        kind = Request::Open;
    } else if (request.startsWith(printPrefix)) {
        prefix = printPrefix;
        kind = Request::Print;
    } else if (request.startsWith(printToPrefix)) {
        prefix = printToPrefix;
        kind = Request::PrintTo;
    } else {
        return result;
    }
    const qsizetype endAt = request.indexOf(end, prefix.size());
    if (endAt < 0)
        return result;
    const QString inner = request.mid(prefix.size(), endAt - prefix.size());

    if (kind == Request::PrintTo) {
        // Printer, driver and port are the last three fields, so that a path
        // holding "," still comes through whole.
        QStringList fields = inner.split(QLatin1String("\",\""));
        if (fields.size() < 4)
            return result;
        result.port = fields.takeLast();
        result.driver = fields.takeLast();
        result.printer = fields.takeLast();
        result.path = fields.join(QLatin1String("\",\""));
    } else {
        result.path = inner;
    }
    // A tab or a newline may be part of a file name; whether the name can
    // be opened is for the handler to say.
    if (result.path.isEmpty())
        return Request();
    result.kind = kind;
    return result;
}

QString CShellOpenServer::ObjectPathForAppId(const QString& appId)
{
    QString path = QLatin1Char('/') + appId;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

QString CShellOpenServer::TopicPathForAppId(const QString& appId)
{
    return ObjectPathForAppId(appId) + QStringLiteral("/system");
}

CShellOpenServer::CShellOpenServer(IShellOpenHandler& handler, QObject* parent)
    : QObject(parent), m_handler(handler), m_connection(QString())
{
    // Often enough that a waiting request follows a closed box without a
    // noticeable pause; the timer only runs while one waits.
    m_retry.setSingleShot(true);
    m_retry.setInterval(50);
    connect(&m_retry, &QTimer::timeout, this, &CShellOpenServer::RunNext);
}

CShellOpenServer::~CShellOpenServer()
{
    Stop();
}

bool CShellOpenServer::Start(const QString& appId)
{
    if (!SessionBusConfigured()) {
        qCWarning(lcDesktop) << "no session bus: the program serves no open requests";
        return false;
    }
    return Start(appId, QDBusConnection::sessionBus());
}

bool CShellOpenServer::Start(const QString& appId, const QDBusConnection& connection)
{
    Stop();
    m_bNameHeldElsewhere = false;
    static const QRegularExpression validName(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*)+")));
    if (appId.size() > 255 || !validName.match(appId).hasMatch()) {
        qCWarning(lcDesktop).noquote()
            << "no bus name:" << appId << "is no valid one; the program serves no open requests";
        return false;
    }
    if (!connection.isConnected()) {
        qCWarning(lcDesktop).noquote()
            << "no bus name: the session bus cannot be reached ("
            << connection.lastError().message() << "); the program serves no open requests";
        return false;
    }

    m_connection = connection;
    m_strAppId = appId;
    auto* appObject = new CBusObject(this);
    new CApplicationAdaptor(appObject, *this);
    m_pAppObject = appObject;
    auto* topicObject = new CBusObject(this);
    new CDdeTopicAdaptor(topicObject, *this);
    m_pTopicObject = topicObject;

    // The objects go first: a call queued for an activation is delivered as
    // soon as the name is ours.
    const bool ok = m_connection.registerObject(ObjectPathForAppId(appId), m_pAppObject,
                                                QDBusConnection::ExportAdaptors) &&
                    m_connection.registerObject(TopicPathForAppId(appId), m_pTopicObject,
                                                QDBusConnection::ExportAdaptors) &&
                    m_connection.registerService(appId);
    m_bRunning = ok;
    if (!ok) {
        LogStartFailure();
        Stop();
    } else {
        qCDebug(lcDesktop).noquote() << "serving the bus name" << appId;
    }
    return ok;
}

void CShellOpenServer::LogStartFailure()
{
    QDBusConnectionInterface* bus = m_connection.interface();
    m_bNameHeldElsewhere = bus && bus->isServiceRegistered(m_strAppId);
    if (m_bNameHeldElsewhere)
        qCWarning(lcDesktop).noquote()
            << "another process holds the bus name" << m_strAppId
            << QStringLiteral("(pid %1):").arg(bus->servicePid(m_strAppId).value())
            << (m_bServesOnly ? "it serves the requests; nothing to serve here, the program ends"
                              : "the program starts without it and serves no open requests");
    else
        qCWarning(lcDesktop).noquote()
            << "no bus name" << m_strAppId << "(" << m_connection.lastError().message()
            << "): the program serves no open requests";
}

void CShellOpenServer::Stop()
{
    if (m_pAppObject || m_pTopicObject) {
        // Qt's unregisterService assumes the bus's own interface is still
        // there, which it is not once the connection has been torn down.
        if (m_bRunning && m_connection.interface())
            m_connection.unregisterService(m_strAppId);
        m_connection.unregisterObject(TopicPathForAppId(m_strAppId));
        m_connection.unregisterObject(ObjectPathForAppId(m_strAppId));
    }
    delete m_pAppObject;
    m_pAppObject = nullptr;
    delete m_pTopicObject;
    m_pTopicObject = nullptr;
    m_bRunning = false;
    // Nothing accepted is carried out once the server has stopped.
    m_pending.clear();
    m_retry.stop();
    m_strAppId.clear();
    m_connection = QDBusConnection(QString());
}

const char* const CShellOpenServer::kBusyError = "io.github.zelvi.Error.Busy";

QString CShellOpenServer::BusyMessage()
{
    return QStringLiteral("Zelvi is busy: %1 requests are waiting already. Try again once they "
                          "are done.")
        .arg(kMaxPending);
}

QByteArray CShellOpenServer::ActivationToken(const QVariantMap& platformData)
{
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        const auto it = platformData.constFind(QLatin1String(key));
        if (it == platformData.constEnd())
            continue;
        const QString value = it->typeId() == QMetaType::QString ? it->toString() : QString();
        bool ok = !value.isEmpty() && value.size() <= kMaxTokenLength;
        for (qsizetype i = 0; ok && i < value.size(); ++i) {
            // It goes into a window property and a startup message, whose
            // values end at a space and treat quotes and backslashes apart.
            const char16_t c = value.at(i).unicode();
            ok = c > 0x20 && c < 0x7f && c != u'"' && c != u'\\';
        }
        if (ok)
            return value.toLatin1();
        qCWarning(lcDesktop).noquote()
            << "the" << key << "of a request is no printable ASCII of at most" << kMaxTokenLength
            << "characters: the window is raised without it";
        return QByteArray();
    }
    return QByteArray();
}

bool CShellOpenServer::Execute(const QString& request)
{
    // Every request is answered; only a well-formed one is carried out.
    const Request parsed = ParseRequest(request);
    if (parsed.kind == Request::Open)
        return Accept({Pending::Kind::Open, QString(), {{parsed.path, CFileUri::Local}}, {}});
    if (parsed.kind != Request::None)
        return Accept({Pending::Kind::Print, parsed.path, {}, {}});
    return true;
}

bool CShellOpenServer::Open(const QStringList& uris, const QVariantMap& platformData)
{
    if (m_pending.size() >= kMaxPending)
        return RefuseBusy();
    Pending pending{Pending::Kind::Open, QString(), {}, ActivationToken(platformData)};
    // A name given twice is opened (or refused) once: every copy would
    // raise its window again.
    QSet<QString> seen;
    for (const QString& uri : uris) {
        if (seen.contains(uri))
            continue;
        seen.insert(uri);
        QString path;
        const CFileUri::Kind kind = CFileUri::Parse(uri, &path);
        pending.names.push_back({kind == CFileUri::Local ? path : uri, kind});
    }
    return Accept(std::move(pending));
}

bool CShellOpenServer::Activate(const QVariantMap& platformData)
{
    return Accept({Pending::Kind::Activate, QString(), {}, ActivationToken(platformData)});
}

bool CShellOpenServer::RefuseBusy()
{
    // Once for each time the queue fills up, not for every caller of a flood.
    if (!m_bSaidBusy)
        qCWarning(lcDesktop).noquote() << "requests are refused:" << BusyMessage();
    m_bSaidBusy = true;
    return false;
}

bool CShellOpenServer::Accept(Pending pending)
{
    // Kept also while a box or dialog is up: RunNext waits until it is gone.
    if (m_pending.size() >= kMaxPending)
        return RefuseBusy();
    m_bSaidBusy = false;
    m_pending.push_back(std::move(pending));
    // From the event loop, so that the caller has its answer first.
    QTimer::singleShot(0, this, &CShellOpenServer::RunNext);
    return true;
}

void CShellOpenServer::RunNext()
{
    if (m_bRunningRequest || m_pending.empty())
        return;
    if (!m_handler.IsMainWindowEnabled()) {
        // A box or dialog came up after the request was accepted (another
        // request's, or the user's): wait until it is gone.
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    const Pending next = std::move(m_pending.front());
    m_pending.pop_front();
    // The request may end the program, and this server with it.
    const QPointer<CShellOpenServer> alive(this);
    m_bRunningRequest = true;
    ++m_nCarriedOut;
    switch (next.kind) {
    case Pending::Kind::Open:
        m_handler.OnShellOpen(next.names, next.token);
        break;
    case Pending::Kind::Print:
        m_handler.OnShellPrint(next.path);
        break;
    case Pending::Kind::Activate:
        m_handler.OnActivate(next.token);
        break;
    }
    if (!alive)
        return;
    m_bRunningRequest = false;
    if (!m_pending.empty())
        QTimer::singleShot(0, this, &CShellOpenServer::RunNext);
}
