// Built without the Wayland client library or Qt's platform headers: views
// under Wayland go through Qt's backing store.
#include "platform/window/wayland/waylanddisplayserver.h"

#include "platform/window/sharedpixels.h"

std::unique_ptr<CSharedPixels> CreateWaylandShmPixels(int, int, std::size_t)
{
    return nullptr;
}
