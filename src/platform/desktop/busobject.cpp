/*
 * Answers the bus call in progress with the shell server's busy error.
 */
#include "platform/desktop/busobject.h"

#include "platform/desktop/shellopenserver.h"

void CBusObject::SendBusy()
{
    if (calledFromDBus())
        sendErrorReply(QLatin1String(CShellOpenServer::kBusyError),
                       CShellOpenServer::BusyMessage());
}
