/*
 * Passes each request string from the bus unchanged to the IShellRequests object held by
 * reference.
 */
#include "platform/desktop/ddetopicadaptor.h"

#include "platform/desktop/shellrequests.h"

CDdeTopicAdaptor::CDdeTopicAdaptor(QObject* object, IShellRequests& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CDdeTopicAdaptor::Execute(const QString& request)
{
    m_server.Execute(request);
}
