#pragma once
// A surface's pixels in memory the display server reads itself: copying
// them to a window is a request to the server, not a write into Qt's copy
// of the window. Made by the display server that can share memory.

class QPoint;
class QRegion;
class QWidget;

class CSharedPixels
{
public:
    virtual ~CSharedPixels() = default;
    virtual void* Bits() const = 0;
    // Copies the rectangles of region (in squares of unit x unit device
    // pixels from the view's origin) to the native window of widget's top
    // level, the view's origin at origin there, a device pixel for each of
    // the memory's pixels; false when the server could not be asked.
    virtual bool CopyTo(const QWidget* widget, const QRegion& region, int unit,
                        const QPoint& origin) = 0;
    // Returns once the server has read the pixels the last CopyTo asked
    // for: until then, writing them could show parts of two frames at once.
    virtual void WaitUntilRead() = 0;
    // This copy of widget's changes goes through Qt instead (or nowhere, all
    // of it hidden): what the server shows of these pixels may fall behind.
    virtual void ShownByQt(const QWidget* widget) { (void)widget; }
    // Qt is about to show its copy of widget's window anew (widgets may have
    // moved, come or gone): what the server shows over it must follow.
    virtual void WindowChanging(const QWidget* widget) { (void)widget; }
    // Whether these pixels are on the screen and the frame last asked of the
    // server for them has not come yet (what the server has said so far is
    // taken in first).
    virtual bool FrameWaiting() { return false; }
    // How many of the frames asked for them have come.
    virtual unsigned long FramesCome() const { return 0; }
};
