#pragma once
// Copies what a view's paints changed to the screen: the rectangles of its
// dirty tiles (or of coarser cells around them) or the whole view,
// whichever the copy costs measured here favour; through the display server's shared memory where
// the surface lives in it, through Qt's backing store otherwise.

#include "platform/gdi/tileregion.h"

#include <QRect>
#include <QRegion>

#include <vector>

class CCopyCosts;
class CPresentable;

class CSurfaceCopier
{
public:
    CSurfaceCopier();

    // The one copier of the program: copies are made one at a time.
    static CSurfaceCopier& Get();
    // The cost model copies choose by; null restores the measured one.
    void SetCosts(CCopyCosts* costs);

    // Copies the view's changes since its last copy. What a shared-memory
    // copy showed that Qt's copy of the window does not hold yet is added
    // to staleInStore; without it (no window to track), only Qt's path is used.
    void Copy(CPresentable* view, QRect* staleInStore);
    // The copies from now on belong to a new frame. At most one copy of a
    // frame is timed: timing waits for the server twice, and a frame of many
    // views would otherwise wait for it many times over.
    void NewFrame() { m_bTimedInFrame = false; }
    // Brings Qt's copy of the window up to date with staleInStore, before Qt
    // shows any of that copy itself, and clears it.
    static void SyncBackingStore(CPresentable* view, QRect& staleInStore);

private:
    // The list of dirty tiles, or of coarser cells where the measured costs
    // favour fewer rectangles over more pixels (never with finestFirst) or
    // the tiles' own list would not fit; incomplete only when not even the
    // coarsest fits. Clears the map.
    TileRegion BuildCheapest(DeviceContextState& state, bool finestFirst);
    QRegion Choose(CPresentable* view, const TileRegion& built, bool whole);
    bool CopyShared(CPresentable* view, const QRegion& changed, QRect* staleInStore);

    CCopyCosts* m_pCosts;
    bool m_bTimedInFrame = false;
    // Made once: copying a frame allocates nothing here.
    std::vector<TileRect> m_bands;
    std::vector<QRect> m_rects;
};
