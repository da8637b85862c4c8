// The presenter reaches a view only through CPresentable: a stand-in that is
// no CView is paced, copied and told whether it is seen like any view.
#include "platform/window/copycosts.h"
#include "platform/window/presentable.h"
#include "platform/window/surfacecopier.h"
#include "platform/window/viewpresenter.h"
#include "platform/window/viewsurface.h"
#include "support/framerecorder.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The side of a tile in pixels, taken from the surface's own shift so that the expected regions
// follow if the tile size changes.
constexpr int kTile = 1 << DeviceContextState::kTileShift;

// Supplies just what the presenter asks for: a widget, a surface and a place to note each OnSeen
// call in order.
class StandIn : public CPresentable
{
public:
    StandIn()
    {
        // Four by three whole tiles, so that a copy of one tile is clearly different from a copy
        // of the whole surface.
        widget.resize(4 * kTile, 3 * kTile);
        surface.Resize(widget.width(), widget.height());
    }
    // The presenter holds a plain pointer to this object. The destructor body runs before the
    // members are destroyed, so the presenter lets go while the widget and surface still exist.
    ~StandIn() { CViewPresenter::Forget(this); }
    QWidget* GetPresentWidget() const override { return const_cast<QWidget*>(&widget); }
    CViewSurface& GetPresentSurface() override { return surface; }
    void OnSeen(bool seen) override { told.push_back(seen); }

    // Writes one pixel, as a paint would.
    void Write(int x, int y)
    {
        DeviceContextState& state = surface.State();
        // The clip is opened to the whole surface for this one write and closed to nothing
        // afterwards, so drawing is possible only within Write.
        state.SetClip(0, 0, state.width, state.height);
        CDC dc;
        dc.Attach(&state);
        dc.SetPixelV(x, y, RGB(255, 255, 255));
        state.SetClip(0, 0, 0, 0);
    }

    QWidget widget;
    CViewSurface surface;
    std::vector<bool> told;
};

// Takes the choice between rectangles and a whole copy out of the tests. If the copier chose the
// whole surface, the region checks would depend on costs and not on what was written.
class RectanglesAlways : public CCopyCosts
{
public:
    bool PreferWhole(std::size_t, long long, long long) override { return false; }
    // Pixels alone count: the tiles' own list, never coarser cells.
    double RectsCost(std::size_t, long long area) const override { return double(area); }
};

class ViewPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override { CSurfaceCopier::Get().SetCosts(&m_costs); }
    // The copier is shared and holds a pointer to m_costs, so it must be reset before the fixture
    // is destroyed.
    void TearDown() override { CSurfaceCopier::Get().SetCosts(nullptr); }

    RectanglesAlways m_costs;
};

TEST_F(ViewPresenterTest, CopiesWhatWasWrittenAtTheNextFrame)
{
    StandIn view;
    view.widget.show();
    QCoreApplication::processEvents();
    // This pixel lies in the second column and third row of tiles, so the copy must be that one
    // tile, starting at (kTile, 2 * kTile).
    view.Write(kTile + 3, 2 * kTile + 1);
    CViewPresenter::RequestFrame(&view);
    CViewPresenter::CopyAllPending();
    EXPECT_EQ(Frames(&view).lastPresented, QRegion(kTile, 2 * kTile, kTile, kTile));
    EXPECT_EQ(Frames(&view).presents, 1u);
    // Nothing written since: the next frame shows nothing.
    CViewPresenter::RequestFrame(&view);
    CViewPresenter::CopyAllPending();
    EXPECT_TRUE(Frames(&view).lastPresented.isEmpty());
}

TEST_F(ViewPresenterTest, TellsAViewOnceThatItIsUnseenAndOnceThatItIsSeen)
{
    StandIn view;
    // Never shown: nothing of it can be seen.
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    // A second refusal must not repeat the news: told still holds a single false.
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told, std::vector<bool>{false});
    view.widget.show();
    QCoreApplication::processEvents();
    CViewPresenter::MayBeSeen(&view);
    CViewPresenter::MayBeSeen(&view);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(view.told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(CViewPresenter::MayPaint(&view));
    EXPECT_EQ(view.told.size(), 2u);
}

TEST_F(ViewPresenterTest, AForgottenViewIsToldNothing)
{
    StandIn view;
    EXPECT_FALSE(CViewPresenter::MayPaint(&view));
    CViewPresenter::Forget(&view);
    view.widget.show();
    QCoreApplication::processEvents();
    // The widget is visible by now, so a view still known to the presenter would be told true
    // here.
    CViewPresenter::MayBeSeen(&view);
    EXPECT_EQ(view.told, std::vector<bool>{false});
}

} // namespace
