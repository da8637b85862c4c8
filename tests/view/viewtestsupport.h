#pragma once
// Star views owned by a test, and the fixture every view test starts from.

#include "platform/docview/document.h"
#include "platform/resources/resources.h"
#include "res/resourcetables.h"
#include "starfield/switches.h"
#include "support/framerecorder.h"
#include "view/zelviview.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Destroying the window deletes the view; a view that never got one is
// deleted directly.
struct ViewDeleter
{
    void operator()(CZelviView* v) const
    {
        if (v->IsWindow())
            v->DestroyWindow();
        else
            delete v;
    }
};
using ViewPtr = std::unique_ptr<CZelviView, ViewDeleter>;

// A shown top-level star view of the given size whose first paint has run.
inline ViewPtr MakeShownView(int width = 320, int height = 240, CDocument* doc = nullptr)
{
    auto* view = static_cast<CZelviView*>(RUNTIME_CLASS(CZelviView)->CreateObject());
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    EXPECT_TRUE(view->Create(nullptr, AFX_IDW_PANE_FIRST, &context));
    view->GetSafeWidget()->resize(width, height);
    view->OnInitialUpdate();
    view->GetSafeWidget()->show();
    view->UpdateWindow();
    return ViewPtr(view);
}

// The program's resources registered, the star field at its start values,
// and star arrays allocated the ordinary way again afterwards.
class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pPrevious = AfxGetResourceTables();
        AfxSetResourceTables(&ZelviResources());
        ResetStarfield();
    }
    void TearDown() override
    {
        CZelviView::s_pfnAllocateStars = [](UINT n) -> CStar* { return new CStar[n]; };
        ResetStarfield();
        AfxSetResourceTables(m_pPrevious);
    }

    static ViewPtr MakeView(int width = 320, int height = 240, CDocument* doc = nullptr)
    {
        return MakeShownView(width, height, doc);
    }
    static void Flush() { QCoreApplication::processEvents(); }

private:
    const ResourceTables* m_pPrevious = nullptr;
};
