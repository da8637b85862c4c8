#pragma once
// The copy of a shared pixmap to a window scaled up by a whole number, done
// by the X server (XRender, nearest pixel): one request, clipped to the
// rectangles that changed.

#include <X11/Xlib.h>

// Whether the server can scale copies.
bool CanCopyScaled(Display* d);
// A picture over the pixmap (24 bits) that reads it scaled up by block;
// 0 when that cannot be had. Freed by FreeScaledSource.
unsigned long MakeScaledSource(Display* d, Pixmap pixmap, int block);
void FreeScaledSource(Display* d, unsigned long source);
// Copies width x height device pixels of the scaled source to the window at
// (x, y), only inside the rectangles (relative to (x, y)).
bool CopyScaled(Display* d, unsigned long source, Window window, XRectangle* rects, int count,
                int x, int y, unsigned width, unsigned height);
