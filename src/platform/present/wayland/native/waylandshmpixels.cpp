#include "platform/present/wayland/native/waylandshmpixels.h"

#include "platform/present/presentlog.h"
#include "platform/present/viewsurface.h"
#include "platform/present/widgetocclusion.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

// Three buffers: the compositor may hold the one shown and not yet have said
// it let go of the one before.
constexpr std::size_t kMaxBuffers = 3;

// The globals we bind ourselves, on a queue of our own so that their events
// never run inside Qt's.
struct Globals
{
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    bool xrgb = false;
};

void OnShmFormat(void* data, wl_shm*, uint32_t format)
{
    if (format == WL_SHM_FORMAT_XRGB8888)
        static_cast<Globals*>(data)->xrgb = true;
}
const wl_shm_listener kShmListener = {OnShmFormat};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version)
{
    auto* g = static_cast<Globals*>(data);
    if (!std::strcmp(interface, wl_compositor_interface.name) && version >= 4)
        g->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (!std::strcmp(interface, wl_subcompositor_interface.name))
        g->subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (!std::strcmp(interface, wl_shm_interface.name)) {
        g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        wl_shm_add_listener(g->shm, &kShmListener, g);
    }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

QPlatformNativeInterface* Native()
{
    return qGuiApp ? QGuiApplication::platformNativeInterface() : nullptr;
}

// Bound once per run; null members where the compositor lacks them.
Globals* TheGlobals()
{
    static Globals* globals = []() -> Globals* {
        QPlatformNativeInterface* native = Native();
        auto* display =
            native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                   : nullptr;
        if (!display)
            return nullptr;
        auto* g = new Globals;
        g->display = display;
        g->queue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), g->queue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(registry, &kRegistryListener, g);
        // Once for the globals, once for the formats of the shared memory.
        wl_display_roundtrip_queue(display, g->queue);
        wl_display_roundtrip_queue(display, g->queue);
        wl_registry_destroy(registry);
        return g;
    }();
    return globals;
}

// Takes in what the compositor said to us, without waiting for it.
void ReadOurEvents(Globals* g)
{
    while (wl_display_prepare_read_queue(g->display, g->queue) != 0)
        wl_display_dispatch_queue_pending(g->display, g->queue);
    wl_display_flush(g->display);
    pollfd fd{wl_display_get_fd(g->display), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0)
        wl_display_read_events(g->display);
    else
        wl_display_cancel_read(g->display);
    wl_display_dispatch_queue_pending(g->display, g->queue);
}

void OnBufferRelease(void* data, wl_buffer* buffer)
{
    static_cast<CWaylandShmPixels*>(data)->OnReleased(buffer);
}
const wl_buffer_listener kBufferListener = {OnBufferRelease};

void OnFrameDone(void* data, wl_callback*, uint32_t)
{
    static_cast<CWaylandShmPixels*>(data)->OnFrame();
}
const wl_callback_listener kFrameListener = {OnFrameDone};

wl_surface* QtSurfaceOf(const QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    QPlatformNativeInterface* native = Native();
    if (!window || !window->handle() || !native)
        return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
}

} // namespace

std::unique_ptr<CSharedPixels> CWaylandShmPixels::Create(int width, int height, std::size_t bytes)
{
    Globals* g = TheGlobals();
    if (!g || !g->compositor || !g->subcompositor || !g->shm || !g->xrgb) {
        static bool told = false;
        if (!told)
            qCInfo(lcPresent) << "the compositor offers no subsurfaces of opaque shared memory:"
                              << "views are shown through Qt's backing store";
        told = true;
        return nullptr;
    }
    if (width <= 0 || height <= 0 || bytes < std::size_t(width) * std::size_t(height) * 4)
        return nullptr;
    std::unique_ptr<CWaylandShmPixels> pixels(new CWaylandShmPixels(width, height, bytes));
    if (!pixels->m_pBits)
        return nullptr;
    return pixels;
}

CWaylandShmPixels::CWaylandShmPixels(int width, int height, std::size_t bytes)
    : m_nWidth(width), m_nHeight(height), m_nBytes(bytes)
{
    void* bits = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    m_pBits = bits == MAP_FAILED ? nullptr : bits;
    m_buffers.reserve(kMaxBuffers);
}

CWaylandShmPixels::~CWaylandShmPixels()
{
    DropSurface();
    for (Buffer& b : m_buffers) {
        wl_buffer_destroy(b.buffer);
        munmap(b.data, m_nBytes);
    }
    if (Globals* g = TheGlobals())
        wl_display_flush(g->display);
    if (m_pBits)
        munmap(m_pBits, m_nBytes);
}

void CWaylandShmPixels::OnFrame()
{
    wl_callback_destroy(m_pFrame);
    m_pFrame = nullptr;
    ++m_nFramesCome;
}

bool CWaylandShmPixels::FrameWaiting()
{
    if (!m_bShown)
        return false;
    // Asked at every tick of every view: what Qt's reading of the display
    // has queued for us is enough to tell a frame that came, and costs no
    // call into the kernel. A copy reads the display itself.
    Globals* g = TheGlobals();
    wl_display_dispatch_queue_pending(g->display, g->queue);
    return m_pFrame != nullptr;
}

void CWaylandShmPixels::OnReleased(wl_buffer* buffer)
{
    for (Buffer& b : m_buffers)
        if (b.buffer == buffer)
            b.busy = false;
}

bool CWaylandShmPixels::CopyTo(const QWidget* widget, const QRegion& region, int unit,
                               const QPoint& origin)
{
    if (!Usable(widget, unit)) {
        Hide(widget);
        return false;
    }
    Globals* g = TheGlobals();
    ReadOurEvents(g);
    if (!Attach(widget, origin))
        return false;
    if (region.isEmpty() && !m_bFresh)
        return true;
    Buffer* buffer = FreeBuffer();
    if (!buffer) {
        // The compositor holds them all: the next copy brings these changes.
        for (Buffer& b : m_buffers)
            b.stale |= region;
        m_skipped |= region;
        qCDebug(lcPresent) << "no buffer free for a view's copy: it waits for the next";
        return true;
    }
    if (m_bFresh)
        for (Buffer& b : m_buffers)
            b.stale = QRegion(0, 0, m_nWidth, m_nHeight);
    CopyInto(*buffer, region);
    for (Buffer& b : m_buffers)
        if (&b != buffer)
            b.stale |= region;
    wl_surface_attach(m_pSurface, buffer->buffer, 0, 0);
    Damage(m_bFresh ? QRegion(0, 0, m_nWidth, m_nHeight) : region | m_skipped);
    m_skipped = QRegion();
    // The compositor stops frames for a surface no one can see.
    if (!m_pFrame) {
        m_pFrame = wl_surface_frame(m_pSurface);
        wl_callback_add_listener(m_pFrame, &kFrameListener, this);
    }
    wl_surface_commit(m_pSurface);
    wl_display_flush(g->display);
    buffer->busy = true;
    m_bFresh = false;
    m_bShown = true;
    return true;
}

bool CWaylandShmPixels::Usable(const QWidget* widget, int unit) const
{
    if (unit != 1 || widget->devicePixelRatioF() != 1.0 || !widget->isVisible())
        return false;
    if (widget->width() != m_nWidth || widget->height() != m_nHeight)
        return false;
    return VisibleRegionOf(widget) == QRegion(widget->rect());
}

bool CWaylandShmPixels::Attach(const QWidget* widget, const QPoint& origin)
{
    wl_surface* parent = QtSurfaceOf(widget);
    if (!parent) {
        DropSurface();
        return false;
    }
    Globals* g = TheGlobals();
    if (parent != m_pParent || !m_pSurface) {
        DropSurface();
        m_pSurface = wl_compositor_create_surface(g->compositor);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_pSurface), g->queue);
        // Pointer and keys stay Qt's: the subsurface takes no input.
        wl_region* none = wl_compositor_create_region(g->compositor);
        wl_surface_set_input_region(m_pSurface, none);
        wl_region_destroy(none);
        wl_region* all = wl_compositor_create_region(g->compositor);
        wl_region_add(all, 0, 0, m_nWidth, m_nHeight);
        wl_surface_set_opaque_region(m_pSurface, all);
        wl_region_destroy(all);
        m_pSubsurface = wl_subcompositor_get_subsurface(g->subcompositor, m_pSurface, parent);
        wl_subsurface_set_desync(m_pSubsurface);
        m_pParent = parent;
        m_position = QPoint(INT_MIN, INT_MIN);
        m_bFresh = true;
    }
    if (Place(widget, origin)) {
        // A subsurface's place (and a new one's being there at all) takes
        // effect when its parent next commits: Qt does at its next flush.
        const_cast<QWidget*>(widget->window())->update(QRect(0, 0, 1, 1));
    }
    return true;
}

bool CWaylandShmPixels::Place(const QWidget* widget, const QPoint& origin)
{
    // The window's own decorations, drawn by Qt, lie around its widgets.
    const QMargins margins = widget->window()->windowHandle()->frameMargins();
    const QPoint at = origin + QPoint(margins.left(), margins.top());
    if (at == m_position)
        return false;
    m_position = at;
    wl_subsurface_set_position(m_pSubsurface, at.x(), at.y());
    return true;
}

void CWaylandShmPixels::WindowChanging(const QWidget* widget)
{
    if (!m_bShown)
        return;
    if (!Usable(widget, 1) || QtSurfaceOf(widget) != m_pParent) {
        Hide(widget);
        return;
    }
    // Qt's flush that follows commits the parent, and with it the new place.
    Place(widget, CViewSurface::DeviceOrigin(widget));
}

void CWaylandShmPixels::Hide(const QWidget* widget)
{
    // Changes Qt shows meanwhile pass the buffers by.
    m_bFresh = true;
    if (!m_bShown)
        return;
    // Made anew when next shown: its parent may be another surface by then.
    DropSurface();
    wl_display_flush(TheGlobals()->display);
    // What lay under the subsurface is Qt's to show again, whole.
    const_cast<QWidget*>(widget)->update();
}

void CWaylandShmPixels::DropSurface()
{
    if (m_pFrame)
        wl_callback_destroy(m_pFrame);
    m_pFrame = nullptr;
    if (m_pSubsurface)
        wl_subsurface_destroy(m_pSubsurface);
    if (m_pSurface)
        wl_surface_destroy(m_pSurface);
    m_pSubsurface = nullptr;
    m_pSurface = nullptr;
    m_pParent = nullptr;
    m_bShown = false;
    m_bFresh = true;
}

CWaylandShmPixels::Buffer* CWaylandShmPixels::FreeBuffer()
{
    for (Buffer& b : m_buffers)
        if (!b.busy)
            return &b;
    if (m_buffers.size() == kMaxBuffers)
        return nullptr;
    Globals* g = TheGlobals();
    const int fd = memfd_create("view-pixels", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* data = MAP_FAILED;
    if (ftruncate(fd, off_t(m_nBytes)) == 0)
        data = mmap(nullptr, m_nBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        qCInfo(lcPresent) << "no shared memory for a view's buffer";
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(g->shm, fd, int32_t(m_nBytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, m_nWidth, m_nHeight, m_nWidth * 4,
                                                  WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &kBufferListener, this);
    m_buffers.push_back({buffer, data, false, QRegion(0, 0, m_nWidth, m_nHeight)});
    return &m_buffers.back();
}

void CWaylandShmPixels::Damage(const QRegion& region)
{
    // One rectangle for each band of the region, from its first rectangle to
    // its last: a compositor pays more for each rectangle it composes than
    // for the pixels between those of a band, as bench/run_frames.sh shows.
    QRect band;
    auto damage = [&] {
        if (!band.isNull())
            wl_surface_damage_buffer(m_pSurface, band.x(), band.y(), band.width(), band.height());
    };
    for (const QRect& r : region) {
        if (!band.isNull() && r.top() == band.top() && r.height() == band.height()) {
            band = band.united(r);
            continue;
        }
        damage();
        band = r;
    }
    damage();
}

void CWaylandShmPixels::CopyInto(Buffer& buffer, const QRegion& region)
{
    const QRegion copy = buffer.stale | region;
    const std::size_t stride = std::size_t(m_nWidth) * 4;
    const auto* from = static_cast<const unsigned char*>(m_pBits);
    auto* to = static_cast<unsigned char*>(buffer.data);
    const QRect bounds(0, 0, m_nWidth, m_nHeight);
    for (const QRect& r : copy) {
        const QRect c = r & bounds;
        for (int y = c.top(); y <= c.bottom(); ++y) {
            const std::size_t at = std::size_t(y) * stride + std::size_t(c.left()) * 4;
            std::memcpy(to + at, from + at, std::size_t(c.width()) * 4);
        }
    }
    buffer.stale = QRegion();
}
