// Built without the X libraries: whether an X display can be reached is left
// to Qt.
#include "platform/present/startcheck.h"

CStartCheck::Reach CStartCheck::ReachX11(const QByteArray&)
{
    return Reach::Unknown;
}
