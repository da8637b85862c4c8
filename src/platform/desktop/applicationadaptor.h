#pragma once
// org.freedesktop.Application, through which launchers and file managers
// start (with D-Bus activation) or reach a running program.

#include <QDBusAbstractAdaptor>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class CBusObject;
class IShellRequests;

class CApplicationAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // A request the program cannot keep (too many wait) is answered with
    // an error the caller can show, through object.
    CApplicationAdaptor(CBusObject* object, IShellRequests& server);

public Q_SLOTS:
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    void ActivateAction(const QString& action_name, const QVariantList& parameter,
                        const QVariantMap& platform_data);

private:
    IShellRequests& m_server;
};
