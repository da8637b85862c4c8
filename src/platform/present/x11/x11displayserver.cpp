/*
 * Talks to the X server over the xcb connection that Qt already holds; without one, its requests
 * are skipped and its queries answer null or false. Pixels to share come from a shared-memory
 * pixmap, whose copies are gathered and sent behind one fence when the caller says the frame's
 * copies are made. Visibility events travel from Qt's native event filter to the watch list, which
 * matches them by window id. An activation token is kept in Qt's startup id until an empty token
 * ends it, so the two calls work as a pair.
 */
#include "platform/present/x11/x11displayserver.h"

#include "platform/present/x11/shmpixmap.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QtGui/private/qtx11extras_p.h>
#include <xcb/xcb.h>

namespace {

// Borrowed from Qt, so callers must not disconnect it.
xcb_connection_t* XcbConnection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // Costs a round trip. The false argument has the server create a missing atom, so
    // XCB_ATOM_NONE comes back only when the request itself fails.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The startup-notification message that ends the desktop's busy cursor or
// launch feedback for id: a NUL-terminated text to the root window, in
// client messages of 20 bytes each.
void SendStartupRemove(xcb_connection_t* c, const QByteArray& id)
{
    const xcb_atom_t begin = Atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(c, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray message = QByteArrayLiteral("remove: ID=") + id;
    // The ending NUL is sent too. An id of 10 characters makes 11 + 10 + 1 = 22 bytes: one message
    // of 20 and one of 2, the rest of it zeros from the initialiser.
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + sent,
                    size_t(std::min<qsizetype>(20, length - sent)));
        xcb_send_event(c, false, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

// The X server tells whether a window is fully obscured only to clients that
// ask; Qt does not, so this filter hands it on.
class CVisibilityFilter : public QAbstractNativeEventFilter
{
public:
    explicit CVisibilityFilter(CX11DisplayServer* server) : m_pServer(server) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, so it is masked off before the types
        // are compared.
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        // A partly covered window is reported as not obscured.
        m_pServer->OnVisibility(visibility->window,
                                visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
        // Never claims the event, so Qt still handles it.
        return false;
    }

private:
    CX11DisplayServer* m_pServer;
};

} // namespace

std::unique_ptr<CDisplayServer> CreateX11DisplayServer()
{
    if (!XcbConnection())
        return nullptr;
    return std::make_unique<CX11DisplayServer>();
}

std::unique_ptr<CSharedPixels> CX11DisplayServer::SharePixels(int width, int height,
                                                              std::size_t bytes)
{
    auto pixmap = std::make_unique<CShmPixmap>();
    if (!pixmap->Create(width, height, bytes))
        return nullptr;
    return pixmap;
}

bool CX11DisplayServer::WaitForServer()
{
    xcb_connection_t* c = XcbConnection();
    if (!c)
        return false;
    // The focus is not used: the server works through a connection's requests in order, so this
    // reply comes after those sent before it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

void CX11DisplayServer::CopiesMade()
{
    CShmPixmap::SendCopies();
}

void CX11DisplayServer::WatchObscured(QWindow* window, std::function<void(bool)> onObscured)
{
    xcb_connection_t* c = XcbConnection();
    if (!c)
        return;
    // Made once and kept: Qt holds it until the application goes.
    static CVisibilityFilter* filter = nullptr;
    if (!filter) {
        filter = new CVisibilityFilter(this);
        qGuiApp->installNativeEventFilter(filter);
    }
    // Keeps one watch per window: a second call replaces the first callback.
    Unwatch(window);
    m_watches.push_back({window, std::move(onObscured)});
    const auto id = xcb_window_t(window->winId());
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes)
        return;
    // Setting the mask replaces this client's whole selection on the window, so the events Qt
    // already asked for must be carried over.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

// The server goes on sending visibility events for the window; they then match no watch.
void CX11DisplayServer::Unwatch(QWindow* window)
{
    m_watches.erase(std::remove_if(m_watches.begin(), m_watches.end(),
                                   [&](const Watch& w) { return w.window == window; }),
                    m_watches.end());
}

bool CX11DisplayServer::HasKeyboard(const QWindow* window)
{
    xcb_connection_t* c = XcbConnection();
    // Checked before winId(), which would otherwise create the native window.
    if (!c || !window || !window->handle())
        return false;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // Focus on a child X window does not count.
    const bool has = reply && reply->focus == xcb_window_t(window->winId());
    std::free(reply);
    return has;
}

void CX11DisplayServer::OnVisibility(unsigned long window, bool obscured)
{
    // A watch may go while another is told; walk by index.
    for (std::size_t i = 0; i < m_watches.size(); ++i) {
        QWindow* w = m_watches[i].window;
        // Windows without a platform window are passed over, as winId() would create one.
        if (w->handle() && xcb_window_t(w->winId()) == window)
            m_watches[i].onObscured(obscured);
    }
}

void CX11DisplayServer::SetActivationToken(const QByteArray& token)
{
    xcb_connection_t* c = XcbConnection();
    if (!c)
        return;
    if (!token.isEmpty()) {
        const qsizetype at = token.lastIndexOf("_TIME");
        bool ok = false;
        // For "a_TIME123" at is 1 and the time 123; anything but digits after the mark leaves ok
        // false. Across the wrap, time 5 against an app time of 4294967290 differs by 11, so it
        // counts as later.
        const quint32 time = at >= 0 ? token.mid(at + 5).toUInt(&ok) : 0;
        // X times wrap around: later means less than half the range ahead.
        if (ok && time != 0 && qint32(time - QX11Info::appTime()) > 0)
            QX11Info::setAppTime(time);
        QX11Info::setNextStartupId(token);
        m_bStartupIdSet = true;
        return;
    }
    // Leaves alone a startup id that was not set here.
    if (!m_bStartupIdSet)
        return;
    m_bStartupIdSet = false;
    // Qt ends the notification only when it shows a window; one that was
    // up already leaves it to us.
    const QByteArray left = QX11Info::nextStartupId();
    if (!left.isEmpty()) {
        SendStartupRemove(c, left);
        // Cleared so that the next window shown does not carry an id already ended.
        QX11Info::setNextStartupId(QByteArray());
    }
}
