#pragma once
// A view's pixels shown on a Wayland subsurface of its window, from buffers
// of our own: each copy writes only what changed since that buffer was last
// shown, and damages only the bands of rectangles of the copy. Qt's backing store
// copies its whole buffer into the next one at every frame the compositor
// still holds the last; this leaves that to Qt's own repaints alone.
//
// Used only while all of the view can be seen at a scale of 1: a subsurface
// lies above everything Qt draws in the window, so a widget over the view
// (another child window, a floating bar) hands the view back to Qt.

#include "platform/present/sharedpixels.h"

#include <QPoint>
#include <QRegion>

#include <cstddef>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_callback;
struct wl_subsurface;
struct wl_surface;

class CWaylandShmPixels : public CSharedPixels
{
public:
    // Null where the compositor offers no shared memory or subsurfaces.
    static std::unique_ptr<CSharedPixels> Create(int width, int height, std::size_t bytes);
    ~CWaylandShmPixels() override;

    void* Bits() const override { return m_pBits; }
    bool CopyTo(const QWidget* widget, const QRegion& region, int unit,
                const QPoint& origin) override;
    // The compositor reads our buffers, never these pixels.
    void WaitUntilRead() override {}
    void ShownByQt(const QWidget* widget) override { Hide(widget); }
    void WindowChanging(const QWidget* widget) override;
    bool FrameWaiting() override;
    unsigned long FramesCome() const override { return m_nFramesCome; }

    // For the listeners of buffers and frames.
    void OnReleased(wl_buffer* buffer);
    void OnFrame();

private:
    struct Buffer
    {
        wl_buffer* buffer = nullptr;
        void* data = nullptr;
        bool busy = false;
        // What of the view it lacks.
        QRegion stale;
    };

    CWaylandShmPixels(int width, int height, std::size_t bytes);
    bool Usable(const QWidget* widget, int unit) const;
    bool Attach(const QWidget* widget, const QPoint& origin);
    // Places the subsurface at the view's origin; true when it moved.
    bool Place(const QWidget* widget, const QPoint& origin);
    void Hide(const QWidget* widget);
    void DropSurface();
    Buffer* FreeBuffer();
    void CopyInto(Buffer& buffer, const QRegion& region);
    void Damage(const QRegion& region);

    int m_nWidth, m_nHeight;
    std::size_t m_nBytes;
    void* m_pBits = nullptr;
    std::vector<Buffer> m_buffers;
    wl_surface* m_pParent = nullptr;
    wl_surface* m_pSurface = nullptr;
    wl_subsurface* m_pSubsurface = nullptr;
    QPoint m_position;
    wl_callback* m_pFrame = nullptr;
    // Changes of copies that found no free buffer, for the next to damage.
    QRegion m_skipped;
    unsigned long m_nFramesCome = 0;
    bool m_bShown = false;
    bool m_bFresh = true;
};
