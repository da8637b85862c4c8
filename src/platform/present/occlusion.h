#pragma once
// What of a view can be seen through the windows stacked above it, from
// rectangles alone: the view's own rectangle and, level by level up to its
// top-level window, where the child sits in its parent, the parent's size,
// and what the windows stacked above the child there cover. Turning widgets
// into these rectangles is the caller's part.

#include <QRect>
#include <QRegion>

#include <cstddef>

class COcclusion
{
public:
    // Windows above the view looked at one by one at each level; past
    // this many the view counts as seen, without a closer look.
    static constexpr std::size_t kMaxCovers = 16;

    enum class Want {
        Hidden, // only whether all of the view is hidden; allocates nothing
        Region, // also what is left of it to see
    };

    COcclusion(const QSize& size, Want want);

    // Steps up one level: the child so far sits at pos in a parent of size.
    void Climb(const QPoint& pos, const QSize& parentSize);
    // A window stacked above the child at this level covers rect (in the
    // parent's coordinates).
    void Cover(const QRect& rect);
    // Whether more levels or covers can change the answer: for Hidden, once
    // it is known or too many covers were seen; for Region, once nothing is left.
    bool Settled() const
    {
        return m_want == Want::Hidden ? m_state != State::Open || m_bTooMany : m_visible.isEmpty();
    }

    // Nothing of the view can be seen: its ancestors cut all of it off, or
    // the covers of one level hide all that was left of it.
    bool Hidden();
    // What of the view is left to see, in its own coordinates (Want::Region).
    const QRegion& Visible() const { return m_visible; }

    // Whether the rectangles (at most kMaxCovers) cover all of r; allocates nothing.
    static bool RectsCover(const QRect& r, const QRect* rects, std::size_t n);

private:
    enum class State { Open, Hidden, Seen };
    void EndLevel();

    Want m_want;
    State m_state = State::Open;
    QRect m_rect;    // the view's part at this level, in the parent's coordinates
    QPoint m_offset; // the parent's origin in the view's coordinates
    QRegion m_visible;
    QRect m_covers[kMaxCovers];
    std::size_t m_nCovers = 0;
    bool m_bTooMany = false;
};
