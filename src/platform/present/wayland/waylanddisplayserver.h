#pragma once
// The Wayland display server: views on subsurfaces of their own buffers
// where it can (see CWaylandShmPixels), no round trip that would time the
// compositor's part, no word of windows covered by others (the compositor
// gives none), but frames paced by its frame callbacks, which stop for a
// window no one can see.

#include "platform/present/displayserver.h"

// A view's pixels on a subsurface of its own where this build has the
// Wayland client library, otherwise null.
std::unique_ptr<CSharedPixels> CreateWaylandShmPixels(int width, int height, std::size_t bytes);

class CWaylandDisplayServer : public CDisplayServer
{
public:
    // The server of this run when Qt talks to a Wayland compositor, otherwise null.
    static std::unique_ptr<CDisplayServer> Create();

    std::unique_ptr<CSharedPixels> SharePixels(int width, int height, std::size_t bytes) override;
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    bool FramesShowSight() const override { return true; }
    // A view's subsurface is one to one with its pixels.
    bool ShowsBlocks() const override { return false; }
    // Wayland tells a client nothing of the compositor's panels.
    bool KnowsWorkArea() const override { return false; }
    bool PlacesWindows() const override { return false; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}
    // Qt's Wayland plugin has no call that takes a token for a window that
    // is up already; it reads XDG_ACTIVATION_TOKEN at a window's next
    // activation request (and then clears it), so the token goes there.
    void SetActivationToken(const QByteArray& token) override;
};
