/*
 * Turns the map of dirty tiles into a short list of pixel rectangles. The map is read in rows of
 * cells, each cell being one tile or a square block of them, and neighbouring dirty cells in a row
 * form a run. A row with the same runs as the row just above extends those rectangles downwards
 * instead of adding new ones. BuildCoarseTileRegion leaves the marks alone, so it can be called
 * again with another cell size; BuildTileRegion uses single tiles and clears the marks afterwards.
 */
#include "platform/gdi/tileregion.h"

#include <algorithm>

namespace {

// The state holds no row count, so it is worked out here with the same rounding up that sized the
// map.
std::ptrdiff_t TileRows(const DeviceContextState& state)
{
    return (state.height + (std::ptrdiff_t(1) << state.tileShift) - 1) >> state.tileShift;
}

// One row of cells of 2^coarse x 2^coarse tiles: a cell is dirty when any
// of its tiles is.
class CellRow
{
public:
    CellRow(const DeviceContextState& state, std::ptrdiff_t row, int coarse)
        : m_tiles(state.dirtyTiles), m_columns(state.tileColumns), m_coarse(coarse)
    {
        const std::ptrdiff_t tileRows = TileRows(state);
        m_first = row << coarse;
        // The last cell row may hold fewer tile rows: with 7 tile rows and coarse 2, row 1 covers
        // tile rows 4 to 6.
        m_last = std::min(tileRows, (row + 1) << coarse);
        m_cells = (m_columns + (std::ptrdiff_t(1) << coarse) - 1) >> coarse;
    }
    std::ptrdiff_t Cells() const { return m_cells; }
    bool Dirty(std::ptrdiff_t cell) const
    {
        const std::ptrdiff_t begin = cell << m_coarse;
        const std::ptrdiff_t end = std::min(m_columns, (cell + 1) << m_coarse);
        for (std::ptrdiff_t ty = m_first; ty < m_last; ++ty) {
            const std::uint16_t* row = m_tiles + ty * m_columns;
            for (std::ptrdiff_t tx = begin; tx < end; ++tx)
                if (row[tx])
                    return true;
        }
        return false;
    }

private:
    const std::uint16_t* m_tiles;
    std::ptrdiff_t m_columns, m_first = 0, m_last = 0, m_cells = 0;
    int m_coarse;
};

// Finds the next run of dirty cells at or after *column; false when none is left.
bool NextRun(const CellRow& row, std::ptrdiff_t& column, std::ptrdiff_t& start)
{
    const std::ptrdiff_t columns = row.Cells();
    while (column < columns && !row.Dirty(column))
        ++column;
    if (column == columns)
        return false;
    start = column;
    while (column < columns && row.Dirty(column))
        ++column;
    return true;
}

// Whether the runs of row are those the band's rectangles were made from. A
// rectangle cut at the surface's edge still ends in the cell its run ended in.
bool SameRuns(const CellRow& row, int shift, const TileRect* band, std::size_t bandCount)
{
    const int cell = 1 << shift;
    std::size_t k = 0;
    std::ptrdiff_t column = 0, start = 0;
    while (NextRun(row, column, start)) {
        // The count is tested first so that band[k] is never read past the band. Rounding the
        // right edge up undoes the cut: at width 100 and shift 4, a run of cells 5 and 6 gives x
        // 80 and width 20, and (100 + 15) >> 4 is 7, the run's end.
        if (k == bandCount || band[k].x != int(start << shift) ||
            (band[k].x + band[k].width + cell - 1) >> shift != int(column))
            return false;
        ++k;
    }
    // A band with rectangles left over has a run that this row lacks.
    return k == bandCount;
}

} // namespace

TileRegion BuildCoarseTileRegion(const DeviceContextState& state, int coarse, TileRect* rects,
                                 std::size_t capacity)
{
    TileRegion out;
    if (!state.dirtyTiles || state.tileColumns <= 0 || state.width <= 0 || state.height <= 0)
        return out;
    const int shift = int(state.tileShift) + coarse;
    const int cell = 1 << shift;
    const std::ptrdiff_t rows = (state.height + cell - 1) >> shift;
    std::size_t bandBegin = 0;
    std::ptrdiff_t bandLastRow = -2; // no band yet: no row follows it
    for (std::ptrdiff_t cy = 0; cy < rows; ++cy) {
        const CellRow row(state, cy, coarse);
        const int top = int(cy << shift);
        const int height = int(std::min<std::ptrdiff_t>(cell, state.height - top));
        // Only a band that ended in the row directly above can grow. A clean row leaves
        // bandLastRow behind, so equal runs below a gap start new rectangles.
        if (bandLastRow == cy - 1 &&
            SameRuns(row, shift, rects + bandBegin, out.count - bandBegin)) {
            // The band grows down by this row.
            for (std::size_t k = bandBegin; k < out.count; ++k) {
                rects[k].height += height;
                out.area += (long long)rects[k].width * height;
            }
            bandLastRow = cy;
            continue;
        }
        const std::size_t rowBegin = out.count;
        std::ptrdiff_t column = 0, start = 0;
        while (NextRun(row, column, start)) {
            if (out.count == capacity) {
                // The rectangles stored so far remain valid, but they and the area cover only part
                // of the dirty cells.
                out.complete = false;
                return out;
            }
            const int x = int(start << shift);
            // The last column and row are cut to the surface, so no rectangle reaches beyond its
            // pixels.
            const int width = int(std::min<std::ptrdiff_t>(column << shift, state.width) - x);
            rects[out.count++] = TileRect{x, top, width, height};
            out.area += (long long)width * height;
        }
        if (out.count != rowBegin) {
            bandBegin = rowBegin;
            bandLastRow = cy;
        }
    }
    return out;
}

void ClearDirtyTiles(DeviceContextState& state)
{
    if (!state.dirtyTiles || state.tileColumns <= 0 || state.height <= 0)
        return;
    std::fill_n(state.dirtyTiles, TileRows(state) * state.tileColumns, 0);
}

TileRegion BuildTileRegion(DeviceContextState& state, TileRect* rects, std::size_t capacity)
{
    const TileRegion out = BuildCoarseTileRegion(state, 0, rects, capacity);
    // The marks go even when the rectangles ran out, so after an incomplete result the map can no
    // longer tell what was left out.
    ClearDirtyTiles(state);
    return out;
}
