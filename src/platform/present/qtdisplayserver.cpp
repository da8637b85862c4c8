#include "platform/present/qtdisplayserver.h"

// The portable server is the fallback of every run, so the choice is made
// beside it: X11, then Wayland, by the platform Qt runs on (one build
// serves both), then the portable server.

#include "platform/present/presentlog.h"
#include "platform/present/wayland/waylanddisplayserver.h"

#include <QByteArray>

namespace {
CDisplayServer* g_pReplacement = nullptr;
const char* g_pszNoSharedMemory = nullptr;
} // namespace

void CDisplayServer::SetActivationToken(const QByteArray& token)
{
    static bool s_bSaid = false;
    if (token.isEmpty() || s_bSaid)
        return;
    s_bSaid = true;
    qCInfo(lcPresent) << "this display server takes no activation token: windows are raised "
                         "without the desktop's";
}

void CDisplayServer::Replace(CDisplayServer* server)
{
    g_pReplacement = server;
}

void CDisplayServer::SetNoSharedMemoryVariable(const char* name)
{
    g_pszNoSharedMemory = name;
}

const char* CDisplayServer::NoSharedMemoryVariable()
{
    return g_pszNoSharedMemory;
}

CDisplayServer& CDisplayServer::Get()
{
    if (g_pReplacement)
        return *g_pReplacement;
    static const std::unique_ptr<CDisplayServer> server = []() -> std::unique_ptr<CDisplayServer> {
        if (auto x11 = CreateX11DisplayServer())
            return x11;
        if (auto wayland = CWaylandDisplayServer::Create())
            return wayland;
        return std::make_unique<CQtDisplayServer>();
    }();
    return *server;
}
