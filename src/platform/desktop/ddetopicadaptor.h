#pragma once
// The bus interface of the "system" topic: Execute takes one request string.

#include <QDBusAbstractAdaptor>
#include <QString>

class CBusObject;
class IShellRequests;

class CDdeTopicAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.zelvi.Dde")
public:
    // A request the program cannot keep (too many wait) is answered with
    // an error the caller can show, through object.
    CDdeTopicAdaptor(CBusObject* object, IShellRequests& server);

public Q_SLOTS:
    void Execute(const QString& request);

private:
    IShellRequests& m_server;
};
