// Built with the Wayland client library: views under Wayland may have
// subsurfaces of their own.
#include "platform/window/wayland/native/waylandshmpixels.h"
#include "platform/window/wayland/waylanddisplayserver.h"

std::unique_ptr<CSharedPixels> CreateWaylandShmPixels(int width, int height, std::size_t bytes)
{
    return CWaylandShmPixels::Create(width, height, bytes);
}
