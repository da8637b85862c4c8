#include "platform/window/x11/scaledcopy.h"

#include <X11/extensions/Xrender.h>

#include <unordered_map>

namespace {

// The picture format of a window, asked of the server once per window.
XRenderPictFormat* WindowFormat(Display* d, Window window)
{
    static std::unordered_map<Window, XRenderPictFormat*> formats;
    const auto it = formats.find(window);
    if (it != formats.end())
        return it->second;
    XWindowAttributes attributes{};
    XRenderPictFormat* format = nullptr;
    if (XGetWindowAttributes(d, window, &attributes))
        format = XRenderFindVisualFormat(d, attributes.visual);
    formats.emplace(window, format);
    return format;
}

} // namespace

bool CanCopyScaled(Display* d)
{
    static const bool can = [d] {
        int event = 0, error = 0;
        return XRenderQueryExtension(d, &event, &error) != 0;
    }();
    return can;
}

unsigned long MakeScaledSource(Display* d, Pixmap pixmap, int block)
{
    XRenderPictFormat* format = XRenderFindStandardFormat(d, PictStandardRGB24);
    if (!CanCopyScaled(d) || !format || block < 1)
        return 0;
    const Picture source = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
    // Destination pixel (i + 0.5) reads source (i + 0.5) / block: pixel
    // i / block, exactly, for a whole block.
    XTransform scale{};
    scale.matrix[0][0] = XDoubleToFixed(1.0 / block);
    scale.matrix[1][1] = XDoubleToFixed(1.0 / block);
    scale.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(d, source, &scale);
    XRenderSetPictureFilter(d, source, FilterNearest, nullptr, 0);
    return source;
}

void FreeScaledSource(Display* d, unsigned long source)
{
    if (source)
        XRenderFreePicture(d, source);
}

bool CopyScaled(Display* d, unsigned long source, Window window, XRectangle* rects, int count,
                int x, int y, unsigned width, unsigned height)
{
    XRenderPictFormat* format = WindowFormat(d, window);
    if (!source || !format)
        return false;
    // Made for this copy: the window may go before the next one, and with
    // it any picture over it.
    const Picture target = XRenderCreatePicture(d, window, format, 0, nullptr);
    XRenderSetPictureClipRectangles(d, target, x, y, rects, count);
    XRenderComposite(d, PictOpSrc, source, None, target, 0, 0, 0, 0, x, y, width, height);
    XRenderFreePicture(d, target);
    return true;
}
