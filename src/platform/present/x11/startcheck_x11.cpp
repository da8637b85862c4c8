// Built where the X libraries are: the check connects as Qt's xcb plugin would.
#include "platform/present/startcheck.h"

#include <xcb/xcb.h>

CStartCheck::Reach CStartCheck::ReachX11(const QByteArray& displayName)
{
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    const bool reached = connection && xcb_connection_has_error(connection) == 0;
    // A failed connection is an error object that must be freed all the same.
    if (connection)
        xcb_disconnect(connection);
    return reached ? Reach::Reached : Reach::Unreached;
}
