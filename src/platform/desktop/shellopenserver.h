#pragma once
// Shell open requests over the D-Bus session bus, which only the same user
// can reach. The well-known name is the application id; at the path made
// from it the object answers org.freedesktop.Application, and below it the
// object "system" takes the request strings of the file type's entries
// through Execute. Without a session bus the program simply goes on.

#include "platform/desktop/fileuri.h"
#include "platform/desktop/shellopenhandler.h"
#include "platform/desktop/shellrequests.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <vector>

class CShellOpenServer : public QObject, public IShellRequests
{
    Q_OBJECT
public:
    struct Request
    {
        enum Kind { None, Open, Print, PrintTo };
        Kind kind = None;
        QString path;
        QString printer;
        QString driver;
        QString port;
    };

    // One of [open("%1")], [print("%1")] or [printto("%1","%2","%3","%4")],
    // exactly at the start; the command ends at the first ")] and anything
    // after it is ignored. Everything else is a request of kind None.
    static Request ParseRequest(const QString& request);
    // Dots become slashes and '-' becomes '_': "a.b-c" -> "/a/b_c".
    static QString ObjectPathForAppId(const QString& appId);
    static QString TopicPathForAppId(const QString& appId);

    explicit CShellOpenServer(IShellOpenHandler& handler, QObject* parent = nullptr);
    ~CShellOpenServer() override;

    // Serves on the session bus; false when there is none or the name is
    // taken by another instance, which zelvi.desktop says in one line.
    bool Start(const QString& appId);
    bool Start(const QString& appId, const QDBusConnection& connection);
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // Whether the last Start found the name held by another process.
    bool IsNameHeldElsewhere() const { return m_bNameHeldElsewhere; }
    // The program runs only to serve requests ("/dde"): without the name it
    // has nothing to do, and the line about it says the program ends.
    void SetServesOnly(bool bServesOnly) { m_bServesOnly = bServesOnly; }

    // What the bus objects do (see IShellRequests).
    bool Execute(const QString& request) override;
    bool Open(const QStringList& uris, const QVariantMap& platformData) override;
    bool Activate(const QVariantMap& platformData) override;

    // Requests accepted and not yet carried out.
    size_t GetPendingCount() const { return m_pending.size(); }
    // Requests carried out since the server started.
    size_t GetCarriedOutCount() const { return m_nCarriedOut; }
    // How many may wait at once; a request past them is refused as busy.
    static constexpr size_t kMaxPending = 32;
    // The error name and text a caller gets then.
    static const char* const kBusyError;
    static QString BusyMessage();

    // The desktop's activation token of a request ("activation-token", or
    // else "desktop-startup-id"): printable ASCII without spaces, quotes or
    // backslashes, at most kMaxTokenLength long. Anything else is not used,
    // which zelvi.desktop says in one line; empty when there is none.
    static QByteArray ActivationToken(const QVariantMap& platformData);
    static constexpr qsizetype kMaxTokenLength = 255;

private:
    struct Pending
    {
        enum class Kind { Open, Print, Activate };
        Kind kind;
        QString path;                      // Print
        std::vector<CShellOpenName> names; // Open
        QByteArray token;
    };
    bool Accept(Pending pending);
    // Says once that the queue is full; false.
    bool RefuseBusy();
    // Says why the name or an object could not be had.
    void LogStartFailure();
    // Carries out the oldest request when nothing else is in the way: never
    // inside another request (its message box runs a nested event loop) and
    // never while a box or dialog is up.
    void RunNext();

    IShellOpenHandler& m_handler;
    std::deque<Pending> m_pending;
    bool m_bRunningRequest = false;
    bool m_bSaidBusy = false;
    size_t m_nCarriedOut = 0;
    // Looks again later while a box or dialog holds the queue up.
    QTimer m_retry;
    QDBusConnection m_connection;
    QObject* m_pAppObject = nullptr;
    QObject* m_pTopicObject = nullptr;
    QString m_strAppId;
    bool m_bRunning = false;
    bool m_bNameHeldElsewhere = false;
    bool m_bServesOnly = false;
};
