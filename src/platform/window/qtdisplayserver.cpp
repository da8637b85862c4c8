#include "platform/window/qtdisplayserver.h"

// The portable server is the fallback of every run, so the choice is made
// beside it.

namespace {
CDisplayServer* g_pReplacement = nullptr;
}

void CDisplayServer::Replace(CDisplayServer* server)
{
    g_pReplacement = server;
}

CDisplayServer& CDisplayServer::Get()
{
    if (g_pReplacement)
        return *g_pReplacement;
    static const std::unique_ptr<CDisplayServer> server = []() -> std::unique_ptr<CDisplayServer> {
        if (auto native = CreateNativeDisplayServer())
            return native;
        return std::make_unique<CQtDisplayServer>();
    }();
    return *server;
}
