/*
 * Relays the desktop's Activate and Open calls to the server object and drops the platform data
 * that comes with them. The server is held by reference, so it must outlive the adaptor.
 */
#include "platform/desktop/applicationadaptor.h"

#include "platform/desktop/shellrequests.h"

CApplicationAdaptor::CApplicationAdaptor(QObject* object, IShellRequests& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CApplicationAdaptor::Activate(const QVariantMap& platform_data)
{
    Q_UNUSED(platform_data);
    m_server.Activate();
}

void CApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platform_data)
{
    Q_UNUSED(platform_data);
    // The URIs go on as received, neither decoded nor checked here.
    m_server.Open(uris);
}

void CApplicationAdaptor::ActivateAction(const QString& action_name, const QVariantList& parameter,
                                         const QVariantMap& platform_data)
{
    // The program offers no actions; the call is answered and ignored.
    Q_UNUSED(action_name);
    Q_UNUSED(parameter);
    Q_UNUSED(platform_data);
}
