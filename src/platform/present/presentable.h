#pragma once
// What the presenter sees of a view: the widget it shows on, the surface it
// copies from, and one call with the presenter's word on whether anything
// of the view can be seen. The presenter reaches views through this alone.

class CViewSurface;
class QWidget;

class CPresentable
{
public:
    // Null once the view's widget is gone.
    virtual QWidget* GetPresentWidget() const = 0;
    // What the view shows, and the tiles it wrote since the last copy.
    virtual CViewSurface& GetPresentSurface() = 0;
    // Seen again: paint what is pending. Unseen: keep it pending, and let
    // the view's timers tick slowly, as their ticks would only mark again.
    virtual void OnSeen(bool seen) = 0;

protected:
    ~CPresentable() = default;
};
