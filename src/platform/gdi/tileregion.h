#pragma once
// The dirty-tile map of a surface as a list of rectangles in the banded form
// that region code takes without checking: sorted by top, then left; every
// rectangle of a band has the band's top and height; rectangles of a band
// neither overlap nor touch. Consecutive tile rows with the same runs share
// one band. No Qt here: the list goes into a buffer the caller owns, so that
// building it allocates nothing.

#include "platform/gdi/dc.h"

#include <cstddef>

struct TileRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

// What one build wrote into the caller's buffer.
struct TileRegion
{
    std::size_t count = 0; // rectangles written
    long long area = 0;    // pixels they cover
    // False when the buffer could not hold the list; count and area then
    // describe only its beginning.
    bool complete = true;
};

// The list of cells of 2^coarse x 2^coarse tiles that hold a dirty tile:
// fewer rectangles than the tiles' own list, over more pixels. The map is
// only read. Rectangles end at the surface's edge as below.
TileRegion BuildCoarseTileRegion(const DeviceContextState& state, int coarse, TileRect* rects,
                                 std::size_t capacity);
// Marks every tile of state clean.
void ClearDirtyTiles(DeviceContextState& state);

// Reads and clears the dirty tiles of state, writing at most capacity
// rectangles to rects. Rectangles end at the surface's edge, so the last
// column and row of tiles may give narrower or lower ones. A surface
// without a map gives nothing.
TileRegion BuildTileRegion(DeviceContextState& state, TileRect* rects, std::size_t capacity);
