// Built without the Wayland client library or Qt's platform headers: views
// under Wayland go through Qt's backing store.
#include "platform/present/wayland/waylanddisplayserver.h"

#include "platform/present/presentlog.h"
#include "platform/present/sharedpixels.h"

std::unique_ptr<CSharedPixels> CreateWaylandShmPixels(int, int, std::size_t)
{
    static bool said = false;
    if (!said) {
        said = true;
        qCInfo(lcPresent) << "built without Wayland subsurfaces: views are copied through"
                          << "Qt's backing store";
    }
    return nullptr;
}
