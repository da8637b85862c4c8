#include "platform/present/wayland/waylanddisplayserver.h"

#include "platform/present/presentlog.h"
#include "platform/present/sharedpixels.h"

#include <QGuiApplication>

std::unique_ptr<CDisplayServer> CWaylandDisplayServer::Create()
{
    if (!qGuiApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    qCDebug(lcPresent) << "Wayland: views reach the screen through subsurfaces or Qt's backing"
                       << "store; a window without frames for a while counts as unseen";
    return std::make_unique<CWaylandDisplayServer>();
}

std::unique_ptr<CSharedPixels> CWaylandDisplayServer::SharePixels(int width, int height,
                                                                  std::size_t bytes)
{
    return CreateWaylandShmPixels(width, height, bytes);
}

void CWaylandDisplayServer::SetActivationToken(const QByteArray& token)
{
    // An unused one must not raise a window at some later request, nor
    // reach the programs the user starts from here.
    if (token.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
    else
        qputenv("XDG_ACTIVATION_TOKEN", token);
}
