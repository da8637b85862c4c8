#pragma once
// The Wayland display server: no memory shared with the compositor beyond
// Qt's own buffers, no word of windows covered by others (the compositor
// gives none), but frames paced by its frame callbacks, which stop for a
// window no one can see.

#include "platform/window/displayserver.h"

class CWaylandDisplayServer : public CDisplayServer
{
public:
    // The server of this run when Qt talks to a Wayland compositor, otherwise null.
    static std::unique_ptr<CDisplayServer> Create();

    std::unique_ptr<CSharedPixels> SharePixels(int, int, std::size_t) override;
    bool WaitForServer() override { return false; }
    bool CopiesWhenDue() const override { return false; }
    bool FramesShowSight() const override { return true; }
    void WatchObscured(QWindow*, std::function<void(bool)>) override {}
    void Unwatch(QWindow*) override {}
};
