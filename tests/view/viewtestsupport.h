#pragma once
// Star views owned by a test: destroying the window deletes the view, a
// view that never got one is deleted directly.

#include "view/zelviview.h"

#include <memory>

struct ViewDeleter
{
    void operator()(CZelviView* v) const
    {
        if (v->IsWindow())
            v->DestroyWindow(); // deletes the view
        else
            delete v;
    }
};
using ViewPtr = std::unique_ptr<CZelviView, ViewDeleter>;
