/*
 * Makes the display server once, on first use, and falls back to the portable Qt one when no
 * native server can be had.
 */
#include "platform/window/displayserver.h"

#include "platform/window/qtdisplayserver.h"

CDisplayServer& CDisplayServer::Get()
{
    static const std::unique_ptr<CDisplayServer> server = []() -> std::unique_ptr<CDisplayServer> {
        if (auto native = CreateNativeDisplayServer())
            return native;
        return std::make_unique<CQtDisplayServer>();
    }();
    return *server;
}
