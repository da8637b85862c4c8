// Built with the Wayland client library: views under Wayland may have
// subsurfaces of their own.
#include "platform/present/wayland/native/waylandshmpixels.h"
#include "platform/present/wayland/waylanddisplayserver.h"

std::unique_ptr<CSharedPixels> CreateWaylandShmPixels(int width, int height, std::size_t bytes)
{
    return CWaylandShmPixels::Create(width, height, bytes);
}
