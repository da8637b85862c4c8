#include "platform/present/x11/shmpixmap.h"

#include "platform/present/displayserver.h"
#include "platform/present/presentlog.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Xlib's names clash with Qt's: last.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

namespace {

// Once a process: each window would otherwise say the same.
void SayNoSharedMemory(const QByteArray& why, bool expected)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    if (expected)
        qCDebug(lcPresent, "no shared-memory copy (%s): windows are copied through Qt",
                why.constData());
    else
        qCWarning(lcPresent, "no shared-memory copy (%s): windows are copied through Qt, slower",
                  why.constData());
}

Display* XDisplay()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* XcbConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool g_bAttachFailed = false;

// The copies of all pixmaps since the last fence, and the fence: a request
// sent after them whose reply says the server has done every copy before it
// (it answers in order). The copies of one frame, one per view, are sent
// together behind one fence and one flush once all are made, or when a
// paint must wait for them first.
struct Fence
{
    std::uint64_t open = 1; // the batch copies join now
    bool openHasCopies = false;
    std::uint64_t asked = 0; // the batch the fence out is for; 0: none out
    unsigned int sequence = 0;
    std::uint64_t read = 0; // every batch up to this one is read
};
Fence g_fence;

void SendFence()
{
    if (!g_fence.openHasCopies)
        return;
    Display* d = XDisplay();
    xcb_connection_t* c = XcbConnection();
    if (!d || !c)
        return;
    XFlush(d);
    // An earlier fence's answer is not needed: this one's comes later.
    if (g_fence.asked)
        xcb_discard_reply(c, g_fence.sequence);
    g_fence.sequence = xcb_get_input_focus(c).sequence;
    g_fence.asked = g_fence.open++;
    g_fence.openHasCopies = false;
    xcb_flush(c);
}

void WaitForBatch(std::uint64_t batch)
{
    if (batch <= g_fence.read)
        return;
    if (batch == g_fence.open)
        SendFence();
    xcb_connection_t* c = XcbConnection();
    if (!c || !g_fence.asked)
        return;
    std::free(
        xcb_get_input_focus_reply(c, xcb_get_input_focus_cookie_t{g_fence.sequence}, nullptr));
    g_fence.read = g_fence.asked;
    g_fence.asked = 0;
}

int OnAttachError(Display*, XErrorEvent*)
{
    g_bAttachFailed = true;
    return 0;
}

} // namespace

CShmPixmap::~CShmPixmap()
{
    Release();
}

bool CShmPixmap::Available()
{
    static const bool available = [] {
        const char* off = CDisplayServer::NoSharedMemoryVariable();
        if (off && qEnvironmentVariableIsSet(off)) {
            SayNoSharedMemory(QByteArray(off) + " is set", true);
            return false;
        }
        Display* d = XDisplay();
        if (!d) {
            SayNoSharedMemory("not on an X11 display", true);
            return false;
        }
        int major = 0, minor = 0;
        Bool pixmaps = False;
        const bool ok = XShmQueryVersion(d, &major, &minor, &pixmaps) && pixmaps &&
                        XShmPixmapFormat(d) == ZPixmap && DefaultDepth(d, DefaultScreen(d)) == 24;
        if (!ok)
            SayNoSharedMemory("the X server offers no 24-bit shared-memory pixmaps", false);
        return ok;
    }();
    return available;
}

bool CShmPixmap::Create(int width, int height, std::size_t bytes)
{
    Release();
    if (!Available() || width <= 0 || height <= 0)
        return false;
    Display* d = XDisplay();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        SayNoSharedMemory(QByteArray("shmget: ") + std::strerror(errno), false);
        return false;
    }
    void* bits = shmat(id, nullptr, 0);
    if (bits == reinterpret_cast<void*>(-1)) {
        const int err = errno;
        shmctl(id, IPC_RMID, nullptr);
        SayNoSharedMemory(QByteArray("shmat: ") + std::strerror(err), false);
        return false;
    }
    XShmSegmentInfo info{};
    info.shmid = id;
    info.shmaddr = static_cast<char*>(bits);
    // The server needs write access for a pixmap on the segment.
    info.readOnly = False;
    // A server elsewhere cannot attach: its errors are caught, not fatal.
    XSync(d, False);
    g_bAttachFailed = false;
    auto* previous = XSetErrorHandler(OnAttachError);
    bool ok = XShmAttach(d, &info);
    XSync(d, False);
    ok = ok && !g_bAttachFailed;
    Pixmap pixmap = 0;
    GC gc = nullptr;
    if (ok) {
        pixmap = XShmCreatePixmap(d, DefaultRootWindow(d), info.shmaddr, &info, unsigned(width),
                                  unsigned(height), 24);
        XGCValues values{};
        values.graphics_exposures = False;
        gc = XCreateGC(d, pixmap, GCGraphicsExposures, &values);
        XSync(d, False);
        ok = !g_bAttachFailed && gc;
    }
    // Removed now: the segment goes when the last user detaches, even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (!ok) {
        if (gc)
            XFreeGC(d, gc);
        if (pixmap)
            XFreePixmap(d, pixmap);
        XShmDetach(d, &info);
        XSync(d, False);
        XSetErrorHandler(previous);
        shmdt(bits);
        SayNoSharedMemory("the X server cannot attach the segment", false);
        return false;
    }
    XSetErrorHandler(previous);
    m_pBits = bits;
    m_nShmId = id;
    m_nSegment = info.shmseg;
    m_nWidth = width;
    m_nHeight = height;
    m_nPixmap = pixmap;
    m_pGC = gc;
    return true;
}

void CShmPixmap::Release()
{
    if (!m_pBits)
        return;
    WaitUntilRead();
    if (Display* d = XDisplay()) {
        XFreeGC(d, static_cast<GC>(m_pGC));
        XFreePixmap(d, m_nPixmap);
        XShmSegmentInfo info{};
        info.shmseg = m_nSegment;
        info.shmid = m_nShmId;
        XShmDetach(d, &info);
        // The server must let go before the memory does.
        XSync(d, False);
    }
    shmdt(m_pBits);
    m_pBits = nullptr;
    m_pGC = nullptr;
    m_nPixmap = 0;
}

bool CShmPixmap::CopyTo(const QWidget* widget, const QRegion& region, int unit,
                        const QPoint& origin)
{
    if (!m_pBits || region.isEmpty())
        return m_pBits != nullptr;
    const QWindow* window = widget->window()->windowHandle();
    Display* d = XDisplay();
    if (!window || !window->handle() || !d)
        return false;
    thread_local std::vector<XRectangle> rects;
    rects.clear();
    for (const QRect& r : region)
        rects.push_back(XRectangle{short(r.x() * unit), short(r.y() * unit),
                                   (unsigned short)(r.width() * unit),
                                   (unsigned short)(r.height() * unit)});
    const auto target = Window(window->winId());
    GC gc = static_cast<GC>(m_pGC);
    XSetClipRectangles(d, gc, origin.x(), origin.y(), rects.data(), int(rects.size()), YXBanded);
    XCopyArea(d, m_nPixmap, target, gc, 0, 0, unsigned(m_nWidth), unsigned(m_nHeight), origin.x(),
              origin.y());
    // The server reads the pixels while it copies: they may be written
    // again once the fence behind this copy is answered.
    m_nBatch = g_fence.open;
    m_bReading = true;
    g_fence.openHasCopies = true;
    return true;
}

void CShmPixmap::SendCopies()
{
    SendFence();
}

void CShmPixmap::WaitUntilRead()
{
    if (!m_bReading)
        return;
    m_bReading = false;
    WaitForBatch(m_nBatch);
}
