// Built with the Wayland client library: the check connects as Qt's plugin
// would, to WAYLAND_DISPLAY (default "wayland-0").
#include "platform/present/startcheck.h"

#include <QtGlobal>

#include <wayland-client.h>

CStartCheck::Reach CStartCheck::ReachWayland()
{
    // A socket handed over in WAYLAND_SOCKET can be connected only once, and
    // that is Qt's to do.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET"))
        return Reach::Unknown;
    // Without a runtime folder a relative name names no socket; the library
    // would only print an error line of its own.
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (!name.startsWith('/') && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return Reach::Unreached;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return Reach::Unreached;
    wl_display_disconnect(display);
    return Reach::Reached;
}
