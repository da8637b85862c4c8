// Built where no native display server is: every run uses the portable one.
#include "platform/window/displayserver.h"

std::unique_ptr<CDisplayServer> CreateNativeDisplayServer()
{
    return nullptr;
}
