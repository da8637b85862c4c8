/*
 * Works out whether a rectangle stays visible while the caller climbs from it through its parents.
 * Cover takes rectangles lying over it, in the current level's coordinates; Climb settles those
 * first, then moves the rectangle into the parent and clips it there. These steps change the state
 * only while it is Open, so the first verdict stands. With Want::Region the part still visible is
 * tracked as well.
 */
#include "platform/present/occlusion.h"

#include <algorithm>

COcclusion::COcclusion(const QSize& size, Want want) : m_want(want), m_rect(QPoint(0, 0), size)
{
    if (want == Want::Region)
        m_visible = QRegion(m_rect);
}

void COcclusion::Climb(const QPoint& pos, const QSize& parentSize)
{
    EndLevel();
    const QRect parent(QPoint(0, 0), parentSize);
    if (m_want == Want::Region) {
        // The region stays in its starting coordinates and the parent is shifted back instead:
        // climbs by (10, 5) and (20, 0) move m_offset by (-30, -5).
        m_offset -= pos;
        m_visible &= parent.translated(m_offset);
    }
    if (m_state != State::Open)
        return;
    m_rect.translate(pos);
    m_rect &= parent;
    if (m_rect.isEmpty())
        m_state = State::Hidden;
}

void COcclusion::Cover(const QRect& rect)
{
    if (m_want == Want::Region) {
        const QRect r = rect.translated(m_offset);
        if (r.intersects(m_visible.boundingRect()))
            m_visible -= r;
    }
    if (m_state != State::Open || !rect.intersects(m_rect))
        return;
    if (m_nCovers == kMaxCovers)
        m_bTooMany = true;
    else
        m_covers[m_nCovers++] = rect;
}

void COcclusion::EndLevel()
{
    if (m_state == State::Open) {
        if (m_bTooMany)
            m_state = State::Seen; // too many to tell cheaply: count it as seen
        else if (m_nCovers && RectsCover(m_rect, m_covers, m_nCovers))
            m_state = State::Hidden;
    }
    // Covers are in this level's coordinates, so none may carry over to the next.
    m_nCovers = 0;
    m_bTooMany = false;
}

bool COcclusion::Hidden()
{
    // Settles the covers reported since the last Climb, which would otherwise not count.
    EndLevel();
    return m_state == State::Hidden;
}

bool COcclusion::RectsCover(const QRect& r, const QRect* rects, std::size_t n)
{
    // The grid below has room for the edges of kMaxCovers rectangles.
    Q_ASSERT(n <= kMaxCovers);
    // The cells of the grid the rectangles' edges make are tested one by one.
    for (std::size_t i = 0; i < n; ++i)
        if (rects[i].contains(r))
            return true;
    int xs[2 * kMaxCovers + 2], ys[2 * kMaxCovers + 2];
    std::size_t nx = 0, ny = 0;
    xs[nx++] = r.left();
    // right() is the last pixel inside, so the edge lies one past it: left 0 and width 10 give 0
    // and 10.
    xs[nx++] = r.right() + 1;
    ys[ny++] = r.top();
    ys[ny++] = r.bottom() + 1;
    for (std::size_t i = 0; i < n && i < kMaxCovers; ++i) {
        const QRect c = rects[i] & r;
        if (c.isEmpty())
            continue;
        xs[nx++] = c.left();
        xs[nx++] = c.right() + 1;
        ys[ny++] = c.top();
        ys[ny++] = c.bottom() + 1;
    }
    std::sort(xs, xs + nx);
    std::sort(ys, ys + ny);
    for (std::size_t iy = 0; iy + 1 < ny; ++iy) {
        if (ys[iy] == ys[iy + 1])
            continue;
        for (std::size_t ix = 0; ix + 1 < nx; ++ix) {
            if (xs[ix] == xs[ix + 1])
                continue;
            // No clipped edge runs through a cell, so its top-left pixel answers for all of it.
            const QPoint cell(xs[ix], ys[iy]);
            bool covered = false;
            for (std::size_t i = 0; i < n && !covered; ++i)
                covered = rects[i].contains(cell);
            if (!covered)
                return false;
        }
    }
    return true;
}
