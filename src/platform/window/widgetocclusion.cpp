#include "platform/window/widgetocclusion.h"

#include "platform/window/occlusion.h"

#include <QWidget>

#include <vector>

namespace {

// What the children of one parent cover, bottom first, as read once for a
// snapshot: a child that covers nothing (hidden, a window of its own, no
// widget) has empty bounds and no mask.
struct Sibling
{
    const QObject* object;
    QRect bounds; // of what it covers, in the parent's coordinates
    QRegion mask; // in the parent's coordinates, when the child has one
};
struct Level
{
    const QWidget* parent;
    std::vector<Sibling> children;
    // Where the last child looked for was: views paint in the order their
    // windows were made, which is mostly their stacking order too.
    std::size_t next = 0;
};

// Parents with this many children or more are read once per snapshot: a
// view looks at the siblings above it at every paint.
constexpr int kSnapshotChildren = 8;

int g_nSnapshotDepth = 0;
// The levels read in this snapshot are the first g_nLevels; the others keep
// their storage for the next snapshot, so that a pass allocates nothing.
std::size_t g_nLevels = 0;
std::vector<Level>& SnapshotLevels()
{
    static std::vector<Level> levels;
    return levels;
}

Level* SnapshotOf(const QWidget* parent)
{
    if (g_nSnapshotDepth == 0 || parent->children().size() < kSnapshotChildren)
        return nullptr;
    std::vector<Level>& levels = SnapshotLevels();
    for (std::size_t i = 0; i < g_nLevels; ++i)
        if (levels[i].parent == parent)
            return &levels[i];
    if (g_nLevels == levels.size())
        levels.emplace_back();
    Level& level = levels[g_nLevels++];
    level.parent = parent;
    level.children.clear();
    level.next = 0;
    for (const QObject* o : parent->children()) {
        Sibling s{o, QRect(), QRegion()};
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible()) {
            const QRegion mask = w->mask();
            if (mask.isEmpty()) {
                s.bounds = w->geometry();
            } else {
                s.mask = mask.translated(w->pos());
                s.bounds = s.mask.boundingRect();
            }
        }
        level.children.push_back(std::move(s));
    }
    return &level;
}

// Calls cover(rect) for every rectangle that a widget stacked above child
// in its parent covers, in the parent's coordinates (a window's mask, its
// frame's rounded corners, is what it covers); stops when cover returns false.
template <class Cover> void ForEachCoverAbove(const QWidget* child, Cover&& cover)
{
    const QWidget* parent = child->parentWidget();
    if (Level* level = SnapshotOf(parent)) {
        const auto& children = level->children;
        const std::size_t n = children.size();
        std::size_t i = level->next < n ? level->next : 0, looked = 0;
        for (; looked < n && children[i].object != child; ++looked)
            i = i + 1 < n ? i + 1 : 0;
        if (looked == n)
            return;
        level->next = i + 1;
        // Only what meets the child can cover it: the others are passed by
        // here, with plain comparisons, as most of a tiled area's are.
        const QRect own = child->geometry();
        const int left = own.left(), top = own.top(), right = own.right(), bottom = own.bottom();
        for (++i; i < children.size(); ++i) {
            const Sibling& s = children[i];
            const QRect& b = s.bounds;
            if (b.left() > right || b.right() < left || b.top() > bottom || b.bottom() < top)
                continue;
            if (s.mask.isEmpty()) {
                if (!cover(s.bounds))
                    return;
                continue;
            }
            for (const QRect& m : s.mask)
                if (!cover(m))
                    return;
        }
        return;
    }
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

CWidgetSnapshot::CWidgetSnapshot()
{
    ++g_nSnapshotDepth;
}

CWidgetSnapshot::~CWidgetSnapshot()
{
    if (--g_nSnapshotDepth == 0)
        g_nLevels = 0;
}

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
