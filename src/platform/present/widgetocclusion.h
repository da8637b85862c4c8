#pragma once
// The rectangles of the widgets stacked above a view's widget, at every
// level up to its window, handed to COcclusion. Painting and the copy to
// the screen both go by this one rule.

class QRegion;
class QWidget;

// While one lives, what the children of a parent with many cover, and the
// answers below, are found once and kept until a widget moves, comes, goes
// or changes its stacking or visibility: for passes of paints, so that each
// view does not look at all its siblings again at every paint.
class CWidgetSnapshot
{
public:
    CWidgetSnapshot();
    ~CWidgetSnapshot();
    CWidgetSnapshot(const CWidgetSnapshot&) = delete;
    CWidgetSnapshot& operator=(const CWidgetSnapshot&) = delete;
};

// Whether widget is hidden or minimised, or one of its parents is.
bool IsHiddenOrMinimised(const QWidget* widget);
// Whether the widgets stacked above hide all of widget.
bool IsHiddenByWidgetsAbove(const QWidget* widget);
// What of widget they leave to see, in widget's coordinates.
QRegion VisibleRegionOf(const QWidget* widget);
