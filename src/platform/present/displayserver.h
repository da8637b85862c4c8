#pragma once
// What the frame path needs of the display server beyond Qt: memory it can
// read a surface from, a round trip to time a copy by, word of windows that
// other windows hide completely, and which window has the keyboard. The
// portable server offers none of these and views reach the screen through
// Qt's backing store; a native one (X11 with MIT-SHM, or Wayland) is chosen
// by the platform the run is on.

#include <cstddef>
#include <functional>
#include <memory>

class CSharedPixels;
class QByteArray;
class QWindow;

class CDisplayServer
{
public:
    // The server this run talks to, made on first use.
    static CDisplayServer& Get();
    // The server that views use from now on instead (surfaces made later
    // take their memory from it); null returns to the run's own.
    static void Replace(CDisplayServer* server);
    // The environment variable that, when set, keeps views off the shared
    // memory of the X server (they copy through Qt's backing store): named
    // by the program before its first window, none by default. The name
    // must live as long as the run (a literal).
    static void SetNoSharedMemoryVariable(const char* name);
    static const char* NoSharedMemoryVariable();

    virtual ~CDisplayServer() = default;

    // Memory of bytes for a width x height surface that the server copies
    // from itself; null where it cannot have it.
    virtual std::unique_ptr<CSharedPixels> SharePixels(int width, int height,
                                                       std::size_t bytes) = 0;
    // Waits until the server has done what it was sent, so that a copy's
    // time includes the server's part; false where that cannot be had.
    virtual bool WaitForServer() = 0;
    // The copies of a frame from shared memory are all made: they go on to
    // the server together.
    virtual void CopiesMade() {}
    // Whether a window's update request is only a short timer here, so that
    // a frame that is due may be copied at once.
    virtual bool CopiesWhenDue() const = 0;
    // Whether the frames a window asks for stop while no one can see it, so
    // that a window without them for a few refresh periods counts as unseen
    // (the compositor says nothing else of it).
    virtual bool FramesShowSight() const { return false; }
    // Whether the server can show shared memory in which a view writes each
    // of its surface pixels as a block of device pixels (scales of 2 and up).
    virtual bool ShowsBlocks() const { return true; }
    // Tells onObscured whenever the window becomes fully obscured by other
    // windows or stops being so, until Unwatch; nothing where the server
    // does not say.
    virtual void WatchObscured(QWindow* window, std::function<void(bool)> onObscured) = 0;
    virtual void Unwatch(QWindow* window) = 0;
    // Whether a screen's available area leaves out what the desktop keeps
    // for itself (panels, docks); where not, only the compositor knows
    // where a window fits.
    virtual bool KnowsWorkArea() const { return true; }
    // Whether a window shows where the program puts it on the screen (not
    // where the compositor places every window itself).
    virtual bool PlacesWindows() const { return true; }
    // Whether the server gives the keyboard to the window now, as the server
    // itself says; false where it does not say.
    virtual bool HasKeyboard(const QWindow*) { return false; }
    // The desktop's token for raising the program at a request (a startup
    // notification id on X11, an xdg-activation token on Wayland; checked
    // already): the next show or activation of a window uses it. Empty ends
    // it again, and what no show took is given back to the desktop. Where the
    // server takes none, says so once and the window is raised without it.
    virtual void SetActivationToken(const QByteArray& token);
};

// The X11 server of this run when Qt talks to X, otherwise null; always
// null where the build has no X libraries (x11/ or portable/, chosen by
// src/CMakeLists.txt).
std::unique_ptr<CDisplayServer> CreateX11DisplayServer();
