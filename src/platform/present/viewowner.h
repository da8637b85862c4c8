#pragma once
// What a view needs of the document it shows: to join it when the view is
// made, to leave it when the view goes, and to hand it the commands the view
// does not handle. The document
// implements it, so that views need nothing of the document layer above.

#include "platform/core/windefs.h"

class CView;

class CViewOwner
{
public:
    // A new view shows the owner from now on.
    virtual void AddView(CView* view) = 0;
    // The view is going away: take it off the list of views.
    virtual void RemoveView(CView* view) = 0;
    // A command (or its update-UI) the view did not handle; TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) = 0;

protected:
    ~CViewOwner() = default;
};
