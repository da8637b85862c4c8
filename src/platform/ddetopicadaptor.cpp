/*
 * Passes each request string that arrives over D-Bus unchanged to the server object's Execute.
 */
#include "platform/ddetopicadaptor.h"

#include "platform/shellopenserver.h"

CDdeTopicAdaptor::CDdeTopicAdaptor(QObject* object, CShellOpenServer& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CDdeTopicAdaptor::Execute(const QString& request)
{
    m_server.Execute(request);
}
