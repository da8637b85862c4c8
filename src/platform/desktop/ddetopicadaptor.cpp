#include "platform/desktop/ddetopicadaptor.h"

#include "platform/desktop/shellopenserver.h"

CDdeTopicAdaptor::CDdeTopicAdaptor(QObject* object, CShellOpenServer& server)
    : QDBusAbstractAdaptor(object), m_server(server)
{
}

void CDdeTopicAdaptor::Execute(const QString& request)
{
    m_server.Execute(request);
}
