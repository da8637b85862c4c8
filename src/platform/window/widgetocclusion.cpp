#include "platform/window/widgetocclusion.h"

#include "platform/window/occlusion.h"

#include <QWidget>

namespace {

// Calls cover(rect) for every rectangle that a widget stacked above child
// in its parent covers, in the parent's coordinates (a window's mask, its
// frame's rounded corners, is what it covers); stops when cover returns false.
template <class Cover> void ForEachCoverAbove(const QWidget* child, Cover&& cover)
{
    const QWidget* parent = child->parentWidget();
    bool above = false;
    for (const QObject* o : parent->children()) {
        if (o == child) {
            above = true;
            continue;
        }
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!above || !w || w->isWindow() || !w->isVisible())
            continue;
        const QRegion mask = w->mask();
        if (mask.isEmpty()) {
            if (!cover(w->geometry()))
                return;
            continue;
        }
        for (const QRect& m : mask)
            if (!cover(m.translated(w->pos())))
                return;
    }
}

void Walk(const QWidget* widget, COcclusion& occlusion)
{
    for (const QWidget* child = widget; !child->isWindow() && !occlusion.Settled();) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            break;
        occlusion.Climb(child->pos(), parent->size());
        ForEachCoverAbove(child, [&](const QRect& c) {
            occlusion.Cover(c);
            return !occlusion.Settled();
        });
        child = parent;
    }
}

} // namespace

bool IsHiddenByWidgetsAbove(const QWidget* widget)
{
    COcclusion occlusion(widget->size(), COcclusion::Want::Hidden);
    Walk(widget, occlusion);
    return occlusion.Hidden();
}

QRegion VisibleRegionOf(const QWidget* widget)
{
    COcclusion occlusion(widget->size(), COcclusion::Want::Region);
    Walk(widget, occlusion);
    return occlusion.Visible();
}
