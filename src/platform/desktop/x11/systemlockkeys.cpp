/*
 * Asks the X server whether a lock key's indicator is lit, looking it up by name, and answers
 * false when a step of the lookup fails.
 */
#include "platform/desktop/systemlockkeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// The X headers define names (None, Bool, Status) that clash with Qt's, so
// they come last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool SystemLockKeyState(UINT nIndicatorID)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const char* name = nIndicatorID == ID_INDICATOR_CAPS   ? "Caps Lock"
                       : nIndicatorID == ID_INDICATOR_NUM  ? "Num Lock"
                       : nIndicatorID == ID_INDICATOR_SCRL ? "Scroll Lock"
                                                           : nullptr;
    if (!name)
        return false;
    struct CachedAtom
    {
        Display* display = nullptr;
        Atom atom = 0;
    };
    static CachedAtom atoms[3];
    // The name check above lets only the three lock indicators through; the index also needs their
    // ids to follow one another from ID_INDICATOR_CAPS.
    CachedAtom& cached = atoms[nIndicatorID - ID_INDICATOR_CAPS];
    if (cached.display != display) {
        cached.display = display;
        // With True, a name the server doesn't know gives 0 instead of a new atom; that miss is
        // cached too.
        cached.atom = XInternAtom(display, name, True);
    }
    if (cached.atom == 0)
        return false;
    int state = 0;
    if (!XkbGetNamedIndicator(display, cached.atom, nullptr, &state, nullptr, nullptr))
        return false;
    return state != 0;
}
