#pragma once
// Hears how frames went: each paint of a view and each copy of one to the
// screen. One observer at a time (a benchmark, a test's record); none by
// default.

class CPresentable;
class QRegion;

class CFrameObserver
{
public:
    static CFrameObserver* Get() { return s_pObserver; }
    // Null stops the telling.
    static void Set(CFrameObserver* observer) { s_pObserver = observer; }

    // A paint ran, erasing first or not.
    virtual void OnPainted(const CPresentable* view, bool erased) = 0;
    // The copy of a frame handed region to the screen: the whole view, or
    // the rectangles the paints wrote; empty when nothing had changed.
    virtual void OnPresented(const CPresentable* view, const QRegion& region, bool whole) = 0;
    // The view is going away.
    virtual void OnGone(const CPresentable* view) = 0;

protected:
    ~CFrameObserver() = default;

private:
    static inline CFrameObserver* s_pObserver = nullptr;
};
