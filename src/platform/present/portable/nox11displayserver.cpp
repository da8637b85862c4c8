// Built where the X libraries are not: no run talks to X through them.
#include "platform/present/displayserver.h"

std::unique_ptr<CDisplayServer> CreateX11DisplayServer()
{
    return nullptr;
}
