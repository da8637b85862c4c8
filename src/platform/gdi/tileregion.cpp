#include "platform/gdi/tileregion.h"

#include <algorithm>

namespace {

constexpr int kTileShift = DeviceContextState::kTileShift;
constexpr int kTile = 1 << kTileShift;

// Finds the next run of dirty tiles at or after *column; false when none is left.
bool NextRun(const std::uint16_t* row, std::ptrdiff_t columns, std::ptrdiff_t& column,
             std::ptrdiff_t& start)
{
    while (column < columns && !row[column])
        ++column;
    if (column == columns)
        return false;
    start = column;
    while (column < columns && row[column])
        ++column;
    return true;
}

// Whether the runs of row are those the band's rectangles were made from. A
// rectangle cut at the surface's edge still ends in the tile its run ended in.
bool SameRuns(const std::uint16_t* row, std::ptrdiff_t columns, const TileRect* band,
              std::size_t bandCount)
{
    std::size_t k = 0;
    std::ptrdiff_t column = 0, start = 0;
    while (NextRun(row, columns, column, start)) {
        if (k == bandCount || band[k].x != int(start << kTileShift) ||
            (band[k].x + band[k].width + kTile - 1) >> kTileShift != int(column))
            return false;
        ++k;
    }
    return k == bandCount;
}

} // namespace

TileRegion BuildTileRegion(DeviceContextState& state, TileRect* rects, std::size_t capacity)
{
    TileRegion out;
    std::uint16_t* const tiles = state.dirtyTiles;
    const std::ptrdiff_t columns = state.tileColumns;
    if (!tiles || columns <= 0 || state.width <= 0 || state.height <= 0)
        return out;
    const std::ptrdiff_t rows = (state.height + kTile - 1) >> kTileShift;
    std::size_t bandBegin = 0;
    std::ptrdiff_t bandLastRow = -2; // no band yet: no row follows it
    for (std::ptrdiff_t ty = 0; ty < rows; ++ty) {
        std::uint16_t* const row = tiles + ty * columns;
        const int top = int(ty << kTileShift);
        const int height = int(std::min<std::ptrdiff_t>(kTile, state.height - top));
        if (bandLastRow == ty - 1 &&
            SameRuns(row, columns, rects + bandBegin, out.count - bandBegin)) {
            // The band grows down by this row.
            for (std::size_t k = bandBegin; k < out.count; ++k) {
                rects[k].height += height;
                out.area += (long long)rects[k].width * height;
            }
            std::fill_n(row, columns, 0);
            bandLastRow = ty;
            continue;
        }
        const std::size_t rowBegin = out.count;
        std::ptrdiff_t column = 0, start = 0;
        while (NextRun(row, columns, column, start)) {
            if (out.count == capacity) {
                out.complete = false;
                std::fill(row, tiles + rows * columns, 0);
                return out;
            }
            const int x = int(start << kTileShift);
            const int width = int(std::min<std::ptrdiff_t>(column << kTileShift, state.width) - x);
            rects[out.count++] = TileRect{x, top, width, height};
            out.area += (long long)width * height;
        }
        std::fill_n(row, columns, 0);
        if (out.count != rowBegin) {
            bandBegin = rowBegin;
            bandLastRow = ty;
        }
    }
    return out;
}
