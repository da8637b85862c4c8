/*
 * Ties a document to the views that show it and takes it from an empty state through the save
 * prompts to its own deletion. Adding or removing a view ends in OnChangedViewList, which
 * renumbers the frames or, once the last view has left a document with m_bAutoDelete set, closes
 * it. Closing destroys the frames until the view list is empty, so both paths can meet, and
 * m_bAutoDelete keeps them from nesting.
 */
#include "platform/docview/document.h"

#include "platform/desktop/nativepath.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/framewnd.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/docview/winapp.h"
#include "platform/present/view.h"
#include "platform/resources/resources.h"
#include "platform/window/messagebox.h"

#include <QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views still listed are not deleted here; they only lose their links back, which would
    // otherwise dangle.
    for (CView* v : m_viewList) {
        v->m_pDocument = nullptr;
        v->m_pOwner = nullptr;
    }
    m_viewList.clear();
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const QString& path, BOOL bAddToMRU)
{
    m_strPathName = CNativePath::Absolute(path);
    SetTitle(AfxGetFileTitle(m_strPathName));
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view)
{
    m_viewList.push_back(view);
    view->m_pDocument = this;
    view->m_pOwner = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    view->m_pOwner = nullptr;
    // This call may delete the document when the last view has left, so no member may be touched
    // after it, and a caller must not count on the document still being there.
    OnChangedViewList();
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra);
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: a view may leave the list while it is told.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != pSender)
            v->OnUpdate(pSender, lHint, pHint);
}

void CDocument::UpdateFrameCounts()
{
    // The distinct child frames that show one of the views, in view order;
    // a hidden view or frame is no window the user can tell apart. Each gets
    // its number, or none when it is the only one.
    std::vector<CMDIChildWnd*> frames;
    for (CView* v : m_viewList) {
        if (!v->GetSafeWidget() || v->GetSafeWidget()->isHidden())
            continue;
        auto* frame = DYNAMIC_DOWNCAST(CMDIChildWnd, AfxGetViewFrame(v));
        if (!frame || !frame->GetSafeWidget() || frame->GetSafeWidget()->isHidden())
            continue;
        if (std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    const bool numbered = frames.size() > 1;
    int n = 0;
    for (CMDIChildWnd* frame : frames) {
        // Two views in frame A and one in B number A as 1 and B as 2; once B is hidden, A is alone
        // and drops back to 0.
        frame->m_nWindow = numbered ? ++n : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // The views' frames go one by one; the document must outlive them.
    const BOOL autoDelete = m_bAutoDelete;
    // With the flag on, the last view to leave would make OnChangedViewList call this function
    // again and delete the object inside the loop.
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        if (CFrameWnd* frame = AfxGetViewFrame(view)) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else {
            view->DestroyWindow();
        }
        // A view whose window is already gone still leaves the list.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    QString name = m_strPathName.isEmpty() ? m_strTitle : AfxGetFileTitle(m_strPathName);
    if (name.isEmpty())
        name = AfxLoadString(AFX_IDS_UNTITLED);
    switch (AfxMessageBox(AfxFormatString1(AFX_IDP_ASK_TO_SAVE, name), MB_YESNOCANCEL,
                          AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A cancelled file name prompt or a failed write gives FALSE too, so OnFileClose keeps the
        // document open. Answering No goes on with the changes still flagged.
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::OnChangedViewList()
{
    if (m_viewList.empty() && m_bAutoDelete) {
        OnCloseDocument();
        // The document may be deleted by now, so the frame count must not run.
        return;
    }
    UpdateFrameCounts();
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Another window still shows the document: closing this one loses nothing.
    for (CView* v : m_viewList)
        if (AfxGetViewFrame(v) != frame)
            return TRUE;
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

void CDocument::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    // The empty path makes DoSave prompt even when the document already has a file, proposing that
    // file's path.
    DoSave(QString());
}

CFrameWnd* AfxGetViewFrame(const CView* view)
{
    // Starts at the parent and stops at the nearest frame, so a view nested inside other windows
    // still finds the frame around it.
    for (CWnd* w = view ? view->GetParent() : nullptr; w; w = w->GetParent())
        if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, w))
            return frame;
    return nullptr;
}
