// Built where the X libraries are not: a run under Wayland uses its own
// server, any other the portable one.
#include "platform/present/displayserver.h"
#include "platform/present/wayland/waylanddisplayserver.h"

std::unique_ptr<CDisplayServer> CreateNativeDisplayServer()
{
    return CWaylandDisplayServer::Create();
}
