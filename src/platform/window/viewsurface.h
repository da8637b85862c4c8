#pragma once
// A view's retained surface: its pixels with their dirty-tile map, and an
// image over the same pixels for Qt. Where the display server can read
// memory itself, the pixels live in memory shared with it.

#include "platform/gdi/dc.h"

#include <QImage>

#include <memory>

class CMemorySurface;
class CSharedPixels;

class CViewSurface
{
public:
    CViewSurface();
    ~CViewSurface();
    CViewSurface(const CViewSurface&) = delete;
    CViewSurface& operator=(const CViewSurface&) = delete;

    // New pixels of width x height (nothing kept); false when the size was
    // already that. A surface whose memory cannot be had is empty.
    bool Resize(int width, int height);

    DeviceContextState& State();
    const DeviceContextState& State() const;
    int Width() const { return State().width; }
    int Height() const { return State().height; }
    // Null for an empty surface.
    const QImage& Image() const { return m_image; }
    // The shared memory under the pixels; null when they are the process's own.
    CSharedPixels* Shared() const { return m_pShared.get(); }

private:
    // Declared first, so that it outlives the surface over it.
    std::unique_ptr<CSharedPixels> m_pShared;
    std::unique_ptr<CMemorySurface> m_pPixels;
    QImage m_image;
};
