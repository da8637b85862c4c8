#pragma once
// The X11 display server: surfaces in MIT-SHM pixmaps where the server
// takes them, a round trip to time copies by, VisibilityNotify for windows
// that others hide completely, and update requests that are only timers.
// Made by CreateX11DisplayServer (displayserver.h) when Qt talks to X.

#include "platform/present/displayserver.h"

#include <utility>
#include <vector>

class CX11DisplayServer : public CDisplayServer
{
public:
    std::unique_ptr<CSharedPixels> SharePixels(int width, int height, std::size_t bytes) override;
    bool WaitForServer() override;
    void CopiesMade() override;
    bool CopiesWhenDue() const override { return true; }
    void WatchObscured(QWindow* window, std::function<void(bool)> onObscured) override;
    void Unwatch(QWindow* window) override;
    bool HasKeyboard(const QWindow* window) override;
    // Qt puts the startup id on the program's windows and ends the desktop's
    // startup notification when it next shows a window; the time of the
    // user's action in the id ("..._TIME<n>") dates the activation request,
    // so that the window manager does not take it for focus stealing.
    void SetActivationToken(const QByteArray& token) override;

    // A VisibilityNotify for the native window id.
    void OnVisibility(unsigned long window, bool obscured);

private:
    struct Watch
    {
        QWindow* window;
        std::function<void(bool)> onObscured;
    };
    std::vector<Watch> m_watches;
    bool m_bStartupIdSet = false;
};
