/*
 * Passes each Execute request string unchanged to the request server, and has the parent object
 * report busy when it is refused.
 */
#include "platform/desktop/ddetopicadaptor.h"

#include "platform/desktop/busobject.h"
#include "platform/desktop/shellrequests.h"

CDdeTopicAdaptor::CDdeTopicAdaptor(CBusObject* object, IShellRequests& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CDdeTopicAdaptor::Execute(const QString& request)
{
    if (!m_server.Execute(request))
        static_cast<CBusObject*>(parent())->SendBusy();
}
