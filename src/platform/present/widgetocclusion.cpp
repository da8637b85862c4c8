#include "platform/present/widgetocclusion.h"

#include "platform/present/occlusion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// What the children of one parent cover, bottom first, as read once for a
// snapshot: a child that covers nothing (hidden, a window of its own, no
// widget) has empty bounds and no mask.
struct Sibling
{
    const QObject* object; // compared, never used: it may be gone
    QRect bounds;          // of what it covers, in the parent's coordinates
    QRegion mask;          // in the parent's coordinates, when the child has one
    // The siblings above that meet this child, once it was looked for.
    std::vector<std::uint32_t> meets;
    bool meetsKnown = false;
};
struct Level
{
    const QWidget* parent;
    std::vector<Sibling> children;
    // Where the last child looked for was: views paint in the order their
    // windows were made, which is mostly their stacking order too.
    std::size_t next = 0;
};

// Parents with this many children or more are read once and kept while no
// widget moves, comes, goes, changes its stacking or its visibility: a view
// looks at the siblings above it at every paint.
constexpr int kSnapshotChildren = 8;

// Counts every change of where widgets are and what they cover.
class LayoutChanges : public QObject
{
public:
    static LayoutChanges& Get()
    {
        static QPointer<LayoutChanges> changes;
        if (!changes) {
            changes = new LayoutChanges;
            changes->setParent(QCoreApplication::instance());
            if (QCoreApplication* app = QCoreApplication::instance())
                app->installEventFilter(changes);
        }
        return *changes;
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::ParentChange:
        case QEvent::WindowStateChange:
        case QEvent::StyleChange:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }
    std::uint64_t count = 1;
};

int g_nSnapshotDepth = 0;
// The levels read are the first g_nLevels, as of g_nReadAt changes; the
// others keep their storage for the next reading, so that a pass allocates
// nothing.
std::size_t g_nLevels = 0;
std::uint64_t g_nReadAt = 0;
std::vector<Level>& SnapshotLevels()
{
    static std::vector<Level> levels;
    return levels;
}

Level* SnapshotOf(const QWidget* parent)
{
    if (g_nSnapshotDepth == 0 || parent->children().size() < kSnapshotChildren)
        return nullptr;
    const std::uint64_t changes = LayoutChanges::Get().count;
    if (changes != g_nReadAt) {
        g_nReadAt = changes;
        g_nLevels = 0;
    }
    std::vector<Level>& levels = SnapshotLevels();
    for (std::size_t i = 0; i < g_nLevels; ++i)
        if (levels[i].parent == parent)
            return &levels[i];
    if (g_nLevels == levels.size())
        levels.emplace_back();
    Level& level = levels[g_nLevels++];
    level.parent = parent;
    level.next = 0;
    const QObjectList& children = parent->children();
    level.children.resize(std::size_t(children.size()));
    for (qsizetype i = 0; i < children.size(); ++i) {
        Sibling& s = level.children[std::size_t(i)];
        s.object = children[i];
        s.bounds = QRect();
        s.mask = QRegion();
        s.meets.clear();
        s.meetsKnown = false;
        const auto* w = qobject_cast<const QWidget*>(children[i]);
        if (w && !w->isWindow() && w->isVisible()) {
            const QRegion mask = w->mask();
            if (mask.isEmpty()) {
                s.bounds = w->geometry();
            } else {
                s.mask = mask.translated(w->pos());
                s.bounds = s.mask.boundingRect();
            }
        }
    }
    return &level;
}

bool Meet(const QRect& a, const QRect& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.left() <= b.right() && b.left() <= a.right() &&
           a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Calls cover(rect) for every rectangle that a widget stacked above child
// in its parent covers, in the parent's coordinates (a window's mask, its
// frame's rounded corners, is what it covers); stops when cover returns false.
template <class Cover> void ForEachCoverAbove(const QWidget* child, Cover&& cover)
{
    const QWidget* parent = child->parentWidget();
    if (Level* level = SnapshotOf(parent)) {
        auto& children = level->children;
        const std::size_t n = children.size();
        std::size_t i = level->next < n ? level->next : 0, looked = 0;
        for (; looked < n && children[i].object != child; ++looked)
            i = i + 1 < n ? i + 1 : 0;
        if (looked == n)
            return;
        level->next = i + 1;
        // Only what meets the child can cover it: in a tiled area, few.
        Sibling& own = children[i];
        if (!own.meetsKnown) {
            own.meetsKnown = true;
            const QRect at = child->geometry();
            for (std::size_t j = i + 1; j < n; ++j)
                if (Meet(children[j].bounds, at))
                    own.meets.push_back(std::uint32_t(j));
        }
        for (const std::uint32_t j : own.meets) {
            const Sibling& s = children[j];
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
    --g_nSnapshotDepth;
}

namespace {

// The answers found during snapshots, for as long as nothing changes.
struct Answers
{
    std::uint64_t at = 0;
    std::unordered_map<const QWidget*, bool> away; // hidden or minimised
    std::unordered_map<const QWidget*, bool> hidden;
    std::unordered_map<const QWidget*, QRegion> visible;
};

// Null outside a snapshot.
Answers* CurrentAnswers()
{
    if (g_nSnapshotDepth == 0)
        return nullptr;
    static Answers answers;
    const std::uint64_t changes = LayoutChanges::Get().count;
    if (answers.at != changes) {
        answers.at = changes;
        answers.away.clear();
        answers.hidden.clear();
        answers.visible.clear();
    }
    return &answers;
}

} // namespace

namespace {

// What find(widget) says, found once a snapshot while nothing changes.
template <class Value, class Find>
Value Remembered(std::unordered_map<const QWidget*, Value> Answers::*kept, const QWidget* widget,
                 Find&& find)
{
    Answers* answers = CurrentAnswers();
    if (!answers)
        return find(widget);
    auto& map = answers->*kept;
    const auto it = map.find(widget);
    if (it != map.end())
        return it->second;
    return map.emplace(widget, find(widget)).first->second;
}

} // namespace

bool IsHiddenOrMinimised(const QWidget* widget)
{
    return Remembered(&Answers::away, widget, [](const QWidget* w) {
        bool away = !w->isVisible();
        for (const QWidget* p = w; p && !away; p = p->parentWidget())
            away = p->isMinimized();
        return away;
    });
}

bool IsHiddenByWidgetsAbove(const QWidget* widget)
{
    return Remembered(&Answers::hidden, widget, [](const QWidget* w) {
        COcclusion occlusion(w->size(), COcclusion::Want::Hidden);
        Walk(w, occlusion);
        return occlusion.Hidden();
    });
}

QRegion VisibleRegionOf(const QWidget* widget)
{
    return Remembered(&Answers::visible, widget, [](const QWidget* w) {
        COcclusion occlusion(w->size(), COcclusion::Want::Region);
        Walk(w, occlusion);
        return occlusion.Visible();
    });
}
