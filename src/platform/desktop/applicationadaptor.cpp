/*
 * Forwards D-Bus launcher calls to the request server. Activate and Open hand over their arguments
 * unchanged, and a false result becomes an error reply sent through the parent object.
 */
#include "platform/desktop/applicationadaptor.h"

#include "platform/desktop/busobject.h"
#include "platform/desktop/shellrequests.h"

CApplicationAdaptor::CApplicationAdaptor(CBusObject* object, IShellRequests& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CApplicationAdaptor::Activate(const QVariantMap& platform_data)
{
    // The cast holds because the constructor takes only a CBusObject as parent; giving the adaptor
    // another parent would break it.
    if (!m_server.Activate(platform_data))
        static_cast<CBusObject*>(parent())->SendBusy();
}

void CApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platform_data)
{
    if (!m_server.Open(uris, platform_data))
        static_cast<CBusObject*>(parent())->SendBusy();
}

void CApplicationAdaptor::ActivateAction(const QString& action_name, const QVariantList& parameter,
                                         const QVariantMap& platform_data)
{
    // The program offers no actions; the call is answered and ignored.
    Q_UNUSED(action_name);
    Q_UNUSED(parameter);
    Q_UNUSED(platform_data);
}
