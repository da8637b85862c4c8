// Built without the Wayland client library: whether a compositor can be
// reached is left to Qt.
#include "platform/present/startcheck.h"

CStartCheck::Reach CStartCheck::ReachWayland()
{
    return Reach::Unknown;
}
